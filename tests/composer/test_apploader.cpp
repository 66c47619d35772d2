// The application loader: start-up in order, the start-up error report,
// managers made and destroyed in reverse order, the one error handler.

#include "modalanswer.h"

#include "AppDataUtil.h"
#include "ComposerAppLdr.h"
#include "ComposerError.h"
#include "CustomAppLdr.h"
#include "DialogService.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MessageFrm.h"
#include "TLMIniFilter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

// One log shared by the managers and the loader below, so a single comparison checks the order
// across all of them. init() empties it before each test.
QStringList Events;

class TFirstManager : public TCustomManager
{
public:
    TFirstManager() : TCustomManager("TFirstManager") { Events << "create first"; }
    ~TFirstManager() override { Events << "destroy first"; }
    void Initialize() override
    {
        // Notes 1 when the status callback is already attached at this point; the test finds it
        // detached again once Start() is done.
        Events << QString("initialize first, bound %1").arg(bool(OnStatus));
        ReportStatus("Loading first...", 100);
    }
};

class TSecondManager : public TCustomManager
{
public:
    TSecondManager() : TCustomManager("TSecondManager") { Events << "create second"; }
    ~TSecondManager() override { Events << "destroy second"; }
};

// Throws only after construction, so a complete object exists that CreateManager has to destroy.
// The constructor logs nothing, which leaves "destroy failing" as its one entry.
class TFailingManager : public TCustomManager
{
public:
    TFailingManager() : TCustomManager("TFailingManager") {}
    ~TFailingManager() override { Events << "destroy failing"; }
    void Initialize() override { throw Exception("Cannot initialise."); }
};

// CreateManager fills these, and they must be null again once their manager is gone; the tests
// check both.
TFirstManager* FirstManager = nullptr;
TSecondManager* SecondManager = nullptr;
TFailingManager* FailingManager = nullptr;

class TTestLoader : public TCustomAppLoader
{
public:
    void ReportStatus(TCustomManager* sender, const QString& text, int progress) override
    {
        // The two strings go in together and the number last: "status TFirstManager Loading
        // first... 100".
        Events << QString("status %1 %2 %3").arg(sender ? sender->ClassName() : "-", text).arg(progress);
    }
    void HandleException(QObject*, const std::exception& error) override { Events << "handled " + ErrorMessage(error); }
    bool Start() override
    {
        CreateManager(FirstManager);
        CreateManager(SecondManager);
        return true;
    }
};

