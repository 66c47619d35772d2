#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

#include "kelfolderwatch.h"
#include "kellogcapture.h"
#include "keltestwall.h"

Q_DECLARE_METATYPE(kelFolderWatch::Method)

// The live folder's watch on real files in a temporary folder, by the
// kernel's events and by the size checks: what counts as arrived, left,
// and never a half-written file.
class tst_FolderWatch : public QObject
{
    Q_OBJECT

    static QByteArray PngBytes(int index)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        kelWallTest::PlainPicture(index, QSize(320, 240)).save(&buffer, "PNG");
        return bytes;
    }

    static bool WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Every file named in the spy's signals so far, arrived (0) or left (1).
    static QStringList Named(const QSignalSpy& spy, int which)
    {
        QStringList files;
        for (const QList<QVariant>& call : spy)
            files += call.at(which).toStringList();
        return files;
    }

    static bool Mentions(const kelLogCapture& capture, const QString& part)
    {
        for (const kelLogCapture::Line& line : capture.Lines())
            if (line.message.contains(part))
                return true;
        return false;
    }

    static void methods()
    {
        QTest::addColumn<kelFolderWatch::Method>("method");
        QTest::newRow("kernel events") << kelFolderWatch::KernelEvents;
        QTest::newRow("size checks") << kelFolderWatch::SizeStable;
    }

private slots:
    void arrivesLeavesAndRenamesIn_data() { methods(); }
    void arrivesLeavesAndRenamesIn()
    {
        QFETCH(kelFolderWatch::Method, method);
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath("old.png"), PngBytes(0)));
        kelFolderWatch watch;
        QSignalSpy spy(&watch, &kelFolderWatch::OnChanged);
        QVERIFY(watch.Start(dir.path(), method));
        QCOMPARE(watch.GetMethod(), method);

        // Saved straight in; a name that is no picture is no news.
        QVERIFY(WriteFile(dir.filePath("new.png"), PngBytes(1)));
        QVERIFY(WriteFile(dir.filePath("notes.txt"), "text"));
        QTRY_VERIFY_WITH_TIMEOUT(Named(spy, 0).contains(dir.filePath("new.png")), 5000);
        // Written under another name and renamed into place.
        QVERIFY(WriteFile(dir.filePath("upload.tmp"), PngBytes(2)));
        QVERIFY(QFile::rename(dir.filePath("upload.tmp"), dir.filePath("renamed.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(Named(spy, 0).contains(dir.filePath("renamed.jpg")), 5000);
        // Copied by Qt (an unnamed file given its name when complete) and
        // hard-linked in: whole from the start, with no close after writing.
        QTemporaryDir elsewhere;
        QVERIFY(WriteFile(elsewhere.filePath("source.png"), PngBytes(3)));
        QVERIFY(QFile::copy(elsewhere.filePath("source.png"), dir.filePath("copied.png")));
        QTRY_VERIFY_WITH_TIMEOUT(Named(spy, 0).contains(dir.filePath("copied.png")), 5000);
        QCOMPARE(::link(QFile::encodeName(elsewhere.filePath("source.png")).constData(),
                        QFile::encodeName(dir.filePath("linked.png")).constData()),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(Named(spy, 0).contains(dir.filePath("linked.png")), 5000);
        // Deleted.
        QVERIFY(QFile::remove(dir.filePath("old.png")));
        QTRY_VERIFY_WITH_TIMEOUT(Named(spy, 1).contains(dir.filePath("old.png")), 5000);

        QCOMPARE(Named(spy, 0).size(), 4);
        QCOMPARE(Named(spy, 1), QStringList{dir.filePath("old.png")});
    }

    // A file written in pieces over 3 s, held open: whenever it is reported,
    // it is whole.
    void aSlowWriterNeverCountsHalf_data() { methods(); }
    void aSlowWriterNeverCountsHalf()
    {
        QFETCH(kelFolderWatch::Method, method);
        QTemporaryDir dir;
        kelFolderWatch watch;
        QVERIFY(watch.Start(dir.path(), method));
        const QByteArray whole = PngBytes(3);
        const QString path = dir.filePath("slow.png");
        qint64 sizeWhenReported = -1;
        connect(&watch, &kelFolderWatch::OnChanged, this, [&](const QStringList& arrived, const QStringList&) {
            if (arrived.contains(path))
                sizeWhenReported = QFileInfo(path).size();
        });

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const int pieces = 12;
        const int step = (whole.size() + pieces - 1) / pieces;
        for (int i = 0; i < pieces; ++i) {
            file.write(whole.mid(i * step, step));
            file.flush();
            QTest::qWait(250);
            QCOMPARE(sizeWhenReported, qint64(-1));
        }
        file.close();
        QTRY_VERIFY_WITH_TIMEOUT(sizeWhenReported >= 0, 5000);
        QCOMPARE(sizeWhenReported, qint64(whole.size()));
    }

    // A card reader's dump: every file comes, in a handful of batches.
    void aBurstComesInFewBatches_data() { methods(); }
    void aBurstComesInFewBatches()
    {
        QFETCH(kelFolderWatch::Method, method);
        QTemporaryDir dir;
        kelFolderWatch watch;
        QSignalSpy spy(&watch, &kelFolderWatch::OnChanged);
        QVERIFY(watch.Start(dir.path(), method));
        const QByteArray bytes = PngBytes(4);
        for (int i = 0; i < 200; ++i)
            QVERIFY(WriteFile(dir.filePath(QString("burst%1.png").arg(i, 3, 10, QChar('0'))), bytes));
        QTRY_COMPARE_WITH_TIMEOUT(Named(spy, 0).size(), 200, 10000);
        const QStringList named = Named(spy, 0);
        QCOMPARE(QSet<QString>(named.begin(), named.end()).size(), 200);
        QVERIFY2(spy.size() < 20, qPrintable(QString::number(spy.size())));
    }

    // What is not a readable folder is told and not watched.
    void badFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "nowhere" << "does not exist";
        QTest::newRow("a file") << "file.png" << "is not a folder that can be read";
    }
    void badFolders()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath("file.png"), PngBytes(5)));
        kelLogCapture capture;
        kelFolderWatch watch;
        QVERIFY(!watch.Start(dir.filePath(name)));
        QVERIFY2(Mentions(capture, message), qPrintable(capture.Dump()));
    }

    // The folder itself goes: told once, the watch ends.
    void theFolderGoing()
    {
        QTemporaryDir parent;
        const QString folder = parent.filePath("live");
        QVERIFY(QDir().mkpath(folder));
        kelLogCapture capture;
        kelFolderWatch watch;
        QVERIFY(watch.Start(folder));
        QVERIFY(QDir(folder).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(Mentions(capture, "went away"), 5000);
    }
};

QTEST_MAIN(tst_FolderWatch)
#include "test_folderwatch.moc"
