/*
 * Checks which document the media manager opens at start-up, by putting the data folder into a
 * known state, calling OpenStartupDocument and looking at the result. initTestCase works out the
 * real per-user paths once, and init then deletes the media folder and the settings file before
 * each case, so the cases do not depend on each other. A case plants a default document, a
 * recent-files list or an obstacle first. Scripted dialogs are set up before the manager, so error
 * boxes can be counted afterwards.
 */
#include <QtTest>

#include "keltestfiles.h"
#include "AppDataUtil.h"
#include "ComposerError.h"
#include "MediaFileMgr.h"
#include "ProfileIni.h"
#include "scripteddialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using kelTestFiles::ReadAll;
using kelTestFiles::WriteAll;

// The document the composer opens at start-up, in the temporary HOME that the
// test runner gives: the data folder is the real per-user one there.
class tst_StartupDocument : public QObject
{
    Q_OBJECT

    QString FAppData;
    // Ends in a slash: FDefault is made by appending to it, and code that needs the folder's own
    // name chops the last character.
    QString FMedia;
    QString FDefault;
    QString FSettings;

    // Does nothing when the path is missing. exists() follows links and is false for a dangling
    // one, hence the separate isSymLink() test.
    static void RemoveAll(const QString& path)
    {
        const QFileInfo info(path);
        if (info.isDir())
            QVERIFY(QDir(path).removeRecursively());
        else if (info.exists() || info.isSymLink())
            QVERIFY(QFile::remove(path));
    }

    // Writes the recent-files list in the given order, File0 being the entry tried first. An empty
    // string still gets its line, such as "File0=", so blank slots can be tested.
    void WriteSettings(const QStringList& paths)
    {
        QByteArray bytes("[RecentFile_default]\r\n");
        for (int i = 0; i < paths.size(); ++i)
            bytes += QStringLiteral("File%1=%2\r\n").arg(i).arg(paths[i]).toUtf8();
        WriteAll(FSettings, bytes);
    }

    // Writes a project with a single item into the current folder and returns its absolute path.
    // The caption tells a test which document was loaded; no case creates the picture it names.
    QString Project(const QString& name, const QByteArray& caption)
    {
        const QString path = QDir::current().filePath(name);
        WriteAll(path, "[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=" + caption + "\r\nFileName=/p/x.jpg\r\n");
        return path;
    }

private slots:
    void initTestCase()
    {
        // When this fails, Qt Test skips the cases, so init gets no chance to delete anything.
        QVERIFY(QDir::homePath().startsWith(QDir::tempPath())); // never a real user's folders
        FAppData = AppDataUtility().AppDataPath();
        FMedia = FAppData + QStringLiteral("media/");
        FDefault = FMedia + QStringLiteral("default.kmf");
        FSettings = AppDataUtility().SettingsFileName();
    }

    // Every case starts as the first start of the program.
    void init()
    {
        RemoveAll(FMedia.chopped(1)); // a file may stand where the folder belongs
        RemoveAll(FSettings);
    }

