// After an export the real main window says where the package is and how to
// start it, in the composer's language, and its button opens the folder in
// the system's folder program (xdg-open, which runs the desktop entry that
// this test's home names for folders).

#include "keltestfiles.h"
#include "modalanswer.h"

#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MessageFrm.h"
#include "PackageExportFrm.h"
#include "TLMIniFilter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using kelTestFiles::ReadAll;
using kelTestFiles::Write;

namespace {

// What the user saw in the notice.
struct TNotice
{
    QString Text;
    // Empty when the box shows no extra button.
    QString Action;
    // True only if the information picture and the Close button are both visible.
    bool Information = false;
    bool Fits = false;
};

// The box's text fits its label: every word within its width, the lines
// within its height.
bool TextFits(const QLabel* label)
{
    // Word wrap breaks lines between words, so a single word wider than the label is cut off even
    // where the height suffices. In a label 300 pixels wide, a word of 320 pixels returns false at
    // once; the height is compared only when no word is too wide.
    const QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > label->width())
                return false;
    return label->heightForWidth(label->width()) <= label->height();
}

} // namespace

class tst_ExportNotice : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    // The window is given a plain pointer to this manager, so the manager has to outlive FForm.
    std::unique_ptr<TMediaFileManager> FManager;
    // Set by UseLanguage() only; it stays null in a test that does not choose a language.
    std::unique_ptr<TtlmIniFilter> FFilter;
    std::unique_ptr<TMainForm> FForm;

    // Usable between init() and cleanup() only, as FDir is null outside them.
    QString PathOf(const QString& name) const { return FDir->filePath(name); }

    // The language files the composer ships, under this program's name.
    void UseLanguage(const QString& extension)
    {
        // The closing slash is needed: the file names are appended to this text directly.
        const QString folder = PathOf(QStringLiteral("lang/"));
        QVERIFY(QDir().mkpath(folder));
        // The files take on this program's base name, so "composer.DEU" is copied to that name
        // plus ".DEU". QFile::copy() refuses to overwrite, which works here because init() makes a
        // new folder for each test and row.
        for (const char* code : {"ENU", "DEU", "CHS"})
            QVERIFY(QFile::copy(QStringLiteral(KEL_SOURCE_DIR "/composer/lang/composer.") + QLatin1String(code),
                                folder + TtlmIniFilter::ExecutableBaseName() + QLatin1Char('.') + QLatin1String(code)));
        // Empties the stored language settings, so that a row does not start with values left by
        // an earlier one. The temporary QSettings object writes the change when it is destroyed at
        // the end of this statement, before the filter is made.
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norvane"), QStringLiteral("LanguageChoice"))
            .clear();
        // Activated last, once the language and the folder are both set. The test calls this
        // before it makes the window.
        FFilter = std::make_unique<TtlmIniFilter>();
        FFilter->SetUserLanguageAbbreviation(extension);
        FFilter->SetLanguagePath(folder);
        FFilter->SetActive(true);
    }

    // Runs Export Package from the main window as a user does: the form is
    // filled in and confirmed, the notice read and then closed, or answered
    // with its extra button.
    TNotice ExportFromTheWindow(const QString& folder, int platform, bool openFolder)
    {
        TNotice notice;
        // Both answers are armed before the action is triggered, since the export form and the
        // notice are modal and appear while trigger() or the wait below is running.
        AnswerModal("TPackageExportForm", [=](QWidget* window) {
            auto* form = static_cast<TPackageExportForm*>(window);
            form->edt1->setText(folder);
            form->PlatformButton(platform)->setChecked(true);
            form->btnOk->click();
        });
        // Shared ownership keeps the flag alive for the pending answer, even if this function has
        // given up waiting.
        auto seen = std::make_shared<bool>(false);
        AnswerModal("TMessageForm", [&notice, openFolder](QWidget* window) {
            auto* box = static_cast<TMessageForm*>(window);
            // Read before the click, which closes the box: after that isVisible() would be false
            // for its buttons and picture. notice is captured by reference, which holds because
            // this function waits for the answer before it returns.
            notice.Text = box->lbl1->text();
            notice.Action = box->btnAction->isVisible() ? box->btnAction->text() : QString();
            notice.Information = box->imgInformation->isVisible() && box->btnClose->isVisible();
            notice.Fits = TextFits(box->lbl1);
            (openFolder ? box->btnAction : box->btnClose)->click();
        }, seen);
        FForm->Act_ExportPackage->trigger();
        // On failure the macro runs a bare "return;", which would not compile in a function that
        // returns a TNotice, so it sits in a lambda of its own. After a timeout the test is marked
        // as failed and the notice goes back with its default values.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(*seen, 20000); }();
        return notice;
    }