// The name the X server holds for a window, as the window manager shows it.
QString XWindowName(WId window)
{
    // Asks the server through a separate program, because windowTitle() would only return what Qt
    // itself was told.
    QProcess xdotool;
    xdotool.start("xdotool", {"getwindowname", QString::number(window)});
    // Also false when xdotool cannot be started; the caller then gets an empty name.
    if (!xdotool.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

// Answers every message box that opens until cancelled, noting its text.
void AnswerEveryMessage(QStringList* texts)
{
    // AnswerModal serves one window only, so each answer arms the next as its last step. The chain
    // ends when cleanup() cancels the waiting timer, or when no new box comes before the timeout.
    // The list belongs to the caller and must be alive whenever an answer runs.
    AnswerModal("TMessageForm", [texts](QWidget* w) {
        auto* form = static_cast<TMessageForm*>(w);
        *texts << form->lbl1->text();
        form->btnClose->click();
        AnswerEveryMessage(texts);
    });
}

} // namespace

class TestAppLoader : public QObject
{
    Q_OBJECT

private slots:
    void init() { Events.clear(); }
    void cleanup() { CancelPendingAnswers(); }

    void managersMadeAndDestroyedInReverseOrder()
    {
        {
            // The inner block ends the loader's life before the log is compared, so the entries of
            // the destructors are in it.
            TTestLoader loader;
            QCOMPARE(TCustomAppLoader::Installed(), &loader);
            QVERIFY(loader.LanguageFilter);
            QCOMPARE(TtlmIniFilter::Current(), loader.LanguageFilter);
            QVERIFY(loader.Start());
            QVERIFY(FirstManager);
            QVERIFY(SecondManager);
            QVERIFY(!FirstManager->OnStatus);
            // Reaches the loader's HandleException through the installed instance, without naming
            // the loader.
            HandleApplicationException(nullptr, Exception("From a command."));
        }
        QCOMPARE(Events, QStringList({"create first", "initialize first, bound 1",
                                      "status TFirstManager Loading first... 100", "create second",
                                      "handled From a command.", "destroy second", "destroy first"}));
        QVERIFY(!FirstManager);
        QVERIFY(!SecondManager);
        QVERIFY(!TCustomAppLoader::Installed());
        QVERIFY(!TtlmIniFilter::Current());
    }

    void failedManagerIsUndone()
    {
        TTestLoader loader;
        bool raised = false;
        try {
            loader.CreateManager(FailingManager);
        } catch (const Exception& error) {
            raised = error.Message() == "Cannot initialise.";
        }
        QVERIFY(raised);
        QVERIFY(!FailingManager);
        // The loader is still alive here, so the entry comes from CreateManager's own clean-up and
        // not from the loader's destructor.
        QCOMPARE(Events, QStringList({"destroy failing"}));
    }

    void startOpensTheDefaultDocument()
    {
        const QString data = AppDataUtility().AppDataPath();
        QVERIFY(QDir(data).exists());
        {
            TComposerAppLoader loader;
            QVERIFY(loader.Start());
            QVERIFY(MediaFileManager);
            QVERIFY(MainForm);
            QVERIFY(MainForm->isVisible());
            QCOMPARE(ApplicationTitle(), QString("Kelvora - COMPOSER"));
            // AppDataPath() ends in a separator, so the relative part is appended directly.
            const QString defaultDocument = data + "media/default.kmf";
            QVERIFY(QFile::exists(defaultDocument));
            QCOMPARE(MainForm->windowTitle(), "Kelvora - 0.03 - " + ShortenPath(MediaFileManager->FileName()));
            // The manager may hold the name with native separators; both sides are compared with
            // forward slashes.
            QCOMPARE(QDir::fromNativeSeparators(MediaFileManager->FileName()), defaultDocument);
            // The window system shows that caption alone, without the application title.
            QTRY_COMPARE(XWindowName(MainForm->winId()), MainForm->windowTitle());
            // No language folder beside the test: built-in texts, no entries.
            for (QAction* action : MainForm->Act_Language)
                QVERIFY(!action->isVisible());
        }
        QVERIFY(!MainForm);
        QVERIFY(!MediaFileManager);
        // The manager wrote the remembered files on its way out.
        QFile settings(AppDataUtility().SettingsFileName());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("default.kmf"));
    }

    void startFailureShowsClassAndMessage()
    {
        const QString defaultDocument = AppDataUtility().AppDataPath() + "media/default.kmf";
        // The test before this one left its remembered files in the settings; Start() should not
        // see them.
        QFile::remove(AppDataUtility().SettingsFileName());
        // A default document far too large to be a project cannot be opened.
        {
            QFile huge(defaultDocument);
            // QFile makes no folders, so media/ must already exist. The previous test, which runs
            // first by declaration order, found its document there.
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // Sets the length without writing content: 104857600 bytes, above the limit of
            // 33554432 that the expected message names.
            QVERIFY(huge.resize(100 * 1024 * 1024));
        }
        QStringList texts;
        // Has to be armed before Start(), which does not return while a modal box waits for its
        // answer.
        AnswerEveryMessage(&texts);
        {
            TComposerAppLoader loader;
            QVERIFY(!loader.Start());
        }
        QVERIFY(!texts.isEmpty());
        // Only the last box is compared, so others may come before it. Its text is the class name,
        // then the message, then the reason on a line of its own.
        QCOMPARE(texts.last(), QString("Exception:\r\nError when open default file.\nlarger than 33554432 bytes"));
        QVERIFY(!MainForm);
        QVERIFY(!MediaFileManager);
        // Left in place, the oversized document would make the next start on this data folder fail
        // too.
        QVERIFY(QFile::remove(defaultDocument));
    }
};

QTEST_MAIN(TestAppLoader)
#include "test_apploader.moc"
