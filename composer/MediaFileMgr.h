#ifndef MEDIAFILEMGR_H
#define MEDIAFILEMGR_H

#include "CustomAppLdr.h"
#include "FileOpenUtil.h"
#include "MediaInfoList.h"
#include "RecentFileUtil.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TMediaFileManager;
class TPackageFolder;
struct TPackageExportParameter;
using TFileNameChangeEvent = std::function<void(TMediaFileManager* sender, const QString& fileName, bool modified)>;
using TManagerNotifyEvent = std::function<void(TMediaFileManager* sender)>;
using TRecentFilesChangeEvent = std::function<void(TMediaFileManager* sender, const QStringList& paths)>;

// The composer's one document controller: it owns the media list, the
// new/open/save/close state machine and the remembered files, and tells the
// main window what to show through its three events. Errors of reading and
// writing the document are shown in the error box here and never leave it;
// only OpenStartupDocument raises.
class TMediaFileManager : public TCustomManager
{
public:
    // settingsFileName: where the remembered files live (normally
    // AppDataUtility().SettingsFileName()); appDataPath: the folder that holds
    // "media/default.kmf", ending with a separator.
    TMediaFileManager(const QString& appDataPath, const QString& settingsFileName);
    // Uses the application-data folder.
    TMediaFileManager();
    // Writes the remembered files.
    ~TMediaFileManager() override;

    void Initialize() override;

    TMediaInfoList* MediaList() const { return FMediaList.get(); }
    TFileOpenUtility* FileUtility() const { return FFileUtility.get(); }
    TRecentFileUtility* RecentFiles() const { return FRecentFiles.get(); }
    QString AppDataPath() const { return FAppDataPath; }

    QString FileName() const { return FFileUtility->FileName(); }
    bool Modified() const { return FFileUtility->Modified(); }

    // Each runs the file utility's operation, then fires OnFileNameChange
    // whatever came of it, and returns the utility's result.
    bool NewFile();
    bool OpenFileWithDialog();
    bool SaveFile();
    bool SaveFileAs();
    bool CloseFile();
    bool OpenRecentFile(int index);
    // A document named from outside the window (the command line, or a
    // second start handing it over): the usual questions for a modified
    // document; a name that is no file leaves the open document as it is.
    bool OpenNamedFile(const QString& fileName);
    // Opens the first remembered file if it exists, else the default
    // document (created empty, with its folder, when missing). Raises
    // Exception("Error when create media path.") or
    // Exception("Error when open default file.") for the start-up to report.
    void OpenStartupDocument();
    // Fires OnRecentFilesChange with a copy of the remembered list.
    void NotifyRecentFiles();
    // Marks the document modified after a change of the list's order or
    // content that its items do not report themselves (moves, undo steps).
    void MarkModified() { ContentChanged(); }

    TFileNameChangeEvent OnFileNameChange;
    TManagerNotifyEvent OnClearList;
    TRecentFilesChangeEvent OnRecentFilesChange;

    // The package writer and the package export (MediaFileMgrPackage.cpp);
    // they work on MediaList() and raise Exception on failure. An export
    // asks before it writes into a folder that holds files, builds the
    // package beside it and puts it in place whole (TPackageFolder), and
    // then says where the package is and how to start it.
    void WritePackageConfig(const TPackageExportParameter& parameter, bool exportForm);
    void ExportPackage(QWidget* owner = nullptr);
    static void CopyFolderTree(const QString& source, const QString& target);

private:
    bool ConfirmPackageFolder(const TPackageFolder& target, const QStringList& packagePaths) const;
    void CheckFreeSpace(const TPackageFolder& target, qint64 needed) const;
    void ShowPackageExported(const TPackageFolder& target, int platform) const;

    void BindHandlers();
    void NotifyFileName();
    void ClearContent(bool& ok);
    void ReadContent(const QString& fileName, bool& ok);
    void WriteContent(const QString& fileName, bool& ok);
    void ContentChanged();

    QString FAppDataPath;
    // Why the last reading or writing of the document failed.
    QString FLastFailure;
    std::unique_ptr<TMediaInfoList> FMediaList;
    std::unique_ptr<TFileOpenUtility> FFileUtility;
    std::unique_ptr<TRecentFileUtility> FRecentFiles;
};

// The one manager of the running composer, set by the application loader.
extern TMediaFileManager* MediaFileManager;

#endif // MEDIAFILEMGR_H
