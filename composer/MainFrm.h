#ifndef MAINFRM_H
#define MAINFRM_H

#include "TLMObject.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class TMediaFileManager;
class TMediaInfo;
class TtlmController;
class TtlmIniFilter;

// Shortens a path for the title and the recent-files menu to about 40
// characters: the leading folders that fit, "...\", and the file name.
QString ShortenPath(const QString& path);

// The composer's main window: menu bar, tool bar, the item list and an
// information strip. Its commands forward to the document manager; it mirrors
// the manager's file name, list clearing and remembered files.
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

    void AddMediaFiles(const QStringList& paths);
    static QString NewItemCaption(const QString& path);
    void RefreshItemList();
    void ClearItemList();
    void UpdateTitle(QObject* sender, const QString& fileName, bool modified);
    void UpdateRecentFilesMenu(QObject* sender, const QStringList& paths);
    void BuildLanguageMenu();
    void SelectLanguage(int index);
    // The item a row stands for.
    TMediaInfo* RowItem(int row) const;

    QMenuBar* ActionMainMenuBar1;
    QWidget* pnlTool;
    QToolButton* btn1;
    QToolButton* btn2;
    QToolButton* btn3;
    QToolButton* btn4;
    QToolButton* SpeedButton1;
    QTableWidget* lsv1;
    QLabel* pnlInfo;
    TtlmController* tlmController1;

    QMenu* mnuFile;
    QMenu* mnuRecentFiles;
    QMenu* mnuControl;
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
    void BuildLayout();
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
    void DoNothing();

    TMediaFileManager* FManager;
    TtlmObject FTranslator{QStringLiteral("TMainForm")};
    TtlmIniFilter* FLanguageFilter = nullptr;
    int FFilling = 0; // > 0 while the window itself writes cells
};

#endif // MAINFRM_H
