/*
 * Runs the open document's life: the public operations call the file utility, which calls back
 * into ClearContent, ReadContent or WriteContent to do the work on the media list. BindHandlers
 * makes these connections, and each callback answers through its ok flag, with Guarded turning
 * exceptions into an error box and a false ok. Changes of the list mark the document modified
 * through ContentChanged, and the window hears of the name and that mark through NotifyFileName.
 * The remembered files are loaded by OpenStartupDocument, extended by each successful read or
 * write, and saved by the destructor.
 */
#include "MediaFileMgr.h"

#include "AppDataUtil.h"
#include "ComposerError.h"
#include "ComposerPlatform.h"
#include "DialogService.h"
#include "FileWriteUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <exception>

Q_LOGGING_CATEGORY(lcMediaFileManager, "composer.manager")

TMediaFileManager* MediaFileManager = nullptr;

namespace {

// Loading and saving must use the same key, or the list written at the end is not found at the
// next start.
const QString RecentKey = QStringLiteral("default");

// Runs one step of reading, writing or emptying the document. Its errors
// end here: the user sees them in the error box and the step reports failure
// (why in reason: the system's answer where there is one).
template <typename Step> void Guarded(bool& ok, QString& reason, Step step)
{
    // Set to false first and to true only after step has returned, so each exception caught below
    // leaves the step reported as failed.
    ok = false;
    reason.clear();
    QString message;
    try {
        step();
        ok = true;
        return;
    } catch (const Exception& error) {
        // The box shows the full message, while reason keeps the bare cause, so that
        // OpenStartupDocument can put it behind its own words without repeating the whole
        // sentence.
        message = error.Message();
        reason = error.Reason().isEmpty() ? error.Message() : error.Reason();
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
        reason = message;
    }
    qCWarning(lcMediaFileManager) << message;
    Dialogs().ShowMessage(message, mkError);
}

} // namespace

TMediaFileManager::TMediaFileManager(const QString& appDataPath, const QString& settingsFileName)
    : TCustomManager(QStringLiteral("TMediaFileManager")),
      FAppDataPath(appDataPath),
      FMediaList(std::make_unique<TMediaInfoList>()),
      FFileUtility(std::make_unique<TFileOpenUtility>()),
      FRecentFiles(std::make_unique<TRecentFileUtility>(settingsFileName))
{
    // File names are appended directly, as in FAppDataPath + "media/", so the separator must be
    // there. An empty path stays empty: a lone slash would turn it into the root folder.
    if (!FAppDataPath.isEmpty() && !FAppDataPath.endsWith(QLatin1Char('/')))
        FAppDataPath += QLatin1Char('/');
    // Read once: a later language switch keeps the names of this session.
    FFileUtility->Filter = Translator.Text(QStringLiteral("FileTypes"),
                                          QStringLiteral("Kelvora Media File (*.kmf)|*.kmf|All Files (*.*)|*.*||"));
    FFileUtility->DefaultExt = QStringLiteral("kmf");
    FFileUtility->NewFileName = Translator.Text(QStringLiteral("NewMedia"), QStringLiteral("New Media"));
    BindHandlers();
}

TMediaFileManager::TMediaFileManager()
    : TMediaFileManager(AppDataUtility().AppDataPath(), AppDataUtility().SettingsFileName())
{
}

TMediaFileManager::~TMediaFileManager()
{
    // The settings file keeps its old content when this fails (a full disk,
    // no permission); the user hears of it, since the program ends now.
    try {
        // A destructor is noexcept by default, so an Exception that left it would end the program
        // through std::terminate.
        FRecentFiles->SaveToIni(RecentKey);
    } catch (const Exception& error) {
        qCWarning(lcMediaFileManager).noquote() << "The remembered files are not saved:" << error.Message();
        Dialogs().ShowMessage(error.Message(), mkError);
    }
}

void TMediaFileManager::Initialize()
{
    ReportStatus(QStringLiteral("Loading media file manager..."), 100);
}

bool TMediaFileManager::NewFile()
{
    const bool result = FFileUtility->NewFile();
    NotifyFileName();
    return result;
}

bool TMediaFileManager::OpenFileWithDialog()
{
    const bool result = FFileUtility->OpenFileWithDialog(true);
    NotifyFileName();
    return result;
}

bool TMediaFileManager::SaveFile()
{
    const bool result = FFileUtility->SaveFile();
    NotifyFileName();
    return result;
}

bool TMediaFileManager::SaveFileAs()
{
    const bool result = FFileUtility->SaveFileAs();
    NotifyFileName();
    return result;
}

bool TMediaFileManager::CloseFile()
{
    const bool result = FFileUtility->CloseFile(false);
    NotifyFileName();
    return result;
}

bool TMediaFileManager::OpenRecentFile(int index)
{
    bool result = false;
    // An index outside the list opens nothing and returns false: with 3 remembered files, 0 to 2
    // are tried while -1 and 3 are not.
    if (index >= 0 && index < FRecentFiles->Count())
        result = FFileUtility->OpenFile(FRecentFiles->Items(index), true);
    NotifyFileName();
    return result;
}

