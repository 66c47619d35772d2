/*
 * Exercises a short most-recent-first list of paths and how it is kept in an ini settings file,
 * first through the list class alone and then through the media file manager that owns one. Each
 * test gets a fresh temporary folder, so the settings file is absent until the test writes it, or
 * puts a folder in its place to make access fail. The table-driven tests take their rows from the
 * function of the same name ending in _data. In the last two tests the manager's destruction is
 * the step that triggers the save, so the checks come after its scope closes.
 */
#include <QtTest>

#include "keltestfiles.h"
#include "ComposerError.h"
#include "MediaFileMgr.h"
#include "ProfileIni.h"
#include "RecentFileUtil.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using kelTestFiles::ReadAll;
using kelTestFiles::WriteAll;

// The five remembered files and their place in the settings file.
class tst_RecentFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;

    // Usable only between init() and cleanup(): outside them FDir is null.
    QString PathOf(const QString& name) const { return FDir->filePath(name); }
    QString Settings() const { return PathOf(QStringLiteral("composer.ini")); }

private slots:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // settings left by another.
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>(QDir::current().filePath(QStringLiteral("recent-XXXXXX")));
        QVERIFY(FDir->isValid());
    }

    // Destroying the QTemporaryDir also deletes the folder with whatever the test put in it.
    void cleanup() { FDir.reset(); }

    void add_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first") << QStringList{"/a", "/b", "/c"} << QStringList{"/c", "/b", "/a"};
        // After three additions the list is /c, /b, /a; adding /a again moves it to the front
        // instead of storing it twice.
        QTest::newRow("again moves to the head") << QStringList{"/a", "/b", "/c", "/a"} << QStringList{"/a", "/c", "/b"};
#ifdef Q_OS_WIN
        // The entry keeps the spelling added last, /x/a.KMF, not the first one.
        QTest::newRow("other letter case is the same entry")
            << QStringList{"/x/A.kmf", "/b", "/x/a.KMF"} << QStringList{"/x/a.KMF", "/b"};
#else
        // Letter case tells files apart here: both stay.
        QTest::newRow("other letter case is another entry")
            << QStringList{"/x/A.kmf", "/b", "/x/a.KMF"} << QStringList{"/x/a.KMF", "/b", "/x/A.kmf"};
