/*
 * Checks kelUserPath against real folders: first in the home directory, then in trees built under
 * one temporary directory. The tests write small files, run a copy or removal, and read the disk
 * back to see what was made, kept or left alone. That temporary directory is shared, so each test,
 * and each row of the endless-tree test, uses a folder name of its own. The home-directory tests
 * work on the real user folder, so the check in initTestCase has to pass before they run.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "keluserpath.h"

// The user-data and system folders, and the tree copy and removal. Every test
// program runs in a fresh temporary HOME.
class tst_UserPath : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;

    // Creates the parent folders first, so a test can name a deep path directly. An existing file
    // is truncated, and a short write counts as failure. The file is closed on return, so the code
    // under test sees the full content.
    static bool Write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // A file that can't be opened gives a marker text instead of an empty array, so a comparison
    // fails visibly and a missing file is not taken for an empty one.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void initTestCase()
    {
        // The next test deletes the .Kelvora folder in the home directory with all its content. A
        // failure here makes Qt Test skip the test functions, so a real home is not touched.
        QVERIFY2(QDir::homePath().startsWith("/tmp/"), "runs only in a temporary HOME");
        QVERIFY(mDir.isValid());
    }

    void firstStartCreatesUserFolder()
    {
        const QString user = QDir::homePath() + "/.Kelvora";
        // Without this, a folder left from an earlier run would hide whether the constructor
        // creates it.
        QDir(user).removeRecursively();
        kelUserPath path;
        QVERIFY(QFileInfo(user).isDir());
        QCOMPARE(path.GetUserPath().path(), user);
        QCOMPARE(path.GetSystemPath().path(), QCoreApplication::applicationDirPath());
        QCOMPARE(path.GetSystemSubPath("lang").path(), QCoreApplication::applicationDirPath() + "/lang");
        // Asking for a system subfolder only builds the path. This relies on no lang folder lying
        // beside the test program.
        QVERIFY(!QFileInfo(QCoreApplication::applicationDirPath() + "/lang").exists());

        QVERIFY(!path.IsUserSubPathExists("logs"));
        const QDir noCreate = path.GetUserSubPath("logs", false);
        QCOMPARE(noCreate.path(), user + "/logs");
        QVERIFY(!noCreate.exists());
        QVERIFY(path.GetUserSubPath("logs/deeper", true).exists());
        QVERIFY(path.IsUserSubPathExists("logs"));

        // A second object finds everything in place.
        QVERIFY(Write(user + "/logs/keep.log", "kept"));
        kelUserPath again;
        QCOMPARE(Read(user + "/logs/keep.log"), QByteArray("kept"));
    }

    void removeUserSubPath()
    {
        kelUserPath path;
        // Removing a folder that does not exist counts as success.
        QVERIFY(path.RemoveUserSubPath("never-there"));
        QVERIFY(Write(path.GetUserPath().path() + "/cache/a/b.txt", "x"));
        QVERIFY(path.RemoveUserSubPath("cache"));
        QVERIFY(!path.IsUserSubPathExists("cache"));
        QVERIFY(path.GetUserPath().exists());
    }

    void removePathLeavesLinkedFolderAlone()
    {
        const QString tree = mDir.filePath("tree");
        const QString outside = mDir.filePath("outside");
        QVERIFY(Write(tree + "/a.txt", "a"));
        QVERIFY(Write(tree + "/sub/b.txt", "b"));
        QVERIFY(Write(outside + "/precious.txt", "keep me"));
        QVERIFY(Write(outside + "/inner/more.txt", "keep me too"));
        // Three kinds of link: to a folder, to a file and to nothing. The first two must go
        // without their targets being touched. The broken one must go too, although an existence
        // check that follows links reports it as absent; left behind, it would keep the tree from
        // being removed.
        QVERIFY(QFile::link(outside, tree + "/sub/link-to-outside"));
        QVERIFY(QFile::link(outside + "/precious.txt", tree + "/file-link"));
        QVERIFY(QFile::link(tree + "/gone", tree + "/broken-link"));

        QVERIFY(kelUserPath::RemovePath(QDir(tree)));
        QVERIFY(!QFileInfo::exists(tree));
        QCOMPARE(Read(outside + "/precious.txt"), QByteArray("keep me"));
        QCOMPARE(Read(outside + "/inner/more.txt"), QByteArray("keep me too"));
    }

    void removePathStopsAtHiddenFiles()
    {
        const QString tree = mDir.filePath("hidden");
        QVERIFY(Write(tree + "/visible.txt", "v"));
        QVERIFY(Write(tree + "/.hidden", "h"));
        // The hidden file is not deleted, so its folder can't go and the call reports failure.
        // What was removed before that is not restored: visible.txt is gone.
        QVERIFY(!kelUserPath::RemovePath(QDir(tree)));
        QVERIFY(!QFileInfo::exists(tree + "/visible.txt"));
        QVERIFY(QFileInfo::exists(tree + "/.hidden"));
    }

    void copyPath()
    {
        const QString source = mDir.filePath("copy-src");
        // Neither copy-dst nor deep exists yet, so the copy has to create both levels.
        const QString target = mDir.filePath("copy-dst/deep");
        QVERIFY(Write(source + "/a.txt", "a"));
        QVERIFY(Write(source + "/sub/b.txt", "b"));
        QVERIFY(Write(source + "/.hidden", "h"));
        QVERIFY(kelUserPath::CopyPath(QDir(source), QDir(target)));
        QCOMPARE(Read(target + "/a.txt"), QByteArray("a"));
        QCOMPARE(Read(target + "/sub/b.txt"), QByteArray("b"));
        // Hidden files are left out of the copy, and the call still returns true.
        QVERIFY(!QFileInfo::exists(target + "/.hidden"));
    }

    void copyPathNeverOverwrites()
    {
        const QString source = mDir.filePath("ow-src");
        const QString target = mDir.filePath("ow-dst");
        QVERIFY(Write(source + "/same.txt", "new content"));
        QVERIFY(Write(target + "/same.txt", "old"));
        QVERIFY(!kelUserPath::CopyPath(QDir(source), QDir(target)));
        QCOMPARE(Read(target + "/same.txt"), QByteArray("old"));
    }

    void copyPathRefusesEndlessTrees_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link back to the top") << "loop";
        QTest::newRow("target inside source") << "inside";
        QTest::newRow("target is source") << "same";
        // The target's path leads through a link into the source.
        QTest::newRow("inside through a linked ancestor") << "alias";
        QTest::newRow("target is a link into the source") << "link target";
        QTest::newRow("inside through a link and a missing folder") << "alias missing";
        QTest::newRow("inside through '..' after a link") << "dotdot";
    }

    // Refused before anything is created: the source is left as it was.
    void copyPathRefusesEndlessTrees()
    {
        QFETCH(QString, kind);
        const QString top = mDir.filePath("endless-" + kind);
        const QString source = top + "/real/src";
        QVERIFY(Write(source + "/a.txt", "a"));
        QVERIFY(Write(source + "/sub/b.txt", "b"));
        QVERIFY(QFile::link(top + "/real", top + "/alias"));
        QString target = top + "/copy";
        // Here the target stays at top/copy, outside the source. Only the link back makes the tree
        // endless: back/back/back would go on without end.
        if (kind == "loop")
            QVERIFY(QFile::link(source, source + "/back"));
        else if (kind == "inside")
            target = source + "/copy";
        else if (kind == "same")
            target = source;
        else if (kind == "alias")
            target = top + "/alias/src/copy";
        else if (kind == "link target") {
            // The target already exists and its own name lies outside the source, but writing to
            // it would fill source/sub while that is being copied.
            QVERIFY(QFile::link(source + "/sub", top + "/into-sub"));
            target = top + "/into-sub";
        } else if (kind == "alias missing")
            target = top + "/alias/src/new/deeper/copy";
        else if (kind == "dotdot") {
            QVERIFY(QDir().mkpath(top + "/other/leaf"));
            QVERIFY(QFile::link(top + "/other/leaf", top + "/leaf-link"));
            QVERIFY(QFile::link(top + "/real", top + "/other/inner"));
            // By name top/inner/src/copy (nothing there); by the file system
            // leaf-link/.. is top/other, and other/inner leads to real.
            target = top + "/leaf-link/../inner/src/copy";
        }
        QVERIFY(!kelUserPath::CopyPath(QDir(source), QDir(target)));
        QVERIFY(!QFileInfo::exists(target + "/back/back"));
        QVERIFY(!QFileInfo::exists(source + "/copy"));
        QVERIFY(!QFileInfo::exists(source + "/new"));
        // These two would appear if the "link target" row were copied: a.txt and sub would land
        // inside source/sub.
        QVERIFY(!QFileInfo::exists(source + "/sub/a.txt"));
        QVERIFY(!QFileInfo::exists(source + "/sub/sub"));
        // a.txt and sub make 2 entries; the loop row adds its back link, which makes 3.
        QCOMPARE(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), kind == "loop" ? 3 : 2);
    }

    // A link on the target's way that leads elsewhere is fine.
    void copyPathThroughALinkElsewhere()
    {
        const QString top = mDir.filePath("elsewhere");
        QVERIFY(Write(top + "/src/a.txt", "a"));
        QVERIFY(QDir().mkpath(top + "/out"));
        QVERIFY(QFile::link(top + "/out", top + "/src-alias"));
        // The target really lies in top/out/copy. Its written path also begins with the same
        // characters as the source, top/src, so a plain text prefix comparison would wrongly
        // refuse it.
        QVERIFY(kelUserPath::CopyPath(QDir(top + "/src"), QDir(top + "/src-alias/copy")));
        QCOMPARE(Read(top + "/out/copy/a.txt"), QByteArray("a"));
    }

    void copyOfMissingSourceMakesEmptyTarget()
    {
        const QString target = mDir.filePath("from-nothing");
        // A missing source is treated like an empty one: the call succeeds and still creates the
        // target folder.
        QVERIFY(kelUserPath::CopyPath(QDir(mDir.filePath("no-such-folder")), QDir(target)));
        QVERIFY(QFileInfo(target).isDir());
    }
};

// Runs with a QCoreApplication and no GUI, which is enough for the applicationDirPath calls above.
QTEST_GUILESS_MAIN(tst_UserPath)
#include "test_userpath.moc"
