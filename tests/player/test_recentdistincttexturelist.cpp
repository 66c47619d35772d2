/*
 * Feeds texture names to kelRecentDistinctTextureList and checks what it keeps, what it evicts and
 * which names it lets go. A name travels from the recent list, which holds at most twenty, to the
 * deletable list, and leaves that when its owner asks about it. The names are plain numbers, so
 * neither a GL context nor real textures are needed.
 */
#include <QtTest>

#include "kelrecentdistincttexturelist.h"

using Names = QList<GLuint>;
Q_DECLARE_METATYPE(Names)
Q_DECLARE_METATYPE(QList<bool>)

namespace {
// Both ends are included, so Range(1, 20) has twenty names, and a first above last gives an empty
// list. The last name has to be below the largest GLuint, or the loop would never end.
Names Range(GLuint first, GLuint last)
{
    Names names;
    for (GLuint n = first; n <= last; ++n)
        names.append(n);
    return names;
}
} // namespace

// The order of recently shown full-resolution textures, driven only through
// its two operations.
class tst_RecentDistinctTextureList : public QObject
{
    Q_OBJECT
private slots:
    // All names in appended go in first, then those in asked are queried in order. The columns
    // recent and deletable give the lists as they stand after both steps, oldest name first.
    void appendAndAsk_data()
    {
        QTest::addColumn<Names>("appended");
        QTest::addColumn<Names>("asked");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<Names>("recent");
        QTest::addColumn<Names>("deletable");

        QTest::newRow("twenty kept, none evicted")
            << Range(1, 20) << Names() << QList<bool>() << Range(1, 20) << Names();
        QTest::newRow("the twenty-first evicts the oldest")
            << Range(1, 21) << Names() << QList<bool>() << Range(2, 21) << Names{1};
        QTest::newRow("newest again changes nothing")
            << Range(1, 20) + Names{20} << Names() << QList<bool>() << Range(1, 20) << Names();
        // Positions count from 0 at the oldest end. The window is the ten newest names, so with
        // twenty in the list it starts at position 10. Name 6 lies at position 5, before the
        // window, and moves when it is shown again.
        QTest::newRow("position 5 of 20 moves to the newest end")
            << Range(1, 20) + Names{6} << Names() << QList<bool>() << Range(1, 5) + Range(7, 20) + Names{6} << Names();
        QTest::newRow("position 9 of 20, just behind the window, moves")
            << Range(1, 20) + Names{10} << Names() << QList<bool>() << Range(1, 9) + Range(11, 20) + Names{10}
            << Names();
        QTest::newRow("position 10 of 20, oldest of the window, stays")
            << Range(1, 20) + Names{11} << Names() << QList<bool>() << Range(1, 20) << Names();
        // With three names the window covers the whole list, so the oldest one stays in place too.
        QTest::newRow("a short list moves nothing inside its window")
            << Names{1, 2, 3, 1} << Names() << QList<bool>() << Names{1, 2, 3} << Names();
        QTest::newRow("never evicted: false")
            << Range(1, 20) << Names{3} << QList<bool>{false} << Range(1, 20) << Names();
        QTest::newRow("never seen: false") << Names() << Names{7} << QList<bool>{false} << Names() << Names();
        // A true answer takes the name off the deletable list, so the second question about it
        // gets false.
        QTest::newRow("one eviction answered once")
            << Range(1, 21) << Names{1, 1} << QList<bool>{true, false} << Range(2, 21) << Names();
        QTest::newRow("only the evicted name is answered")
            << Range(1, 22) << Names{3, 2, 1} << QList<bool>{false, true, true} << Range(3, 22) << Names();
        // 1 is evicted, shown again (appended anew while still deletable), and
        // pushed out a second time by twenty newer names before its owner asks.
        QTest::newRow("evicted twice, answered twice")
            << Range(1, 21) + Names{1} + Range(22, 41) << Names{1, 1, 1} << QList<bool>{true, true, false}
            << Range(22, 41) << Range(2, 21);
    }

    void appendAndAsk()
    {
        QFETCH(Names, appended);
        QFETCH(Names, asked);
        QFETCH(QList<bool>, answers);
        QFETCH(Names, recent);
        QFETCH(Names, deletable);

        kelRecentDistinctTextureList list;
        for (GLuint name : appended) {
            list.AppendDistinctImageTexture(name);
            // The limit is checked after each append, since a list that grew too long for a moment
            // would not show in the final comparison.
            QVERIFY(list.GetRecentTextures().size() <= kelRecentDistinctTextureList::MaxRecentCount);
        }
        QList<bool> given;
        for (GLuint name : asked)
            given.append(list.CanDeleteDistinctImageTexture(name));
        QCOMPARE(given, answers);
        QCOMPARE(list.GetRecentTextures(), recent);
        QCOMPARE(list.GetDeletableTextures(), deletable);
    }

    // One eviction per call at most, however long the run of new names.
    void evictsOneNamePerAppend()
    {
        kelRecentDistinctTextureList list;
        for (GLuint name = 1; name <= 100; ++name) {
            const int before = list.GetDeletableTextures().size();
            list.AppendDistinctImageTexture(name);
            // The first twenty names fit and evict nothing; each of the other eighty pushes out
            // one. This leaves 1 to 80 deletable, in the order of their eviction.
            QCOMPARE(list.GetDeletableTextures().size() - before, name > 20 ? 1 : 0);
        }
        QCOMPARE(list.GetDeletableTextures(), Range(1, 80));
    }
};

QTEST_GUILESS_MAIN(tst_RecentDistinctTextureList)
#include "test_recentdistincttexturelist.moc"