    void dataFolder()
    {
        const QString expected = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Norvane/Kelvora/");
        QCOMPARE(FAppData, expected);
        QCOMPARE(FAppData, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                               + QStringLiteral("/Norvane/Kelvora/"));
        QVERIFY(QFileInfo(FAppData).isDir());
        // The settings file is named after the running program, here the test executable.
        QCOMPARE(FSettings, FAppData + QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".ini"));
    }

    void dataFolderCannotBeCreated()
    {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const QString blocker = QDir::current().filePath(QStringLiteral("blocker"));
        WriteAll(blocker, "a file where the data folder should be");
        // A plain file as a parent in the path makes creating the folder fail with "Not a
        // directory", even for a user with full rights.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/share")));
        QString message;
        try {
            TAppDataUtility utility;
        } catch (const Exception& error) {
            message = error.Message();
        }
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later cases with the broken folder.
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(message, QStringLiteral("Error when create app data path.\nNot a directory"));
    }

    void firstStart()
    {
        TScriptedDialogs dialogs;
        QList<QPair<QString, bool>> titles;
        {
            // The inner scope destroys the manager before the settings are read, so the file is
            // checked as a finished run leaves it.
            TMediaFileManager manager;
            manager.OnFileNameChange = [&](TMediaFileManager*, const QString& name, bool modified) {
                titles << qMakePair(name, modified);
            };
            manager.OpenStartupDocument();
            QVERIFY(QFileInfo(FMedia).isDir());
            QCOMPARE(ReadAll(FDefault), QByteArray("\xEF\xBB\xBF[General]\r\nInfoCount=0\r\n"));
            QCOMPARE(manager.FileName(), FDefault);
            // Though just created and empty, the default document counts as one that has a file.
            QVERIFY(!manager.FileUtility()->IsNew());
            QCOMPARE(manager.MediaList()->Count(), 0);
            // Exactly one notification, already unmodified: creating the default must not show as
            // a user's change.
            QCOMPARE(titles, (QList<QPair<QString, bool>>{{FDefault, false}}));
        }
        QVERIFY(dialogs.Calls.isEmpty());
        TProfileIni settings;
        settings.LoadFromFile(FSettings);
        QCOMPARE(settings.ReadString(QStringLiteral("RecentFile_default"), QStringLiteral("File0"), QString()), FDefault);
        QCOMPARE(settings.ReadString(QStringLiteral("RecentFile_default"), QStringLiteral("File1"), QStringLiteral("<none>")),
                 QString());
    }

    void existingDefaultIsOpenedAsItIs()
    {
        QVERIFY(QDir().mkpath(FMedia));
        WriteAll(FDefault, "[General]\r\nInfoCount=1\r\n[Info_0]\r\nCaption=Kept\r\nFileName=/p/k.jpg\r\n");
        TScriptedDialogs dialogs;
        TMediaFileManager manager;
        manager.OpenStartupDocument();
        QCOMPARE(manager.FileName(), FDefault);
        QCOMPARE(manager.MediaList()->Count(), 1);
        QCOMPARE(manager.MediaList()->Items(0)->Caption(), QStringLiteral("Kept"));
    }

    void remembered_data()
    {
        QTest::addColumn<QStringList>("remembered"); // "<last>" is the existing project, "<gone>" a deleted one
        QTest::addColumn<bool>("opensLast");
        QTest::newRow("last file exists") << QStringList{"<last>", "<gone>"} << true;
        QTest::newRow("last file gone, next one not tried") << QStringList{"<gone>", "<last>"} << false;
        // Blank entries are passed over, whereas in the row above a missing file ends the search.
        QTest::newRow("empty entries before it") << QStringList{"", "", "<last>"} << true;
        // The path exists but is no file, so it counts like a deleted project.
        QTest::newRow("folder remembered") << QStringList{"<folder>", "<last>"} << false;
        QTest::newRow("nothing remembered") << QStringList{"", "", "", "", ""} << false;
    }

    void remembered()
    {
        QFETCH(QStringList, remembered);
        QFETCH(bool, opensLast);
        const QString last = Project(QStringLiteral("last.kmf"), "Last");
        const QString gone = QDir::current().filePath(QStringLiteral("gone.kmf"));
        const QString folder = QDir::current().filePath(QStringLiteral("folder.kmf"));
        QVERIFY(QDir().mkpath(folder));
        // The real paths are known only at run time, so the rows carry placeholders that are
        // filled in here.
        remembered.replaceInStrings(QStringLiteral("<last>"), last);
        remembered.replaceInStrings(QStringLiteral("<gone>"), gone);
        remembered.replaceInStrings(QStringLiteral("<folder>"), folder);
        WriteSettings(remembered);

        TScriptedDialogs dialogs;
        TMediaFileManager manager;
        int titles = 0;
        manager.OnFileNameChange = [&](TMediaFileManager*, const QString&, bool) { ++titles; };
        manager.OpenStartupDocument();
        QVERIFY(dialogs.Calls.isEmpty());
        // Falling back to the default must not announce the rejected file as well.
        QCOMPARE(titles, 1);
        if (opensLast) {
            QCOMPARE(manager.FileName(), last);
            QCOMPARE(manager.MediaList()->Items(0)->Caption(), QStringLiteral("Last"));
            // init removed the media folder; it is not created when the last project opens.
            QVERIFY(!QFileInfo::exists(FMedia));
        } else {
            QCOMPARE(manager.FileName(), FDefault);
            QCOMPARE(manager.MediaList()->Count(), 0);
        }
        // A missing entry stays until it is pushed out.
        QCOMPARE(manager.RecentFiles()->Items(0), manager.FileName());
        // Blank slots are dropped before the check. For "<gone>", "<last>" the list then starts
        // with the default document and still holds both paths.
        remembered.removeAll(QString());
        for (const QString& path : remembered)
            QVERIFY(manager.RecentFiles()->List().contains(path));
    }

    // A last file that cannot be read shows its error and the default
    // document takes over.
    void unreadableLastFile()
    {
        const QString last = QDir::current().filePath(QStringLiteral("huge.kmf"));
        QFile file(last);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit is enough to be refused, and resize sets the length without
        // writing any content.
        QVERIFY(file.resize(TProfileIni::MaxFileSize + 1));
        file.close();
        WriteSettings({last});
        TScriptedDialogs dialogs;
        TMediaFileManager manager;
        manager.OpenStartupDocument();
        QCOMPARE(dialogs.Errors().size(), 1);
        QVERIFY(dialogs.Errors()[0].contains(last));
        QCOMPARE(manager.FileName(), FDefault);
    }

    void startupErrors_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("message"); // empty: the file layer's own text naming the default document
        QTest::addColumn<int>("errorBoxes");
        // The first two rows report only through the exception; the last one shows an error box
        // and raises too.
        QTest::newRow("media folder is a file") << "media" << "Error when create media path.\nFile exists" << 0;
        QTest::newRow("default document is a folder") << "default-folder" << "" << 0;
        QTest::newRow("default document unreadable")
            << "default-huge" << "Error when open default file.\nlarger than 33554432 bytes" << 1;
    }

    void startupErrors()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, message);
        QFETCH(int, errorBoxes);
        if (blocked == QLatin1String("media")) {
            WriteAll(FMedia.chopped(1), "not a folder");
        } else if (blocked == QLatin1String("default-folder")) {
            // Creates the media folder as well, with a folder named default.kmf inside it.
            QVERIFY(QDir().mkpath(FDefault));
        } else {
            QVERIFY(QDir().mkpath(FMedia));
            QFile file(FDefault);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(TProfileIni::MaxFileSize + 1));
        }
        TScriptedDialogs dialogs;
        TMediaFileManager manager;
        QString raised;
        try {
            manager.OpenStartupDocument();
        } catch (const Exception& error) {
            raised = error.Message();
        }
        // If nothing was raised the text is empty and both branches fail, so a silent start cannot
        // pass.
        if (message.isEmpty())
            QVERIFY2(raised.contains(FDefault), qPrintable(raised));
        else
            QCOMPARE(raised, message);
        QCOMPARE(dialogs.Errors().size(), errorBoxes);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(tst_StartupDocument)
#include "test_startupdocument.moc"
