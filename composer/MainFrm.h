#ifndef MAINFRM_H
#define MAINFRM_H

#include "TLMObject.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "ItemCount.h"
#include "ItemOrder.h"
#include "ItemSort.h"
// Users of the window reach its list's rows as a table's.
#include "MediaListView.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QTableWidgetItem;
class QToolButton;
class QUndoStack;
class TMediaFileManager;
class TMediaInfo;
class TMediaListEditor;
class TMediaListPictures;
class TPicturePreviewPane;
class TtlmController;
class TtlmIniFilter;

// Shortens a path for the title and the recent-files menu to about 40
// characters: the leading folders that fit, "...\", and the file name.
QString ShortenPath(const QString& path);
// What Add Folder takes from a folder tree: its pictures and films, the
// sub-folders' after the folder's own, in natural name order, as paths in
// the system's form; and what it left out.
struct TFolderFiles
{
    QStringList Files;
    int Skipped = 0;        // files that are neither picture nor film
    int Folders = 0;        // folders searched
    QStringList Unreadable; // folders that could not be listed
};
TFolderFiles FolderFiles(const QString& folder);

// The composer's main window: menu bar, tool bar, the item list with its
// pictures, a pane with the selected picture and an information strip. Its
// file commands forward to the document manager; it mirrors the manager's
// file name, list clearing and remembered files. Every change of the list
// (add, remove, caption, order) is an undo step. The list's own commands are
// in MainFrmList.cpp.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // The window works on manager, which must outlive it (the loader destroys
    // the window first); nullptr takes the global MediaFileManager.
    explicit TMainForm(TMediaFileManager* manager = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Called by the loader after creation.
    void SetLanguageFilter(TtlmIniFilter* filter);
    void LoadStartupDocument();
    // Opens a document named from outside the window (command line, or a
    // second start), as the manager's OpenNamedFile does.
    void OpenDocument(const QString& fileName);

    // Adds the files at the end of the list (at row when given), selected;
    // captions start as the file names and titles fill in as they are read.
    void AddMediaFiles(const QStringList& paths, int row = -1);
    // Adds dropped files and folders: a folder's files as Add Folder adds them.
    void AddDroppedPaths(const QStringList& paths, int row);
    static QString NewItemCaption(const QString& path);
    // The caption of a new row until its title is read: the file name
    // without its last extension.
    static QString FileNameCaption(const QString& path);
    void RefreshItemList();
    void ClearItemList();
    void UpdateTitle(QObject* sender, const QString& fileName, bool modified);
    void UpdateRecentFilesMenu(QObject* sender, const QStringList& paths);
    void BuildLanguageMenu();
    void SelectLanguage(int index);
    // The item a row stands for.
    TMediaInfo* RowItem(int row) const;
    // The list's moves, sorts and undo steps (also reached by the menus).
    void MoveSelected(TItemOrder::TMove move);
    void MoveRowsBefore(const QList<int>& rows, int target);
    void SortItems(TItemSort::TKey key, bool descending);
    QUndoStack* UndoStack() const { return FUndoStack; }
    TMediaListPictures* Pictures() const { return FPictures; }

    QMenuBar* ActionMainMenuBar1;
    QWidget* pnlTool;
    QToolButton* btn1;
    QToolButton* btn2;
    QToolButton* btn3;
    QToolButton* btn4;
    QToolButton* SpeedButton1;
    TMediaListView* lsv1;
    QSplitter* splMain;
    TPicturePreviewPane* pnlPreview;
    QLabel* pnlInfo;
    // The list's item count and total size.
    QLabel* lblCount;
    TtlmController* tlmController1;

    QMenu* mnuFile;
    QMenu* mnuRecentFiles;
    QMenu* mnuControl;
    QMenu* mnuSort;
    QMenu* mnuLanguage;
    QMenu* mnuHelp;

    QAction* Act_NewFile;
    QAction* Act_OpenFile;
    QAction* Act_SaveFile;
    QAction* Act_SaveAs;
    QAction* Act_RecentFile[6];
    QAction* Act_Exit;
    QAction* Act_AddFiles;
    QAction* Act_AddFolder;
    QAction* Act_ModifyItem;
    QAction* Act_RemoveItems;
    QAction* Act_Preview;
    QAction* Act_ExportPackage;
    QAction* Act_Help;
    QAction* Act_About;
    QAction* Act_Undo;
    QAction* Act_Redo;
    QAction* Act_MoveUp;
    QAction* Act_MoveDown;
    QAction* Act_MoveToTop;
    QAction* Act_MoveToBottom;
    QAction* Act_SortNameAsc;
    QAction* Act_SortNameDesc;
    QAction* Act_SortDateAsc;
    QAction* Act_SortDateDesc;
    QAction* Act_SortCaptionAsc;
    QAction* Act_SortCaptionDesc;
    QAction* Act_ShowPicture;
    QAction* Act_Language[5]; // Act_Language1 ... Act_Language5
    QActionGroup* LanguageGroup;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* NewAction(const char* name, const char* category, const char* caption, const QIcon& icon,
                       void (TMainForm::*command)());
    QToolButton* NewSpeedButton(const char* name, QAction* action);
    QMenu* NewMenu(QMenu* parent, const char* name, const char* caption, int tag);
    void BuildMenus();
    void BuildListActions();
    void BuildListMenus();
    void BuildLayout();
    void BuildList(QWidget* parent);
    void FillRow(int row, TMediaInfo* item);
    void ApplyTitle(TMediaInfo* item, const QString& fallback, const QString& fileName, const QString& title);
    void ShowSelectedPicture();
    void ReportFolderFiles(const TFolderFiles& found);
    void UpdateItemCount();
    QString SettingsFileName() const;
    void RestoreSession();
    void SaveSession();
    void ResetUndo();
    void Reorder(const std::vector<int>& order, const QList<TMediaInfo*>& moved, const QString& text);
    void BindManager();
    void BringToFront();
    void AppendRow(TMediaInfo* item);
    void lsv1Edited(QTableWidgetItem* cell);
    void AfterLanguageChange();
    void TranslateMenu(QMenu* menu);
    void RunGuarded(const std::function<void()>& command);

    void DoNewFile();
    void DoOpenFile();
    void DoSaveFile();
    void DoSaveAs();
    void DoRecentFile(int index);
    void DoExit();
    void DoAddFiles();
    void DoAddFolder();
    void DoModifyItem();
    void DoRemoveItems();
    void DoPreview();
    void DoExportPackage();
    void DoUndo();
    void DoRedo();
    void DoNothing();

    TMediaFileManager* FManager;
    TtlmObject FTranslator{QStringLiteral("TMainForm")};
    TtlmIniFilter* FLanguageFilter = nullptr;
    int FFilling = 0; // > 0 while the window itself writes cells
    QUndoStack* FUndoStack = nullptr;
    std::unique_ptr<TMediaListEditor> FEditor;
    TMediaListPictures* FPictures = nullptr;
    TItemCount FItemCount;
};

#endif // MAINFRM_H