bool TMediaFileManager::OpenNamedFile(const QString& fileName)
{
    bool result = false;
    // A folder fails this test too and gets the same "no such file" text. The file utility is not
    // called at all then, so the open document is not touched.
    if (!QFileInfo(fileName).isFile()) {
        const QString message =
            QStringLiteral("Error when read file \"%1\" (%2).").arg(ShownPath(fileName), qt_error_string(ENOENT));
        qCWarning(lcMediaFileManager).noquote() << message;
        Dialogs().ShowMessage(message, mkError);
    } else {
        // The open document is read again when it has no changes to lose;
        // with changes the usual questions come first.
        result = FFileUtility->OpenFile(fileName, FFileUtility->Modified());
    }
    NotifyFileName();
    return result;
}

// Tries the first remembered file, then the default document. A remembered file that exists but
// cannot be opened also falls through to the default one, so one damaged document does not stop
// the start.
void TMediaFileManager::OpenStartupDocument()
{
    FRecentFiles->LoadFromIni(RecentKey);
    if (FRecentFiles->Count() > 0) {
        const QString last = FRecentFiles->Items(0);
        if (QFileInfo(last).isFile()) {
            bool opened = false;
            try {
                opened = FFileUtility->OpenFile(last, true);
            } catch (const std::exception& error) {
                qCWarning(lcMediaFileManager) << "Opening the last document failed:" << error.what();
            }
            if (opened) {
                NotifyFileName();
                return;
            }
        } else {
            qCInfo(lcMediaFileManager) << "The last document" << last << "is gone; opening the default one";
        }
    }

    const QString mediaPath = FAppDataPath + QStringLiteral("media/");
    QString reason;
    if (!QFileInfo(mediaPath).isDir() && !MakeFolder(mediaPath, &reason)) {
        qCCritical(lcMediaFileManager).noquote() << "Cannot create" << mediaPath << ":" << reason;
        throw Exception(WithReason(QStringLiteral("Error when create media path."), reason));
    }
    const QString defaultFile = mediaPath + QStringLiteral("default.kmf");
    if (!QFileInfo(defaultFile).isFile())
        TMediaInfoList::CreateEmptyFile(defaultFile);
    bool opened = false;
    // The attempt on the last document may have left its reason here. If opening the default file
    // fails before ReadContent runs, the exception below would otherwise give the other file's
    // reason.
    FLastFailure.clear();
    try {
        opened = FFileUtility->OpenFile(defaultFile, true);
    } catch (const std::exception& error) {
        qCWarning(lcMediaFileManager) << "Opening the default document failed:" << error.what();
    }
    if (!opened) {
        qCCritical(lcMediaFileManager).noquote() << "Cannot open" << defaultFile << ":" << FLastFailure;
        throw Exception(WithReason(QStringLiteral("Error when open default file."), FLastFailure));
    }
    NotifyFileName();
}

void TMediaFileManager::NotifyRecentFiles()
{
    if (OnRecentFilesChange) {
        // The handler gets a copy, so the list may change while the handler is still working
        // through it.
        const QStringList copy = FRecentFiles->List();
        OnRecentFilesChange(this, copy);
    }
}

// The handlers capture this without owning it. They are stored in objects this manager owns, so
// the members must exist before this runs, which is why the constructor calls it last.
void TMediaFileManager::BindHandlers()
{
    FFileUtility->OnNewFile = [this](TFileOpenUtility*, bool& ok) { ClearContent(ok); };
    FFileUtility->OnCloseFile = [this](TFileOpenUtility*, bool& ok) { ClearContent(ok); };
    FFileUtility->OnOpenFile = [this](TFileOpenUtility*, const QString& name, bool& ok) { ReadContent(name, ok); };
    FFileUtility->OnSaveFile = [this](TFileOpenUtility*, const QString& name, bool& ok) { WriteContent(name, ok); };
    FMediaList->OnChange = [this](TMediaInfoList*) { ContentChanged(); };
    FRecentFiles->OnChange = [this](TRecentFileUtility*) { NotifyRecentFiles(); };
}

void TMediaFileManager::NotifyFileName()
{
    // Calling an empty std::function throws, so an event without a handler is passed over.
    if (OnFileNameChange)
        OnFileNameChange(this, FFileUtility->FileName(), FFileUtility->Modified());
}

void TMediaFileManager::ClearContent(bool& ok)
{
    QString reason; // an open that failed keeps its reason through the emptying that follows
    Guarded(ok, reason, [this] {
        // Fired while the items still exist, so that a listener can drop its pointers to them
        // before Clear takes them away.
        if (OnClearList)
            OnClearList(this);
        FMediaList->Clear();
    });
}

void TMediaFileManager::ReadContent(const QString& fileName, bool& ok)
{
    // Add comes after the load: an exception from LoadFromFile skips it, and a file that could not
    // be read is not remembered by this attempt.
    Guarded(ok, FLastFailure, [this, &fileName] {
        FMediaList->LoadFromFile(fileName);
        FRecentFiles->Add(fileName);
    });
}

void TMediaFileManager::WriteContent(const QString& fileName, bool& ok)
{
    // As in ReadContent, a name is remembered only once the file has been written, which also
    // covers the new name of a "save as".
    Guarded(ok, FLastFailure, [this, &fileName] {
        FMediaList->SaveToFile(fileName);
        FRecentFiles->Add(fileName);
    });
}

// Only the first change since the document was last unmodified is reported. After 200 edits in a
// row the window has been told once; the other 199 end at the test.
void TMediaFileManager::ContentChanged()
{
    if (FFileUtility->Modified())
        return;
    FFileUtility->SetModified(true);
    NotifyFileName();
}