private slots:
    // Runs once for the program. The variables unset here are those by which xdg-open recognizes a
    // desktop and hands over to that desktop's own opener; without them it takes the generic way,
    // which follows the default program set for the file type.
    void initTestCase()
    {
        // The system's own folder program for this test's home: a desktop
        // entry that writes down what it was asked to open.
        for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                     "GNOME_DESKTOP_SESSION_ID"})
            qunsetenv(variable);
        // Desktop entries are looked up in "applications" below the data folder, and the default
        // programs in mimeapps.list in the config folder.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString recorder = data + QStringLiteral("/kel-folder-recorder.sh");
        // Appends one line per call, so a folder opened twice would leave two lines.
        QVERIFY(Write(recorder, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$HOME/opened-folders.txt\"\n"));
        // The entry's Exec line starts the script directly, which needs the execute permission.
        QVERIFY(QFile::setPermissions(recorder, QFile::permissions(recorder) | QFile::ExeOwner));
        // %f is replaced by the single path to open. The script receives it as its first argument.
        QVERIFY(Write(data + QStringLiteral("/applications/kel-folder-recorder.desktop"),
                         "[Desktop Entry]\nType=Application\nName=Folder recorder\nMimeType=inode/directory;\nExec="
                             + QFile::encodeName(recorder) + " %f\n"));
        QVERIFY(Write(config + QStringLiteral("/mimeapps.list"),
                         "[Default Applications]\ninode/directory=kel-folder-recorder.desktop\n"));
    }

    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        // Small text files stand in for the players: win32 gets kelvora.exe, the two Linux folders
        // get kelvora and kelvora.sh. These are the start programs that the expected notices name
        // for each platform.
        for (const char* folder : {"win32", "linux", "linux-arm64"}) {
            const QString player = PathOf(QStringLiteral("composer/") + QLatin1String(folder) + QLatin1Char('/'));
            const bool windows = QLatin1String(folder) == QLatin1String("win32");
            QVERIFY(Write(player + (windows ? QStringLiteral("kelvora.exe") : QStringLiteral("kelvora")), "player"));
            if (!windows)
                QVERIFY(Write(player + QStringLiteral("kelvora.sh"), "#!/bin/sh\n"));
        }
        SetComposerFolder(PathOf(QStringLiteral("composer")));
        QVERIFY(QDir().mkpath(PathOf(QStringLiteral("appdata"))));
        // Made last, when the composer folder is set and the folder for its settings exists.
        FManager = std::make_unique<TMediaFileManager>(PathOf(QStringLiteral("appdata/")),
                                                      PathOf(QStringLiteral("appdata/composer.ini")));
    }

    void cleanup()
    {
        // Comes first, because an answer left over from a failed test may refer to locals that no
        // longer exist.
        CancelPendingAnswers();
        // Users go before what they use: the window before its manager, and the temporary folder
        // last, as the manager's settings file lies in it.
        FForm.reset();
        FManager.reset();
        FFilter.reset();
        SetComposerFolder(QString());
        FDir.reset();
    }

    void saysWhereAndHow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("text"); // %1: the package's folder
        QTest::addColumn<QString>("action");
        // The "&" in the button's text marks its shortcut letter and is part of what text()
        // returns, so the expected texts contain it.
        QTest::newRow("English, Linux")
            << "ENU" << int(ppLinux)
            << "The package is ready in \"%1\".\nTo show it, start \"kelvora.sh\" in that folder on a Linux computer (x86-64)."
            << "&Open Folder";
        QTest::newRow("English, Windows")
            << "ENU" << int(ppWindows)
            << "The package is ready in \"%1\".\nTo show it, start \"kelvora.exe\" in that folder on a Windows computer."
            << "&Open Folder";
        QTest::newRow("English, Linux ARM")
            << "ENU" << int(ppLinuxArm64)
            << "The package is ready in \"%1\".\nTo show it, start \"kelvora.sh\" in that folder on a Linux computer with "
               "a 64-bit ARM processor (such as a Raspberry Pi)."
            << "&Open Folder";
        QTest::newRow("German, Linux")
            << "DEU" << int(ppLinux)
            << QString::fromUtf8("Das Paket liegt fertig in \"%1\".\nZum Zeigen \"kelvora.sh\" in diesem Ordner auf einem "
                                 "Linux-Rechner (x86-64) starten.")
            << QString::fromUtf8("Ordner ö&ffnen");
        QTest::newRow("Chinese, Windows")
            << "CHS" << int(ppWindows)
            << QString::fromUtf8("包已准备好，位于 \"%1\"。\n要放映，请在 Windows 电脑上启动该文件夹中的 \"kelvora.exe\"。")
            << QString::fromUtf8("打开文件夹(&O)");
    }

    // The notice names the package's folder and the program to start there,
    // and offers to open the folder; its text fits the box.
    void saysWhereAndHow()
    {
        QFETCH(QString, language);
        QFETCH(int, platform);
        QFETCH(QString, text);
        QFETCH(QString, action);
        // Before the window is made, so that its texts are built with the language already active.
        UseLanguage(language);
        Write(PathOf(QStringLiteral("pictures/a.jpg")), "picture");
        TMediaInfo* item = FManager->MediaList()->Add();
        item->SetCaption(QStringLiteral("a"));
        item->SetFileName(PathOf(QStringLiteral("pictures/a.jpg")));
        FForm = std::make_unique<TMainForm>(FManager.get());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        // Long on purpose: the path makes the notice's first line wrap, which puts the fit check
        // to work.
        const QString folder = PathOf(QStringLiteral("a rather long folder name for the wall in the entrance hall"));
        const TNotice notice = ExportFromTheWindow(folder, platform, false);
        QCOMPARE(notice.Text, text.arg(QDir::toNativeSeparators(folder)));
        QCOMPARE(notice.Action, action);
        QVERIFY(notice.Information);
        QVERIFY(notice.Fits);
        // Shows that a package was really written where the notice says.
        QVERIFY(QFileInfo(folder + QStringLiteral("/default.xml")).isFile());
    }

    // The notice's button opens the package's folder in the system's folder
    // program.
    void buttonOpensTheFolder()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty(),
                 "xdg-open is missing (package xdg-utils; scripts/setup.sh installs it)");
        // The same file the recorder script writes, as QDir::home() follows HOME too.
        const QString opened = QDir::home().filePath(QStringLiteral("opened-folders.txt"));
        // The recorder appends, so a line from an earlier run would spoil the comparison below.
        QFile::remove(opened);
        FForm = std::make_unique<TMainForm>(FManager.get());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        const QString folder = PathOf(QStringLiteral("package for the hall"));
        const TNotice notice = ExportFromTheWindow(folder, ppLinux, true);
        QCOMPARE(notice.Action, QStringLiteral("&Open Folder"));
        // The folder program runs in a process of its own and may write after the click has
        // returned, hence the retries for up to 20 seconds. The whole file is compared, so the
        // folder must have been opened exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(ReadAll(opened), QFile::encodeName(folder) + '\n', 20000);
    }
};

QTEST_MAIN(tst_ExportNotice)
#include "test_exportnotice.moc"
