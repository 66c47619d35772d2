#include <QElapsedTimer>
#include <QImage>
#include <QtTest>

#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "kelwine.h"

// The Windows installer (build-win/kelvora-setup-<version>.exe) under Wine, as a user meets it:
// a silent install puts the composer under Program Files with a Start-menu entry, an entry in
// the programs list and the ".kmf" file type; the installed composer opens the project named on
// its command line, and a project opened from the desktop while it runs is handed to it; it carries
// the three player folders, so that the installed composer exports for Windows, Linux x86-64 and
// Linux ARM 64-bit; the uninstaller takes the program away and leaves the user's projects and data.
namespace {

const QString KTitle = QStringLiteral("Kelvora - 0.03 - ");
const QString KUninstallKey = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvora");

using kelWine::Keys;
using kelWine::Windows;

// The title of a window of process pid that contains text; empty when none shows within the time.
QString WaitForTitle(qint64 pid, const QString& text, int timeoutMs = 180000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const QStringList ids = Windows(text, pid);
        if (!ids.isEmpty())
            return kelWine::Run("xdotool", {"getwindowname", ids.first()}).trimmed();
        QTest::qWait(300);
    }
    return QString();
}

// The data of a registry value as "reg query" prints it (everything after its type); empty when
// the key or the value is not there.
QString RegistryData(const QString& key, const QString& name)
{
    const QStringList args = name.isEmpty() ? QStringList{"reg", "query", key, "/ve"}
                                            : QStringList{"reg", "query", key, "/v", name};
    const QString out = kelWine::Run("wine", args);
    static const QRegularExpression type(QStringLiteral("\\sREG_[A-Z_]+(\\s|$)"));
    for (const QString& line : out.split('\n')) {
        const QRegularExpressionMatch match = type.match(line);
        if (match.hasMatch())
            return line.mid(match.capturedEnd()).trimmed();
    }
    return QString();
}

QString Installer()
{
    const QDir build(kelWine::Bin() + "/..");
    const QStringList found = build.entryList({"kelvora-setup-*.exe"}, QDir::Files);
    return found.isEmpty() ? QString() : build.filePath(found.first());
}

QString ProgramFolder() { return kelWine::Prefix() + "/drive_c/Program Files/Kelvora"; }
QString StartMenuFolder()
{
    return kelWine::Prefix() + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvora";
}
QString ProjectFolder() { return kelWine::UserProfile() + "/Projects"; }
QString WindowsProject(const QString& name)
{
    return "C:\\users\\" + QFileInfo(kelWine::UserProfile()).fileName() + "\\Projects\\" + name;
}

// Runs a Windows program to its end, and every program it started (an uninstaller runs on from a
// copy of itself).
int RunToEnd(const QStringList& command)
{
    int code = -1;
    kelWine::Run("wine", command, &code);
    kelWine::Run("wineserver", {"-w"});
    return code;
}

void WriteProject(const QString& path, const QStringList& captions)
{
    TMediaInfoList list;
    for (const QString& caption : captions) {
        TMediaInfo* item = list.Add();
        item->SetCaption(caption);
        item->SetFileName("C:\\pictures\\" + caption + ".jpg");
    }
    list.SaveToFile(path);
}

// The machine an ELF program is built for (e_machine: 62 x86-64, 183 AArch64); 0 when the file is
// no ELF program.
int ElfMachine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(20);
    if (head.size() < 20 || !head.startsWith("\x7f" "ELF"))
        return 0;
    return quint8(head[18]) | quint8(head[19]) << 8;
}

bool IsWindowsProgram(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

// The folders of the Windows build's bin folder that an export copies: what the installer must carry.
struct PlayerFolder
{
    const char* folder;
    const char* program;
};
const PlayerFolder KPlayerFolders[] = {{"win32", "kelvora.exe"}, {"linux", "kelvora"}, {"linux-arm64", "kelvora"}};

} // namespace

