/*
 * Checks log housekeeping in two halves. The first is about names: RunOf takes the run's stamp
 * from a file name, Outdated picks the names to drop from a listing, and Prune deletes such files
 * in a real folder. The second writes 200 lines through a kelRollingLogAppender attached to a
 * log4cxx logger, then reads the files back to check their sizes, encoding and order. The name
 * tests are driven by data rows, while the others work in temporary folders.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include "kellog.h"
#include "kellogfiles.h"
#include "kelrollinglogappender.h"

// The player's log files: which old runs go, and a run's file rolled over at
// a size, in folders of any name under any locale.
class tst_LogFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    static QStringList Runs(int first, int count)
    {
        QStringList names;
        // The number is padded to two digits so that name order is also time order: Runs(7, 19)
        // runs from 20260107_120000.log to 20260125_120000.log.
        for (int i = first; i < first + count; ++i)
            names << QString("202601%1_120000.log").arg(i, 2, 10, QChar('0'));
        return names;
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        // A file that does not open reads as empty, which rollsOverAtSize then catches by the
        // missing last line or the 4000-byte minimum of the older parts.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void runOf_data()
    {
        // An empty run marks a name that is not a log file's. The whole name has to fit: seven
        // date digits, a leading dot or text after the ending is enough to reject it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("run");
        QTest::newRow("a run's file") << "20090715_143005.log"
                                      << "20090715_143005";
        QTest::newRow("an older part") << "20090715_143005.log.3"
                                       << "20090715_143005";
        QTest::newRow("a user's notes") << "notes.txt"
                                        << "";
        QTest::newRow("a copy") << "20090715_143005 (copy).log"
                                << "";
        QTest::newRow("short stamp") << "2009071_143005.log"
                                     << "";
        QTest::newRow("other ending") << "20090715_143005.log.bak"
                                      << "";
        QTest::newRow("leading dot") << ".20090715_143005.log"
                                     << "";
    }
    void runOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, run);
        QCOMPARE(kelLogFiles::RunOf(name), run);
    }

    // The newest keptRuns runs stay, the starting one among them, each with
    // all its parts; nothing of another name goes.
    void outdated_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QStringList>("outdated");
        const QString now = "20260201_080000.log";
        QTest::newRow("nothing yet") << QStringList{now} << now << 20 << QStringList{};
        QTest::newRow("19 older runs stay") << Runs(1, 19) + QStringList{now} << now << 20 << QStringList{};
        QTest::newRow("the 20th older run goes") << Runs(1, 20) + QStringList{now} << now << 20 << Runs(1, 1);
        QTest::newRow("parts go with their run")
            << Runs(1, 3) + QStringList{"20260101_120000.log.1", "20260101_120000.log.2", now} << now << 3
            << QStringList{"20260101_120000.log", "20260101_120000.log.1", "20260101_120000.log.2"};
        // The lone part stands for a run of its own, which makes three runs with two to keep, so
        // the oldest goes although its main file is absent.
        QTest::newRow("a run of parts only counts") << QStringList{"20260101_120000.log.1", "20260102_120000.log", now}
                                                    << now << 2 << QStringList{"20260101_120000.log.1"};
        QTest::newRow("other files stay")
            << Runs(1, 5) + QStringList{"notes.txt", "old.log", now} << now << 2 << Runs(1, 4);
        // These parts share the current run's stamp but are left from the file being replaced, so
        // they go although only one run is listed and 20 may stay.
        QTest::newRow("parts of a replaced run of the same second")
            << QStringList{now, "20260201_080000.log.1", "20260201_080000.log.2"} << now << 20
            << QStringList{"20260201_080000.log.1", "20260201_080000.log.2"};
        QTest::newRow("unsorted listing")
            << QStringList{"20260105_120000.log", now, "20260103_120000.log", "20260104_120000.log"} << now << 3
            << QStringList{"20260103_120000.log"};
    }
    void outdated()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, current);
        QFETCH(int, kept);
        QFETCH(QStringList, outdated);
        // List comparison includes the order, so Outdated must return its names sorted even from
        // an unsorted listing, a run's file before its parts.
        QCOMPARE(kelLogFiles::Outdated(names, current, kept), outdated);
    }

    void pruneDeletesOnlyOutdatedFiles()
    {
        QVERIFY(mDir.isValid());
        QDir folder(mDir.filePath("prune"));
        QVERIFY(folder.mkpath("."));
        const QStringList names =
            Runs(1, 25) + QStringList{"20260101_120000.log.1", "notes.txt", "20260201_080000.log"};
        for (const QString& name : names) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The result counts files, not runs. Of 26 runs the newest 20 stay, so runs 1 to 6 go, and
        // the extra part of run 1 makes seven.
        QCOMPARE(kelLogFiles::Prune(folder, "20260201_080000.log"), 7);
        const QStringList left = folder.entryList(QDir::Files, QDir::Name);
        QCOMPARE(left, Runs(7, 19) + QStringList({"20260201_080000.log", "notes.txt"}));
    }

    // Under a C locale, in a folder whose name the locale cannot spell (nor
    // log4cxx's patterns read as written), the file rolls over at the size
    // and keeps its two older parts; the lines stay UTF-8, and nothing is
    // written anywhere else.
    void rollsOverAtSize()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // With a null argument setlocale only reports the locale. The text is copied at once
        // because the next setlocale call may overwrite it.
        const QString saved = QString::fromLatin1(std::setlocale(LC_ALL, nullptr));
        std::setlocale(LC_ALL, "C");
        const QString folder = root.filePath(QString::fromUtf8("lögs 100%i"));
        QVERIFY(QDir().mkpath(folder));
        const QString fileName = folder + "/20260201_080000.log";
        {
            auto appender = std::make_shared<kelRollingLogAppender>();
            QVERIFY(appender->Open(fileName, 4000, 2,
                                   std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR(kelLog::TtccPattern()))));
            log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("tst_LogFiles");
            // Without this the lines would also go to the appenders of the parent loggers.
            logger->setAdditivity(false);
            logger->addAppender(appender);
            for (int i = 0; i < 200; ++i)
                LOG4CXX_INFO(logger, kelLog::Text(QString::fromUtf8("Line %1: été, 東京").arg(i, 3, 10, QChar('0'))));
            // The logger outlives this block, so its reference to the appender is dropped here;
            // the local one ends with the block, before the files are read.
            logger->removeAllAppenders();
        }
        std::setlocale(LC_ALL, saved.toLatin1().constData());

        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 QStringList({"20260201_080000.log", "20260201_080000.log.1", "20260201_080000.log.2"}));
        const QByteArray newest = Read(fileName);
        QVERIFY2(newest.endsWith(QString::fromUtf8("Line 199: été, 東京\n").toUtf8()), newest.constData());
        for (const QString& part : {fileName, fileName + ".1", fileName + ".2"}) {
            const QByteArray bytes = Read(part);
            // Together the two bounds put each older part between 4000 and 4199 bytes: it rolls
            // over once the limit is reached, overshooting by little. The newest file may be
            // shorter.
            QVERIFY2(bytes.size() < 4000 + 200, qPrintable(part));
            QVERIFY2(part == fileName || bytes.size() >= 4000, qPrintable(part));
            QVERIFY(!bytes.contains('?'));
        }
        // The three files hold the newest lines, in order, with no gap.
        const QByteArray all = Read(fileName + ".2") + Read(fileName + ".1") + newest;
        const int first = all.mid(all.indexOf("Line ") + 5, 3).toInt();
        QVERIFY(first > 0);
        int at = 0;
        for (int i = first; i < 200; ++i) {
            // Each search starts at the previous match, so a line out of order is not found and
            // fails the test.
            at = all.indexOf(QString("Line %1:").arg(i, 3, 10, QChar('0')).toUtf8(), at);
            QVERIFY2(at >= 0, qPrintable(QString::number(i)));
        }
        // Nothing beside the folder, under a name the locale mangled.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList(QString::fromUtf8("lögs 100%i")));
    }

    // A folder that cannot be written gives no appender, and no file.
    void refusesAFolderItCannotWrite()
    {
        auto appender = std::make_shared<kelRollingLogAppender>();
        QVERIFY(!appender->Open(mDir.filePath("missing/20260201_080000.log"), 4000, 2,
                                std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR(kelLog::TtccPattern()))));
        // The missing folder must not be created by the failed Open either.
        QVERIFY(!QFileInfo::exists(mDir.filePath("missing")));
    }
};

QTEST_GUILESS_MAIN(tst_LogFiles)
#include "test_logfiles.moc"