#endif
        QTest::newRow("six leave five") << QStringList{"/1", "/2", "/3", "/4", "/5", "/6"}
                                        << QStringList{"/6", "/5", "/4", "/3", "/2"};
    }

    void add()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        TRecentFileUtility recent(Settings());
        int changes = 0;
        // A failing QCOMPARE returns from the lambda only, which skips the increment, so the count
        // check at the end fails as well.
        recent.OnChange = [&](TRecentFileUtility* sender) {
            QCOMPARE(sender, &recent);
            ++changes;
        };
        for (const QString& path : added)
            recent.Add(path);
        QCOMPARE(recent.List(), expected);
        // Every Add() notifies once, even for a path already listed: the row with /a twice expects
        // four changes for three entries.
        QCOMPARE(changes, added.size());
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("five, CR LF")
            << QByteArray("[RecentFile_default]\r\nFile0=C:\\a.kmf\r\nFile1=/b.kmf\r\nFile2=/c\r\nFile3=/d\r\nFile4=/e\r\n")
            << QStringList{"C:\\a.kmf", "/b.kmf", "/c", "/d", "/e"};
        // Gaps close up: File1 and File4 become the first and second entries.
        QTest::newRow("empty entries skipped")
            << QByteArray("[RecentFile_default]\r\nFile0=\r\nFile1=/b\r\nFile2=\r\nFile3=\r\nFile4=/e\r\n")
            << QStringList{"/b", "/e"};
        // Key numbers decide the order, not the position in the file: File3 is written first, yet
        // /b from File1 leads.
        QTest::newRow("missing keys skipped") << QByteArray("[RecentFile_default]\nFile3=/d\nFile1=/b\n")
                                              << QStringList{"/b", "/d"};
        QTest::newRow("other letter case") << QByteArray("[recentfile_DEFAULT]\r\nFILE0=/a\r\n") << QStringList{"/a"};
        // Loading does not merge entries as Add() does, so both stay even on Windows, where Add()
        // ignores letter case.
        QTest::newRow("duplicates kept") << QByteArray("[RecentFile_default]\r\nFile0=/a\r\nFile1=/A\r\n")
                                         << QStringList{"/a", "/A"};
        QTest::newRow("beyond five ignored")
            << QByteArray("[RecentFile_default]\r\nFile5=/f\r\nFile0=/a\r\n") << QStringList{"/a"};
        // A lone FC byte is not valid UTF-8, so the file has to be read in a Windows code page to
        // yield the ü.
        QTest::newRow("Windows code page") << QByteArray("[RecentFile_default]\r\nFile0=C:\\M\xFCnchen.kmf\r\n")
                                           << QStringList{QString::fromUtf8("C:\\M\xC3\xBCnchen.kmf")};
        QTest::newRow("UTF-8") << QByteArray("[RecentFile_default]\r\nFile0=/home/u/M\xC3\xBCnchen.kmf\r\n")
                               << QStringList{QString::fromUtf8("/home/u/M\xC3\xBCnchen.kmf")};
        QTest::newRow("no section") << QByteArray("[Other]\r\nFile0=/a\r\n") << QStringList{};
        QTest::newRow("no settings file") << QByteArray("<none>") << QStringList{};
        // The explicit length is needed because the data begins with a null byte, where a plain C
        // string would end.
        QTest::newRow("binary settings file") << QByteArray("\x00\x01\x02[\xff]=\x00", 8) << QStringList{};
    }

    void load()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, expected);
        // The marker row leaves the file absent, which differs from writing an empty one.
        if (settings != "<none>")
            WriteAll(Settings(), settings);
        TRecentFileUtility recent(Settings());
        int changes = 0;
        recent.OnChange = [&](TRecentFileUtility*) { ++changes; };
        recent.LoadFromIni(QStringLiteral("default"));
        QCOMPARE(recent.List(), expected);
        // Unlike Add(), loading does not fire OnChange.
        QCOMPARE(changes, 0);
    }

    void loadAppends()
    {
        WriteAll(Settings(), "[RecentFile_default]\r\nFile0=/a\r\n");
        TRecentFileUtility recent(Settings());
        // Loading does not clear the list: /x stays at the head and the stored entry follows it.
        recent.Add(QStringLiteral("/x"));
        recent.LoadFromIni(QStringLiteral("default"));
        QCOMPARE(recent.List(), (QStringList{"/x", "/a"}));
    }

    void unreadableSettingsFile()
    {
        // A folder at the settings path makes opening it as a file fail without relying on
        // permissions. Loading then quietly leaves the list empty, while saving throws.
        QVERIFY(QDir().mkpath(Settings()));
        TRecentFileUtility recent(Settings());
        recent.LoadFromIni(QStringLiteral("default"));
        QCOMPARE(recent.Count(), 0);
        recent.Add(QStringLiteral("/a"));
        QVERIFY_EXCEPTION_THROWN(recent.SaveToIni(QStringLiteral("default")), Exception);
        QVERIFY(QFileInfo(Settings()).isDir());
    }

    // All five keys are written, in place, and the rest of the settings file
    // (other sections, such as a remembered language) stays.
    void save()
    {
        // The section and file1 match regardless of letter case and keep their spelling. Only the
        // value of file1 changes in place; the missing File0, File2, File3 and File4 are appended
        // to the section, the unused ones empty.
        WriteAll(Settings(), "[Language]\r\nActive=2\r\n[RECENTFILE_default]\r\nfile1=/old\r\nFile9=/kept\r\n");
        TRecentFileUtility recent(Settings());
        recent.Add(QStringLiteral("/b"));
        recent.Add(QStringLiteral("/a"));
        recent.SaveToIni(QStringLiteral("default"));
        QCOMPARE(ReadAll(Settings()), QByteArray("[Language]\r\nActive=2\r\n[RECENTFILE_default]\r\nfile1=/b\r\n"
                                                 "File9=/kept\r\nFile0=/a\r\nFile2=\r\nFile3=\r\nFile4=\r\n"));
    }

    // A settings file from a Windows system keeps its code page: entries the
    // list did not change keep their bytes, a new one is written in it too.
    void saveKeepsTheCodePage()
    {
        // All five keys are already present, so an unchanged save has nothing to append and can be
        // compared byte for byte.
        const QByteArray windows("[RecentFile_default]\r\nFile0=C:\\M\xFCnchen.kmf\r\nFile1=\r\nFile2=\r\n"
                                 "File3=\r\nFile4=\r\n");
        WriteAll(Settings(), windows);
        TRecentFileUtility recent(Settings());
        recent.LoadFromIni(QStringLiteral("default"));
        recent.SaveToIni(QStringLiteral("default"));
        QCOMPARE(ReadAll(Settings()), windows);
        // The new path takes File0 and pushes the loaded one to File1; its ü must come out as the
        // single byte FC, not as the UTF-8 pair C3 BC.
        recent.Add(QString::fromUtf8("C:\\D\xC3\xBCsseldorf.kmf"));
        recent.SaveToIni(QStringLiteral("default"));
        QCOMPARE(ReadAll(Settings()), QByteArray("[RecentFile_default]\r\nFile0=C:\\D\xFCsseldorf.kmf\r\n"
                                                 "File1=C:\\M\xFCnchen.kmf\r\nFile2=\r\nFile3=\r\nFile4=\r\n"));
    }

    // Opening six files in turn leaves the last five, newest first, when the
    // manager goes at program end.
    void sixOpenedFilesAtProgramEnd()
    {
        TScriptedDialogs dialogs;
        QStringList paths;
        {
            // The inner scope ends the manager's life before the settings are read back.
            TMediaFileManager manager(PathOf(QStringLiteral("appdata")), Settings());
            for (int i = 1; i <= 6; ++i) {
                const QString path = PathOf(QStringLiteral("show%1.kmf").arg(i));
                TMediaInfoList::CreateEmptyFile(path);
                QVERIFY(manager.FileUtility()->OpenFile(path, true));
                // Prepending mirrors the expected order: paths[0] is show6.kmf and paths[4] is
                // show2.kmf, so show1.kmf is the one dropped.
                paths.prepend(path);
            }
            QVERIFY(!QFileInfo::exists(Settings())); // written only at the end
        }
        TProfileIni ini;
        ini.LoadFromFile(Settings());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(ini.ReadString(QStringLiteral("RecentFile_default"), QStringLiteral("File%1").arg(i), QString()),
                     paths[i]);
        // The default comes back only if the key is missing, which proves that no sixth entry was
        // written.
        QCOMPARE(ini.ReadString(QStringLiteral("RecentFile_default"), QStringLiteral("File5"), QStringLiteral("<none>")),
                 QStringLiteral("<none>"));
        QVERIFY(dialogs.Calls.isEmpty());
    }

    // The program ends all the same, and the user hears why the remembered
    // files were not kept.
    void managerSaysWhenSettingsCannotBeWritten()
    {
        QVERIFY(QDir().mkpath(Settings()));
        // Declared outside the scope so that it outlives the manager, whose destruction raises the
        // error it records.
        TScriptedDialogs dialogs;
        {
            TMediaFileManager manager(PathOf(QStringLiteral("appdata")), Settings());
            manager.RecentFiles()->Add(QStringLiteral("/a"));
        }
        QVERIFY(QFileInfo(Settings()).isDir());
        // Comparing the whole list also checks that the error is reported exactly once.
        QCOMPARE(dialogs.Errors(), QStringList{QStringLiteral("Error when read file \"%1\" (it is a folder).").arg(Settings())});
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_RecentFiles)
#include "test_recentfiles.moc"