class tst_WinInstaller : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KEL_REQUIRE_WINE();
        QVERIFY2(!Installer().isEmpty(), "no kelvora-setup-*.exe beside the bin folder: run scripts/win-build.sh");
        kelWine::EndAll();
        // Whatever an earlier run left.
        if (QFile::exists(ProgramFolder() + "/uninstall.exe"))
            RunToEnd({"C:\\Program Files\\Kelvora\\uninstall.exe", "/S"});
        QDir(ProjectFolder()).removeRecursively();
        QDir(kelWine::AppData() + "/Norvane").removeRecursively();
    }

    void cleanupTestCase() { kelWine::EndAll(); }

    void silentInstall()
    {
        QCOMPARE(RunToEnd({Installer(), "/S"}), 0);
        for (const char* file : {"composer.exe", "win32/kelvora.exe", "uninstall.exe", "platforms/qwindows.dll"})
            QVERIFY2(QFile::exists(ProgramFolder() + "/" + file), qPrintable(file));
        QVERIFY(QDir(ProgramFolder() + "/lang").exists());
        QVERIFY(QDir(ProgramFolder() + "/win32/platforms").exists());
        QVERIFY(QFile::exists(StartMenuFolder() + "/Kelvora Composer.lnk"));
        QVERIFY(RegistryData(KUninstallKey, "DisplayName").startsWith("Kelvora "));
        QCOMPARE(RegistryData(KUninstallKey, "UninstallString"), QString("\"C:\\Program Files\\Kelvora\\uninstall.exe\""));
        QCOMPARE(RegistryData("HKEY_CLASSES_ROOT\\.kmf", QString()), QString("Kelvora.MediaFile"));
        QCOMPARE(RegistryData("HKEY_CLASSES_ROOT\\Kelvora.MediaFile", QString()), QString("Kelvora Media File"));
        QCOMPARE(RegistryData("HKEY_CLASSES_ROOT\\Kelvora.MediaFile\\shell\\open\\command", QString()),
                 QString("\"C:\\Program Files\\Kelvora\\composer.exe\" \"%1\""));
    }

    // Every player folder the Windows build laid out is installed whole (the build makes all three
    // when it can, and says which it could not: scripts/win-build.sh).
    void installedPlayerFolders()
    {
        QStringList absent;
        for (const PlayerFolder& player : KPlayerFolders) {
            const QString built = kelWine::Bin() + "/" + player.folder;
            if (!QFile::exists(built + "/" + player.program)) {
                absent << player.folder;
                continue;
            }
            QDirIterator files(built, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            int count = 0;
            while (files.hasNext()) {
                const QString relative = QDir(kelWine::Bin()).relativeFilePath(files.next());
                QVERIFY2(QFile::exists(ProgramFolder() + "/" + relative), qPrintable(relative + " was not installed"));
                ++count;
            }
            QVERIFY2(count > 1, player.folder);
        }
        if (absent.isEmpty())
            return;
        // Only with the reason the build gave (a Linux ARM player is built as root only).
        QFile reasons(kelWine::Bin() + "/../players-missing");
        const QString said = reasons.open(QIODevice::ReadOnly) ? QString::fromUtf8(reasons.readAll()).trimmed() : QString();
        for (const QString& folder : absent)
            QVERIFY2(said.contains(folder + " "), qPrintable("the Windows build laid out no " + folder + " and said not why"));
        QSKIP(qPrintable("the Windows build laid out no " + absent.join(", ") + ": " + said));
    }

    // The first project on the installed composer's command line; the second opened through its
    // file type, as a double click does, while the first runs. Paths show as Windows paths.
    void installedComposerOpensProjects()
    {
        QVERIFY(QDir().mkpath(ProjectFolder()));
        WriteProject(ProjectFolder() + "/first.kmf", {"a", "b"});
        WriteProject(ProjectFolder() + "/second.kmf", {"c"});

        QProcess first;
        first.start("wine", {"C:\\Program Files\\Kelvora\\composer.exe", WindowsProject("first.kmf")});
        QVERIFY(first.waitForStarted(20000));
        const QString title = WaitForTitle(first.processId(), "first.kmf");
        QCOMPARE(title, KTitle + WindowsProject("first.kmf"));

        QCOMPARE(RunToEndOf({"start", WindowsProject("second.kmf")}), 0);
        QCOMPARE(WaitForTitle(first.processId(), "second.kmf", 60000), KTitle + WindowsProject("second.kmf"));
        QCOMPARE(Windows(KTitle).size(), 1);
        QCOMPARE(first.state(), QProcess::Running);
    }

    // The installed composer, Control, Export Package..., a folder typed in, the platform chosen with
    // the arrow keys as a user does (Windows is the default; Right is Linux x86-64, Down Linux ARM
    // 64-bit), OK: the package holds that platform's player, built for its machine.
    void installedComposerExportsForEachPlatform_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("machine");
        QTest::newRow("windows") << "win32" << QString() << "kelvora.exe" << -1;
        QTest::newRow("linux x86-64") << "linux" << "Right" << "kelvora" << 62;
        QTest::newRow("linux arm64") << "linux-arm64" << "Down" << "kelvora" << 183;
    }
    void installedComposerExportsForEachPlatform()
    {
        QFETCH(QString, folder);
        QFETCH(QString, key);
        QFETCH(QString, program);
        QFETCH(int, machine);
        if (!QFile::exists(ProgramFolder() + "/" + folder + "/" + program))
            QSKIP(qPrintable("the installation has no " + folder + " player (installedPlayerFolders says why)"));
        kelWine::EndAll();
        QVERIFY(QDir().mkpath(ProjectFolder()));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(ProjectFolder() + "/picture.png"));
        TMediaInfoList list;
        TMediaInfo* item = list.Add();
        item->SetCaption("exported");
        item->SetFileName(WindowsProject("picture.png"));
        list.SaveToFile(ProjectFolder() + "/export.kmf");
        const QString target = QString("export-%1").arg(folder);
        QDir(ProjectFolder() + "/" + target).removeRecursively();

        QProcess composer;
        composer.start("wine", {"C:\\Program Files\\Kelvora\\composer.exe", WindowsProject("export.kmf")});
        QVERIFY(composer.waitForStarted(20000));
        QVERIFY(!WaitForTitle(composer.processId(), "export.kmf").isEmpty());
        Keys(composer.processId(), "export.kmf", {"alt+c", "e"});
        QVERIFY2(!WaitForTitle(composer.processId(), "Export Package...", 60000).isEmpty(), "no export form");
        Keys(composer.processId(), "Export Package...", {"ctrl+a", "BackSpace"});
        kelWine::Type(WindowsProject(target));
        QStringList keys;
        if (!key.isEmpty())
            keys << "Tab" << key;
        keys << "Return";
        Keys(composer.processId(), "Export Package...", keys);

        const QString package = ProjectFolder() + "/" + target;
        QElapsedTimer clock;
        clock.start();
        while (!QFile::exists(package + "/default.xml") && clock.elapsed() < 180000)
            QTest::qWait(500);
        QVERIFY2(QFile::exists(package + "/default.xml"), qPrintable(package + "/default.xml"));
        if (machine < 0) {
            QVERIFY(IsWindowsProgram(package + "/" + program));
        } else {
            QCOMPARE(ElfMachine(package + "/" + program), machine);
            QVERIFY(QFile::exists(package + "/kelvora.sh"));
            QVERIFY(QFile::exists(package + "/lib/host-libraries"));
        }
        kelWine::EndAll();
        composer.waitForFinished(20000);
    }

    void uninstallKeepsTheUsersFiles()
    {
        kelWine::EndAll();
        QVERIFY(QFile::exists(kelWine::AppData() + "/Norvane/Kelvora/media/default.kmf"));
        QCOMPARE(RunToEnd({"C:\\Program Files\\Kelvora\\uninstall.exe", "/S"}), 0);
        QVERIFY(!QFile::exists(ProgramFolder() + "/composer.exe"));
        QVERIFY(!QDir(ProgramFolder()).exists());
        QVERIFY(!QDir(StartMenuFolder()).exists());
        QVERIFY(RegistryData(KUninstallKey, "DisplayName").isEmpty());
        QVERIFY(RegistryData("HKEY_CLASSES_ROOT\\.kmf", QString()).isEmpty());
        // The user's projects and the composer's data folder stay.
        QVERIFY(QFile::exists(ProjectFolder() + "/first.kmf"));
        QVERIFY(QFile::exists(ProjectFolder() + "/second.kmf"));
        QVERIFY(QFile::exists(kelWine::AppData() + "/Norvane/Kelvora/media/default.kmf"));
    }

private:
    // A Windows command that returns at once (start hands the file to its program).
    static int RunToEndOf(const QStringList& command)
    {
        int code = -1;
        kelWine::Run("wine", command, &code);
        return code;
    }
};

QTEST_GUILESS_MAIN(tst_WinInstaller)
#include "test_win_installer.moc"
