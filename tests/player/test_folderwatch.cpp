#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "kelfolderwatch.h"
#include "kellogcapture.h"
#include "keltestwall.h"

Q_DECLARE_METATYPE(kelFolderWatch::Method)

// Root reads every file whatever its permissions: while one of these lives,
// the calling thread (the watch's) reads by the permissions like anybody.
// Capabilities are the thread's own, so the rest of the test is not touched.
class kelPlainReader
{
public:
    kelPlainReader()
    {
        mHeader.version = _LINUX_CAPABILITY_VERSION_3;
        mHeader.pid = 0;
        if (::syscall(SYS_capget, &mHeader, mSaved) != 0)
            return;
        __user_cap_data_struct data[2] = {mSaved[0], mSaved[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            data[cap / 32].effective &= ~(1u << (cap % 32));
        mDropped = ::syscall(SYS_capset, &mHeader, data) == 0;
    }
    ~kelPlainReader()
    {
        if (mDropped)
            ::syscall(SYS_capset, &mHeader, mSaved);
    }

private:
    __user_cap_header_struct mHeader{};
    __user_cap_data_struct mSaved[2]{};
    bool mDropped = false;
};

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
    void badFolders()
    {
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath("file.png"), PngBytes(5)));
        kelLogCapture capture;
        kelFolderWatch watch;
        QVERIFY(!watch.Start(dir.filePath("file.png")));
        QVERIFY2(Mentions(capture, "is not a folder that can be read"), qPrintable(capture.Dump()));
    }

    // A watch folder that is not there yet (an event package whose upload
    // folder is made on the day) is watched once it is made.
    void aFolderMissingAtTheStartIsWatchedWhenItComes_data() { methods(); }
    void aFolderMissingAtTheStartIsWatchedWhenItComes()
    {
        QFETCH(kelFolderWatch::Method, method);
        QTemporaryDir parent;
        const QString folder = parent.filePath("later/incoming");
        kelLogCapture capture;
        kelFolderWatch watch;
        QSignalSpy spy(&watch, &kelFolderWatch::OnChanged);
        QVERIFY(watch.Start(folder, method));
        QVERIFY(!watch.IsWatching());
        QVERIFY2(Mentions(capture, "does not exist yet"), qPrintable(capture.Dump()));
        QVERIFY(QDir().mkpath(folder));
        QTRY_VERIFY_WITH_TIMEOUT(watch.IsWatching(), 5000);
        QVERIFY(WriteFile(folder + "/first.png", PngBytes(1)));
        QTRY_COMPARE_WITH_TIMEOUT(Named(spy, 0), QStringList{folder + "/first.png"}, 5000);
        QCOMPARE(watch.GetMethod(), method);
    }

    // The folder removed whole and made again, or rotated away for a new
    // one: the watch follows the folder of that name. What the wall showed
    // does not leave with the old folder (an empty wall at an event is no
    // one's wish; deleting pictures one by one still takes them off); the
    // new folder's own files arrive, those the wall shows already do not.
    void theFolderGoesAndComesBack_data()
    {
        QTest::addColumn<kelFolderWatch::Method>("method");
        QTest::addColumn<QString>("how");
        for (const QString& how : {QString("removed"), QString("rotated"), QString("renamed back")}) {
            QTest::newRow(qPrintable(how + ", kernel events")) << kelFolderWatch::KernelEvents << how;
            QTest::newRow(qPrintable(how + ", size checks")) << kelFolderWatch::SizeStable << how;
        }
    }
    void theFolderGoesAndComesBack()
    {
        QFETCH(kelFolderWatch::Method, method);
        QFETCH(QString, how);
        QTemporaryDir parent;
        const QString folder = parent.filePath("incoming");
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 3; ++i)
            QVERIFY(WriteFile(folder + QString("/old%1.png").arg(i), PngBytes(i)));
        kelLogCapture capture;
        kelFolderWatch watch;
        QSignalSpy spy(&watch, &kelFolderWatch::OnChanged);
        QVERIFY(watch.Start(folder, method));
        QVERIFY(WriteFile(folder + "/taken.png", PngBytes(4)));
        QTRY_COMPARE_WITH_TIMEOUT(Named(spy, 0), QStringList{folder + "/taken.png"}, 5000);

        if (how == "removed") {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            QVERIFY(QDir(parent.path()).rename("incoming", "old"));
            if (how == "rotated")
                QVERIFY(QDir().mkpath(folder));
        }
        QTRY_VERIFY_WITH_TIMEOUT(Mentions(capture, "went away"), 5000);
        if (how == "removed")
            QVERIFY(QDir().mkpath(folder));
        else if (how == "renamed back")
            QVERIFY(QDir(parent.path()).rename("old", "incoming"));
        QTRY_VERIFY_WITH_TIMEOUT(watch.IsWatching(), 5000);
        QVERIFY2(Mentions(capture, "is there"), qPrintable(capture.Dump()));

        // Watched again: a new file arrives, and one deleted now leaves.
        QVERIFY(WriteFile(folder + "/new.png", PngBytes(5)));
        QTRY_VERIFY_WITH_TIMEOUT(Named(spy, 0).contains(folder + "/new.png"), 5000);
        QVERIFY(QFile::remove(folder + "/new.png"));
        QTRY_VERIFY_WITH_TIMEOUT(Named(spy, 1).contains(folder + "/new.png"), 5000);
        // The files the wall showed from before never left, and the folder
        // renamed back brings none of them again.
        QCOMPARE(Named(spy, 1), QStringList{folder + "/new.png"});
        QCOMPARE(Named(spy, 0), (QStringList{folder + "/taken.png", folder + "/new.png"}));
    }

    // A file written in two opens (written, closed, opened again to add the
    // rest) counts once, whole, not at its first close.
    void aFileWrittenInTwoOpensCountsWhole_data() { methods(); }
    void aFileWrittenInTwoOpensCountsWhole()
    {
        QFETCH(kelFolderWatch::Method, method);
        QTemporaryDir dir;
        kelFolderWatch watch;
        QVERIFY(watch.Start(dir.path(), method));
        const QByteArray whole = PngBytes(6);
        const QString path = dir.filePath("two.png");
        QList<qint64> sizes;
        connect(&watch, &kelFolderWatch::OnChanged, this, [&](const QStringList& arrived, const QStringList&) {
            if (arrived.contains(path))
                sizes << QFileInfo(path).size();
        });
        QVERIFY(WriteFile(path, whole.left(whole.size() / 2)));
        QTest::qWait(300);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(whole.mid(whole.size() / 2)), qint64(whole.size() - whole.size() / 2));
        file.close();
        QTRY_VERIFY_WITH_TIMEOUT(!sizes.isEmpty(), 5000);
        QTest::qWait(kelFolderWatch::SettleMs);
        QCOMPARE(sizes, QList<qint64>{whole.size()});
    }

    // A file that arrives unreadable (another user's upload, its
    // permissions set after it is written) waits, told once, and is taken
    // once the player may read it.
    void aFileMadeReadableLaterIsTaken_data() { methods(); }
    void aFileMadeReadableLaterIsTaken()
    {
        QFETCH(kelFolderWatch::Method, method);
        QTemporaryDir dir;
        const kelPlainReader plain;
        kelLogCapture capture;
        kelFolderWatch watch;
        QSignalSpy spy(&watch, &kelFolderWatch::OnChanged);
        QVERIFY(watch.Start(dir.path(), method));
        const QString path = dir.filePath("locked.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PngBytes(7));
        QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
        file.close();
        if (QFile(path).open(QIODevice::ReadOnly))
            QSKIP("this thread reads files whatever their permissions");
        QTRY_VERIFY_WITH_TIMEOUT(Mentions(capture, "cannot be read"), 5000);
        QTest::qWait(2 * kelFolderWatch::PollMs);
        QCOMPARE(spy.size(), 0);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QTRY_COMPARE_WITH_TIMEOUT(Named(spy, 0), QStringList{path}, 5000);
        int told = 0;
        for (const kelLogCapture::Line& line : capture.Lines())
            told += line.message.contains("cannot be read") ? 1 : 0;
        QCOMPARE(told, 1);
    }

    // Links within the folder are taken; one that leads out of it (to any
    // picture of the machine) is refused and told, and a taken link turned
    // to lead out leaves.
    void linksLeadingOutAreRefused_data() { methods(); }
    void linksLeadingOutAreRefused()
    {
        QFETCH(kelFolderWatch::Method, method);
        QTemporaryDir dir;
        QTemporaryDir outside;
        QVERIFY(WriteFile(outside.filePath("private.png"), PngBytes(8)));
        QVERIFY(WriteFile(dir.filePath("own.png"), PngBytes(9)));
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        QVERIFY(WriteFile(dir.filePath("sub/deep.png"), PngBytes(10)));
        kelLogCapture capture;
        kelFolderWatch watch;
        QSignalSpy spy(&watch, &kelFolderWatch::OnChanged);
        QVERIFY(watch.Start(dir.path(), method));
        QVERIFY(QFile::link(dir.filePath("own.png"), dir.filePath("again.png")));
        QVERIFY(QFile::link("sub/deep.png", dir.filePath("deep.png")));
        QVERIFY(QFile::link(outside.filePath("private.png"), dir.filePath("stolen.png")));
        QTRY_COMPARE_WITH_TIMEOUT(Named(spy, 0).size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Mentions(capture, "leads out of the watched folder"), 5000);
        QStringList arrived = Named(spy, 0);
        arrived.sort();
        QCOMPARE(arrived, (QStringList{dir.filePath("again.png"), dir.filePath("deep.png")}));

        // Turned to lead out: renamed over it, as "ln -sf" does.
        QVERIFY(QFile::link(outside.filePath("private.png"), dir.filePath(".turn")));
        QVERIFY(::rename(QFile::encodeName(dir.filePath(".turn")).constData(),
                         QFile::encodeName(dir.filePath("again.png")).constData()) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(Named(spy, 1), QStringList{dir.filePath("again.png")}, 5000);
        QCOMPARE(Named(spy, 0).size(), 2);
    }
};

QTEST_MAIN(tst_FolderWatch)
#include "test_folderwatch.moc"
