/*
 * Checks which files a folder scan turns into media items, in what order and with which log lines.
 * The tests build trees of real files in one shared temporary folder, start the loader with
 * command-line arguments and compare the names it lists, relative to the scanned folder, with a
 * fixed list. Empty files are enough for listing; only the image format test writes real pictures
 * and then runs the thumbnail thread over the items. The loader keeps its list between calls, so
 * it is finalized and the folder emptied after each test.
 */
#include <QTemporaryDir>
#include <unistd.h>
#include <QtTest>

#include "kellogcapture.h"
#include "kelmediainfo.h"
#include "kelmedialoader.h"
#include "kelparameter.h"
#include "keltestencoders.h"
#include "keltestmain.h"
#include "keltestpictures.h"
#include "kelthumbnailloadthread.h"

// Building the media list from a folder tree given after "-path".
class tst_FolderScan : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // Makes an empty file together with the folders above it. A failed check in here returns from
    // this helper only: the failure is recorded, but the calling test runs on.
    void Touch(const QString& relative)
    {
        const QString path = mDir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }

    // Lists the loader's items in its own order, with the root and the slash after it cut off:
    // under "/tmp/t", "/tmp/t/x/1.jpeg" becomes "x/1.jpeg". The cut goes by length alone, so the
    // root must be given without a trailing slash.
    static QStringList Names(const QString& root)
    {
        QList<kelMediaInfo*> list;
        kelMediaLoader::GetMediaInfoList(list);
        QStringList names;
        for (kelMediaInfo* item : list)
            names << item->GetFileName().mid(root.size() + 1);
        return names;
    }

    // The first argument stands for the program name, as in argv. A true result does not mean that
    // anything was found: a missing or empty folder also gives true.
    static bool Scan(const QString& path) { return kelMediaLoader::Initialize({"kelvora", "-path", path}); }

