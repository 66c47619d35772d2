/*
 * Runs the start-up in a fixed order: the document manager comes first because the main window is
 * built on it, and a document from the command line is opened once the window is shown. A
 * std::exception on the way is logged, shown in the error box and turned into a false result. The
 * destructor also cleans up after a start that stopped halfway.
 */
#include "ComposerAppLdr.h"

#include "DialogService.h"
#include "MainFrm.h"
#include "MediaFileMgr.h"
#include "MessageFrm.h"

#include <QApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcComposerLoader, "composer.loader")

TMainForm* MainForm = nullptr;

TComposerAppLoader::TComposerAppLoader(const QString& document) : FDocument(document) {}

TComposerAppLoader::~TComposerAppLoader()
{
    // The window goes before the base destructor destroys the manager it was given. MainForm is
    // still null if the start failed early, which delete accepts.
    delete MainForm;
    MainForm = nullptr;
}

void TComposerAppLoader::ReportStatus(TCustomManager* /*sender*/, const QString& /*text*/, int /*progress*/) {}

bool TComposerAppLoader::Start()
{
    try {
        SetApplicationTitle(QStringLiteral("Kelvora - COMPOSER"));
        ReportStatus(nullptr, QStringLiteral("Starting..."), 100);
        QThread::msleep(100);
        CreateManager(MediaFileManager);
        ReportStatus(nullptr, QStringLiteral("Loading forms..."), 100);
        MainForm = new TMainForm(MediaFileManager);
        MainForm->SetLanguageFilter(LanguageFilter);
        MainForm->LoadStartupDocument();
        MainForm->show();
        if (!FDocument.isEmpty())
            MainForm->OpenDocument(FDocument);
        return true;
    } catch (const std::exception& error) {
        qCCritical(lcComposerLoader).noquote() << "Start-up failed:" << ErrorClassName(error) << ErrorMessage(error);
        ShowMessageForm(ErrorClassName(error) + QStringLiteral(":\r\n") + ErrorMessage(error), mkError);
        return false;
    }
}