private slots:
    void init() { QVERIFY(mDir.isValid()); }
    // Runs after each test and each data row, even a failed one. The folder is made again under
    // the same path because mDir lives as long as the test object and the next test writes into
    // it.
    void cleanup()
    {
        kelMediaLoader::Finalize();
        QDir(mDir.path()).removeRecursively();
        QDir().mkpath(mDir.path());
    }

    // Files first, by plain case-sensitive name, then each sub-folder in
    // turn, depth first; unknown types and hidden entries are skipped.
    void order()
    {
        // Of these 17 files 12 are expected. "Z.gif" comes before "a.png" because capitals have
        // lower character codes, and "phone.MOV" and "v.MPG" show that the case of an extension
        // does not matter.
        for (const char* name : {"b.jpg", "a.png", "Z.gif", "notes.txt", "x/2.bmp", "x/1.jpeg", "x/deep/c.avi",
                                 "y/v.MPG", "y/README", "y/w.mp4", "y/phone.MOV", "y/s.webm", "y/t.mkv", "y/u.m4v", ".hidden.jpg", ".secret/h.png", "x/.also.png"})
            Touch(name);
        // The capture has to exist before the scan, or lines logged during it would be missed.
        kelLogCapture log;
        QVERIFY(Scan(mDir.path()));
        QCOMPARE(Names(mDir.path()),
                 QStringList({"Z.gif", "a.png", "b.jpg", "x/1.jpeg", "x/2.bmp", "x/deep/c.avi", "y/phone.MOV",
                              "y/s.webm", "y/t.mkv", "y/u.m4v", "y/v.MPG", "y/w.mp4"}));
        QCOMPARE(log.Lines().size(), 0);
        // A folder run keeps the default parameters and has no music.
        QCOMPARE(kelMediaLoader::GetParameter()->GetThumbnailRowCount(), 3);
        QVERIFY(kelMediaLoader::Instance()->GetMusicFileList().isEmpty());
    }

    // The formats of the image plugins, under each of their names: found by
    // the scan, and each good file gets its thumbnail while a cut-off or
    // garbage one gets the load-error warning (and so the placeholder).
    void newFormatsScannedAndLoaded()
    {
        QStringList good, bad;
        const QImage picture = kelTestPictures::Quadrants(QSize(160, 120));
        for (const QString& format : kelTestEncoders::Formats()) {
            QString error;
            const QByteArray bytes = kelTestEncoders::Encode(picture, format, &error);
            QVERIFY2(!bytes.isEmpty(), qPrintable(error));
            const QString ext = kelTestEncoders::Extension(format);
            for (const QString& name : {"good." + ext, "Good." + ext.toUpper()}) {
                QVERIFY(kelTestPictures::WriteFile(mDir.filePath(name), bytes));
                good << name;
            }
            // The first half of a good file: the start is valid, but the picture data ends too
            // early.
            QVERIFY(kelTestPictures::WriteFile(mDir.filePath("cut." + ext), bytes.left(bytes.size() / 2)));
            // Keeps the first 24 bytes of the real file, so that the damage begins after its
            // start, and fills up with one repeated byte.
            QByteArray garbage = bytes.left(24);
            garbage.append(QByteArray(bytes.size(), char(0x5A)));
            QVERIFY(kelTestPictures::WriteFile(mDir.filePath("garbage." + ext), garbage));
            bad << "cut." + ext << "garbage." + ext;
        }
        // The other names of the same formats.
        QVERIFY(QFile::copy(mDir.filePath("good.heic"), mDir.filePath("other.heif")));
        QVERIFY(QFile::copy(mDir.filePath("good.tif"), mDir.filePath("other.tiff")));
        good << "other.heif"
             << "other.tiff";
        QVERIFY(Scan(mDir.path()));
        QStringList expected = good + bad;
        // All these files lie in one folder, so a plain case-sensitive sort gives the scan's
        // order: "Good." names first, then "cut.", "garbage.", "good." and "other.".
        std::sort(expected.begin(), expected.end());
        QCOMPARE(Names(mDir.path()), expected);

        QList<kelMediaInfo*> list;
        kelMediaLoader::GetMediaInfoList(list);
        kelLogCapture log;
        // The thread gets a pointer to the list, so the list is declared first and outlives it.
        // The items are looked at only after wait() has seen the thread end.
        kelThumbnailLoadThread thread(&list);
        thread.start(QThread::LowPriority);
        QVERIFY(thread.wait(120000));
        for (kelMediaInfo* item : list) {
            const QString name = QFileInfo(item->GetFileName()).fileName();
            QImage image;
            QSize size;
            const bool loaded = item->GetThumbnailTexture(image, size);
            QVERIFY2(loaded == good.contains(name), qPrintable(name));
            // The message holds the full path, so the count belongs to this one item: exactly one
            // warning for a bad file, none for a good one.
            QCOMPARE(log.Count(QString("Error when load image, %1.").arg(item->GetFileName()), "WARN"), loaded ? 0 : 1);
        }
    }

    void itemFromFile()
    {
        // Two dots tell where the caption ends: it is cut at the first one, giving "holiday" and
        // not "holiday.2009".
        Touch("holiday.2009.jpg");
        QVERIFY(Scan(mDir.path()));
        QList<kelMediaInfo*> list;
        kelMediaLoader::GetMediaInfoList(list);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0]->GetCaption(), QString("holiday"));
        QCOMPARE(list[0]->GetFileName(), mDir.path() + "/holiday.2009.jpg");
        QCOMPARE(list[0]->GetMediaType(), int(kelMediaInfo::MediaImage));
    }

    // The list stops at 500 items over the whole tree, not per folder. Of 3 x 300 files, all 300
    // of "a" and the first 200 of "b" are taken, so the last is "b/199.jpg" and "c" adds nothing.
    // Zero-padded numbers make the name order the same as the number order.
    void limit()
    {
        for (const char* folder : {"a", "b", "c"})
            for (int i = 0; i < 300; ++i)
                Touch(QString("%1/%2.jpg").arg(folder).arg(i, 3, 10, QChar('0')));
        kelLogCapture log;
        QVERIFY(Scan(mDir.path()));
        const QStringList names = Names(mDir.path());
        QCOMPARE(names.size(), 500);
        QCOMPARE(names.first(), QString("a/000.jpg"));
        QCOMPARE(names.at(299), QString("a/299.jpg"));
        QCOMPARE(names.last(), QString("b/199.jpg"));
        QCOMPARE(log.Count("Too many items to be load.", "WARN"), 1);
    }

    // The root's own files fill the list to the limit, and the file in the sub-folder is the
    // 501st, which brings the warning.
    void exactly500InOneFolder()
    {
        for (int i = 0; i < 500; ++i)
            Touch(QString("%1.png").arg(i, 3, 10, QChar('0')));
        Touch("sub/late.png");
        kelLogCapture log;
        QVERIFY(Scan(mDir.path()));
        QCOMPARE(Names(mDir.path()).size(), 500);
        QCOMPARE(log.Count("Too many items to be load.", "WARN"), 1);
    }

    void nothingToShow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a file") << "file";
        QTest::newRow("empty folder") << "empty";
        QTest::newRow("only unknown types") << "unknown";
    }

    // The scan succeeds with an empty wall, silently.
    void nothingToShow()
    {
        QFETCH(QString, kind);
        // For the kind "missing" no branch below applies, so this path is never created.
        QString path = mDir.filePath("target");
        if (kind == "file") {
            Touch("target");
        } else if (kind == "empty") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "unknown") {
            Touch("target/a.txt");
            Touch("target/b.mp3");
            Touch("target/c");
        }
        kelLogCapture log;
        QVERIFY(Scan(path));
        QCOMPARE(Names(path).size(), 0);
        QCOMPARE(log.Lines().size(), 0);
    }

    // Links to folders are followed, but no real folder is entered twice, so
    // a link back to an ancestor ends.
    void linkLoop()
    {
        Touch("a.jpg");
        Touch("sub/b.jpg");
        // Without the check for folders already entered, "a.jpg" would come again as
        // "sub/loop/a.jpg", and so on without end.
        QVERIFY(QFile::link(mDir.path(), mDir.filePath("sub/loop")));
        QVERIFY(QFile::link(mDir.filePath("sub"), mDir.filePath("sub/self")));
        QVERIFY(Scan(mDir.path()));
        QCOMPARE(Names(mDir.path()), QStringList({"a.jpg", "sub/b.jpg"}));
    }

    void linkToOutsideFolderFollowed()
    {
        QTemporaryDir outside;
        QFile file(outside.filePath("far.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Touch("near.png");
        QVERIFY(QFile::link(outside.path(), mDir.filePath("far")));
        // A link to nothing is left out although its name ends like a picture's.
        QVERIFY(QFile::link(mDir.filePath("nowhere"), mDir.filePath("broken.jpg")));
        QVERIFY(Scan(mDir.path()));
        QCOMPARE(Names(mDir.path()), QStringList({"near.png", "far/far.png"}));
    }

    // A watched folder is an upload folder: links that lead out of it (to a
    // file or a folder) are not followed, those within it are.
    void watchedFolderKeepsToItsOwnFiles_data()
    {
        QTest::addColumn<bool>("watch");
        QTest::addColumn<QStringList>("names");
        // A link to a file is listed under its own name beside its target, so "in.png" and
        // "near.png" both appear; only folders are limited to one visit.
        QTest::newRow("a plain folder")
            << false << QStringList({"in.png", "near.png", "out.png", "far/far.png", "sub/deep.png"});
        QTest::newRow("a watched folder") << true << QStringList({"in.png", "near.png", "sub/deep.png"});
    }

    void watchedFolderKeepsToItsOwnFiles()
    {
        QFETCH(bool, watch);
        QFETCH(QStringList, names);
        QTemporaryDir outside;
        QFile file(outside.filePath("far.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        Touch("near.png");
        Touch(".store/deep.png"); // hidden: reached only through the link "sub"
        QVERIFY(QFile::link(outside.path(), mDir.filePath("far")));
        QVERIFY(QFile::link(outside.filePath("far.png"), mDir.filePath("out.png")));
        QVERIFY(QFile::link(mDir.filePath("near.png"), mDir.filePath("in.png")));
        QVERIFY(QFile::link(mDir.filePath(".store"), mDir.filePath("sub")));
        kelLogCapture log;
        QStringList arguments{"kelvora", "-path", mDir.path()};
        if (watch)
            arguments << "-watch";
        QVERIFY(kelMediaLoader::Initialize(arguments));
        QCOMPARE(Names(mDir.path()), names);
        int warnings = 0;
        for (const kelLogCapture::Line& line : log.Lines())
            if (line.message.contains("leads out of the watched folder"))
                ++warnings;
        // One warning each for the folder link "far" and the file link "out.png"; a plain scan
        // follows both and logs no such line.
        QCOMPARE(warnings, watch ? 2 : 0);
    }

    void unreadableFolderSkipped()
    {
        // Permission bits do not stop root, so the locked folder would be read and the test would
        // prove nothing.
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        Touch("a.jpg");
        Touch("locked/b.jpg");
        QFile::setPermissions(mDir.filePath("locked"), QFileDevice::WriteOwner);
        QVERIFY(Scan(mDir.path()));
        // The rights come back before the compare, which returns from the test when it fails;
        // cleanup needs them to list and delete the folder's content.
        QFile::setPermissions(mDir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(Names(mDir.path()), QStringList({"a.jpg"}));
    }
};

KEL_TEST_OFFSCREEN_MAIN(tst_FolderScan)
#include "test_folderscan.moc"
