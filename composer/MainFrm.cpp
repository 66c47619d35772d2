/*
 * Builds the composer's main window and turns its menus, buttons, list edits and drops into work
 * on the document. User commands go through RunGuarded to FManager, which holds the document, or
 * as steps onto FUndoStack, which work through FEditor. FManager reports back through the
 * callbacks set in BindManager. The list's rows carry plain pointers to the manager's items, so
 * rows and undo steps must go before the items do. FFilling tells rows written by the program from
 * edits by the user. A language change runs through AfterLanguageChange, which renews the texts
 * the window puts together itself.
 */
#include "MainFrm.h"

#include "ComposerPlatform.h"
#include "ChooserFolders.h"
#include "CustomAppLdr.h"
#include "DialogService.h"
#include "InstanceGuard.h"
#include "MediaFileMgr.h"
#include "MediaFileMgrPackage.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MediaListEditor.h"
#include "MediaListPictures.h"
#include "MediaListView.h"
#include "PicturePreviewPane.h"
#include "ProgressFrm.h"
#include "SpeedButton.h"
#include "TLMController.h"
#include "TLMIniFilter.h"
#include "CaptionCommand.h"
#include "RemoveItemsCommand.h"
#include "../common/kelpicturetypes.h"
#include "../common/kelpicturetitle.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QUndoStack>
#include <QHBoxLayout>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMainForm, "composer.mainform")

namespace {

const char* const KVersion = "0.03";
const int KShortPathLength = 40;
// The property that carries a menu's number; NewMenu writes it and TranslateMenu reads it to find
// the text.
const char* const KTag = "Tag";
// Undo steps kept; the oldest go beyond that.
const int KUndoSteps = 200;
// Room around a row's picture.
const int KRowMargin = 6;

// Every type the player shows, from the list the player's folder scan reads.
QString PictureFilter()
{
    // The dialog's form is a label and its patterns with a bar between them, so the patterns stand
    // in it twice: once to be read, once to filter by.
    const QString patterns = kelPictureTypes::Patterns();
    return QStringLiteral("All (") + patterns + QStringLiteral(")|") + patterns;
}

// A caption without its access-key mark: "&&" is a plain "&".
QString ButtonText(const QString& caption)
{
    // "&Add Files..." becomes "Add Files...", and "A && B" becomes "A & B". A single "&" at the
    // very end marks no letter and is dropped.
    QString text;
    text.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 >= caption.size())
                continue;
            ++i;
        }
        text += caption.at(i);
    }
    return text;
}

// Menu captions show "&" as an access key; a path shows it as it is.
QString MenuText(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

// Keeps the leading folders and the file name and puts "..." for the folders between. The limit of
// 40 says when to stop adding folders, not how long the result may be: the folder that crosses it
// is still kept. "/home/user/pictures/holiday/summer/beach/project.kel" has 52 characters; with
// "summer/" the text and the name reach 46, so the loop ends and
// "/home/user/pictures/holiday/summer/.../project.kel" comes back.
QString ShortenPath(const QString& path)
{
    if (path.size() <= KShortPathLength)
        return path;
    // Windows paths split at the backslash; paths of this system at the slash,
    // keeping their root so that the shortened form still reads as a path.
    const QChar separator = path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    const QStringList parts = path.split(separator, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return path; // nothing but separators: there is nothing to shorten
    if (parts.size() == 1)
        return parts.first();
    const QString& last = parts.last();
    // The split drops empty parts and with them the leading slash, so the root is put back here.
    QString text = separator == QLatin1Char('/') && path.startsWith(separator) ? QString(separator) : QString();
    int appended = 0;
    for (int i = 0; i < parts.size() - 1; ++i) {
        text += parts[i] + separator;
        appended = i + 1;
        if (text.size() + last.size() > KShortPathLength)
            break;
    }
    // The dots stand only where a folder was really left out. When the loop got through them all,
    // the path comes back whole.
    if (appended < parts.size() - 1)
        text += QStringLiteral("...") + separator;
    return text + last;
}

// The order of the steps matters. The undo stack comes first because BuildList connects to it, the
// actions come before the layout whose buttons show them, and BindManager comes after both because
// it fills the recent files menu at once. Without a manager given, the program's global one is
// used.
TMainForm::TMainForm(TMediaFileManager* manager, QWidget* parent)
    : QMainWindow(parent), FManager(manager ? manager : MediaFileManager)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Kelvora"));
    const TComposerPlatform& platform = TComposerPlatform::Current();
    if (platform.WindowFontName)
        setFont(QFont(QString::fromLatin1(platform.WindowFontName), platform.WindowFontSize));
    FUndoStack = new QUndoStack(this);
    // Set right after creation, since Qt accepts a limit only while the stack is empty.
    FUndoStack->setUndoLimit(KUndoSteps);
    BuildMenus();
    BuildLayout();
    resize(680, 395);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Follows the default size and place, so that these do not overwrite what the session brings
    // back.
    RestoreSession();

    AddAboutToSystemMenu(this);

    BindManager();
    TInstanceGuard::AnswerActivation(
        this, SingleInstanceChannel, [this]() { BringToFront(); },
        [this](const QString& fileName) { RunGuarded([this, fileName]() { OpenDocument(fileName); }); });

    tlmController1 = new TtlmController(this);
    // Connected before FormCreated, so that a language change announced from within that call
    // already reaches the window.
    connect(tlmController1, &TtlmController::OnAfterLanguageChange, this, [this]() { AfterLanguageChange(); });
    tlmController1->FormCreated();
    UpdateItemCount();
}

TMainForm::~TMainForm()
{
    // The reader thread ends first, and the undo steps go before the editor
    // they work through.
    delete FPictures;
    FPictures = nullptr;
    // Both objects are children of the window and would otherwise be deleted only by the base
    // class, after the members, FEditor among them, are gone. Deleting a child by hand takes it
    // off its parent's list, so it is not deleted twice.
    delete FUndoStack;
    FUndoStack = nullptr;
    // The callbacks hold this window's pointer. A manager that outlives the window must not call
    // them any more.
    if (FManager) {
        FManager->OnFileNameChange = nullptr;
        FManager->OnClearList = nullptr;
        FManager->OnRecentFilesChange = nullptr;
    }
}

// Makes an action owned by the window. Its command is a method of the form without arguments and
// runs inside RunGuarded, whether a menu, a button or a shortcut triggers it.
QAction* TMainForm::NewAction(const char* name, const char* category, const char* caption, const QIcon& icon,
                              void (TMainForm::*command)())
{
    auto* action = new QAction(icon, QString::fromLatin1(caption), this);
    action->setObjectName(QLatin1String(name));
    action->setProperty("Category", QString::fromLatin1(category));
    action->setIconVisibleInMenu(true);
    // Without a command the caller connects the action itself.
    if (command)
        connect(action, &QAction::triggered, this,
                [this, command]() { RunGuarded([this, command]() { (this->*command)(); }); });
    return action;
}

// Without a parent the menu goes onto the menu bar, which must exist by then. The tag becomes part
// of the key its caption is translated by: tag 3 is looked up as "Menu_3".
QMenu* TMainForm::NewMenu(QMenu* parent, const char* name, const char* caption, int tag)
{
    auto* menu = parent ? parent->addMenu(QString::fromLatin1(caption))
                        : ActionMainMenuBar1->addMenu(QString::fromLatin1(caption));
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setProperty(KTag, tag);
    return menu;
}

// Makes the actions first, then the menu bar, then the menus that take the actions in the order
// they are shown. The actions are kept in members because the tool buttons, the undo texts and the
// language menu use them again.
void TMainForm::BuildMenus()
{
    QStyle* s = style();
    Act_NewFile =
        NewAction("Act_NewFile", "File", "&New File", s->standardIcon(QStyle::SP_FileIcon), &TMainForm::DoNewFile);
    Act_OpenFile = NewAction("Act_OpenFile", "File", "&Open File...", s->standardIcon(QStyle::SP_DialogOpenButton),
                             &TMainForm::DoOpenFile);
    Act_SaveFile = NewAction("Act_SaveFile", "File", "&Save File...", s->standardIcon(QStyle::SP_DialogSaveButton),
                             &TMainForm::DoSaveFile);
    Act_SaveAs = NewAction("Act_SaveAs", "File", "S&ave As File...", QIcon(), &TMainForm::DoSaveAs);
    // Entry 0 is the greyed "<EMPTY>" shown while there are no recent files. Entries 1 to 5 stand
    // for the paths with index 0 to 4, hence the k - 1 below.
    Act_RecentFile[0] = NewAction("Act_RecentFile0", "File", "<EMPTY>", QIcon(), &TMainForm::DoNothing);
    Act_RecentFile[0]->setEnabled(false);
    for (int k = 1; k <= 5; ++k) {
        auto* action = new QAction(QStringLiteral("<EMPTY>"), this);
        action->setObjectName(QStringLiteral("Act_RecentFile%1").arg(k));
        action->setProperty("Category", QStringLiteral("File"));
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, k]() { RunGuarded([this, k]() { DoRecentFile(k - 1); }); });
        Act_RecentFile[k] = action;
    }
    Act_Exit = NewAction("Act_Exit", "File", "E&xit", QIcon(), &TMainForm::DoExit);
    Act_AddFiles = NewAction("Act_AddFiles", "Control", "&Add Files...",
                             s->standardIcon(QStyle::SP_FileDialogNewFolder), &TMainForm::DoAddFiles);
    Act_AddFolder = NewAction("Act_AddFolder", "Control", "A&dd Folder...", s->standardIcon(QStyle::SP_DirOpenIcon),
                              &TMainForm::DoAddFolder);
    Act_ModifyItem = NewAction("Act_ModifyItem", "Control", "&Modify Item", QIcon(), &TMainForm::DoModifyItem);
    Act_RemoveItems = NewAction("Act_RemoveItems", "Control", "Remove Items", s->standardIcon(QStyle::SP_TrashIcon),
                                &TMainForm::DoRemoveItems);
    Act_Preview =
        NewAction("Act_Preview", "Control", "&Preview", s->standardIcon(QStyle::SP_MediaPlay), &TMainForm::DoPreview);
    Act_ExportPackage = NewAction("Act_ExportPackage", "Control", "&Export Package...",
                                  s->standardIcon(QStyle::SP_DriveHDIcon), &TMainForm::DoExportPackage);
    Act_Help =
        NewAction("Act_Help", "Help", "&Help...", s->standardIcon(QStyle::SP_DialogHelpButton), &TMainForm::DoNothing);
    Act_About = NewAction("Act_About", "Help", "&About...", QIcon(), &TMainForm::DoNothing);
    Act_NewFile->setShortcut(QKeySequence::New);
    Act_OpenFile->setShortcut(QKeySequence::Open);
    Act_SaveFile->setShortcut(QKeySequence::Save);
    Act_SaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Act_RemoveItems->setShortcut(QKeySequence::Delete);
    Act_Preview->setShortcut(QKeySequence(Qt::Key_F5));
    Act_ModifyItem->setShortcut(QKeySequence(Qt::Key_F2));
    BuildListActions();

    LanguageGroup = new QActionGroup(this);
    // Checking one language unchecks the others, so the code that marks the active one need not
    // clear the old mark.
    LanguageGroup->setExclusive(true);
    for (int k = 1; k <= 5; ++k) {
        auto* action = new QAction(QStringLiteral("Language%1").arg(k), this);
        action->setObjectName(QStringLiteral("Act_Language%1").arg(k));
        action->setProperty("Category", QStringLiteral("Control"));
        action->setCheckable(true);
        action->setVisible(false);
        LanguageGroup->addAction(action);
        // Connected to triggered and not to toggled: setChecked, as BuildLanguageMenu calls it,
        // emits no triggered, so marking a language does not switch to it.
        connect(action, &QAction::triggered, this, [this, k]() { RunGuarded([this, k]() { SelectLanguage(k - 1); }); });
        Act_Language[k - 1] = action;
    }

    ActionMainMenuBar1 = new QMenuBar(this);
    ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
    ActionMainMenuBar1->setFont(QFont(QStringLiteral("Tahoma")));
    setMenuBar(ActionMainMenuBar1);

    mnuFile = NewMenu(nullptr, "mnuFile", "&File", 1);
    mnuFile->addAction(Act_NewFile);
    mnuFile->addAction(Act_OpenFile);
    mnuFile->addAction(Act_SaveFile);
    mnuFile->addAction(Act_SaveAs);
    mnuFile->addSeparator()->setProperty(KTag, 0);
    mnuRecentFiles = NewMenu(mnuFile, "mnuRecentFiles", "&Recent Files", 2);
    for (QAction* action : Act_RecentFile)
        mnuRecentFiles->addAction(action);
    mnuFile->addSeparator()->setProperty(KTag, 0);
    mnuFile->addAction(Act_Exit);

    mnuControl = NewMenu(nullptr, "mnuControl", "&Control", 3);
    mnuControl->addAction(Act_AddFiles);
    mnuControl->addAction(Act_AddFolder);
    mnuControl->addAction(Act_ModifyItem);
    mnuControl->addAction(Act_RemoveItems);
    mnuControl->addSeparator()->setProperty(KTag, 0);
    BuildListMenus();
    mnuControl->addSeparator()->setProperty(KTag, 0);
    mnuControl->addAction(Act_Preview);
    mnuControl->addSeparator()->setProperty(KTag, 0);
    mnuControl->addAction(Act_ExportPackage);
    mnuControl->addSeparator()->setProperty(KTag, 0);
    mnuLanguage = NewMenu(mnuControl, "mnuLanguage", "&Language", 0);
    for (QAction* action : Act_Language)
        mnuLanguage->addAction(action);

    mnuHelp = NewMenu(nullptr, "mnuHelp", "&Help", 4);
    mnuHelp->addAction(Act_Help);
    mnuHelp->addSeparator()->setProperty(KTag, 0);
    mnuHelp->addAction(Act_About);
}

QToolButton* TMainForm::NewSpeedButton(const char* name, QAction* action)
{
    // A button shows its action's whole caption, dots included (Qt would
    // drop a trailing "..." from the text a button takes by default), without
    // the access-key mark; it follows every change of the caption, a
    // language switch included.
    const auto showWholeCaption = [action]() {
        const QString text = ButtonText(action->text());
        // The comparison ends a loop: setIconText makes the action emit changed, which calls this
        // again, and the second time the texts are equal.
        if (action->iconText() != text)
            action->setIconText(text);
    };
    showWholeCaption();
    connect(action, &QAction::changed, this, showWholeCaption);

    // At least the classic 111 x 39, wider when the caption needs it.
    auto* button = new TSpeedButton(QSize(111, 39), pnlTool);
    button->setObjectName(QLatin1String(name));
    // The button takes its icon, enabled state and click from the action, so menu entry and button
    // cannot differ.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Stacks the tool panel, the splitter and the status strip from top to bottom. BuildMenus must
// have run, as the buttons are made from its actions.
void TMainForm::BuildLayout()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTool = new QWidget(central);
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    // The button height of 39 and the margins of 2 above and below.
    pnlTool->setFixedHeight(43);
    btn1 = NewSpeedButton("btn1", Act_AddFiles);
    btn2 = NewSpeedButton("btn2", Act_AddFolder);
    btn3 = NewSpeedButton("btn3", Act_RemoveItems);
    btn4 = NewSpeedButton("btn4", Act_Preview);
    SpeedButton1 = NewSpeedButton("SpeedButton1", Act_ExportPackage);
    auto* tools = new QHBoxLayout(pnlTool);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(0);
    for (QToolButton* button : {btn1, btn2, btn3, btn4, SpeedButton1})
        tools->addWidget(button);
    tools->addStretch(1);
    layout->addWidget(pnlTool);

    // Makes splMain, which the next line puts into the layout with all the spare height.
    BuildList(central);
    layout->addWidget(splMain, 1);

    pnlInfo = new QLabel(central);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setMinimumHeight(19);
    pnlInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // What an Add Folder reports can be longer than the window is wide.
    pnlInfo->setWordWrap(true);
    pnlInfo->setText(QStringLiteral("Add pictures, give them captions, then preview or export the package."));
    lblCount = new QLabel(central);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCount->setMinimumHeight(19);
    lblCount->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The count takes just the width its text asks for; the message beside it gets the rest.
    lblCount->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    strip->addWidget(pnlInfo, 1);
    strip->addWidget(lblCount);
    layout->addLayout(strip);

    setCentralWidget(central);
}

// Sets up the list, the preview pane, the thumbnail reader and the editor, and connects them. The
// list must exist before FPictures and FEditor, which are both given it.
void TMainForm::BuildList(QWidget* parent)
{
    splMain = new QSplitter(Qt::Horizontal, parent);
    splMain->setObjectName(QStringLiteral("splMain"));
    splMain->setChildrenCollapsible(false);
    lsv1 = new TMediaListView(0, 2, splMain);
    lsv1->setObjectName(QStringLiteral("lsv1"));
    lsv1->setHorizontalHeaderLabels({QStringLiteral("Caption"), QStringLiteral("FileName")});
    // The caption keeps its width beside the picture.
    lsv1->setIconSize(TMediaListPictures::IconBox());
    lsv1->setColumnWidth(0, 150 + TMediaListPictures::IconBox().width() + KRowMargin);
    lsv1->setColumnWidth(1, 500);
    lsv1->verticalHeader()->hide();
    lsv1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row is as high as the larger of text and picture, plus the margin: a text of 16 and an
    // icon box of 60 pixels would give 66.
    lsv1->verticalHeader()->setDefaultSectionSize(
        qMax(lsv1->fontMetrics().height(), TMediaListPictures::IconBox().height()) + KRowMargin);
    lsv1->setShowGrid(true);
    lsv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lsv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lsv1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::DoubleClicked);
    lsv1->setWordWrap(false);
    // The signal also comes when the program writes a cell; lsv1Edited sorts those out by
    // FFilling.
    connect(lsv1, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* cell) { RunGuarded([this, cell]() { lsv1Edited(cell); }); });
    connect(lsv1, &TMediaListView::OnMoveRows, this, [this](const QList<int>& rows, int target) {
        RunGuarded([this, rows, target]() { MoveRowsBefore(rows, target); });
    });
    connect(lsv1, &TMediaListView::OnDropFiles, this, [this](const QStringList& paths, int target) {
        RunGuarded([this, paths, target]() { AddDroppedPaths(paths, target); });
    });
    connect(lsv1, &QTableWidget::itemSelectionChanged, this, [this]() { ShowSelectedPicture(); });

    pnlPreview = new TPicturePreviewPane(splMain);
    splMain->addWidget(lsv1);
    splMain->addWidget(pnlPreview);
    splMain->setStretchFactor(0, 1);
    splMain->setStretchFactor(1, 0);
    splMain->setSizes({470, 200});
    connect(Act_ShowPicture, &QAction::toggled, pnlPreview, &QWidget::setVisible);

    FPictures = new TMediaListPictures(lsv1, this);
    // Titles arrive some time after the row was added, when the user may have typed a caption
    // already. The fallback goes along so that ApplyTitle has the caption the row started with.
    connect(FPictures, &TMediaListPictures::OnTitleRead, this,
            [this](TMediaInfo* item, const QString& fallback, const QString& fileName, const QString& title) {
                // Captured by reference, so the command has to be finished before this handler
                // returns.
                RunGuarded([&]() { ApplyTitle(item, fallback, fileName, title); });
            });
    // The editor gets FillRow to write rows with, so that a row restored by an undo looks the same
    // as a loaded one.
    FEditor = std::make_unique<TMediaListEditor>(FManager, lsv1,
                                                 [this](int row, TMediaInfo* item) { FillRow(row, item); });
    // The editor writes rows with the list's signals held back: after each
    // step the pane follows the selection it left.
    connect(FUndoStack, &QUndoStack::indexChanged, this, [this]() {
        ShowSelectedPicture();
        UpdateItemCount();
    });
}

// Routes the manager's notices to the window: the title, the emptying of the list and the recent
// files. There is one callback for each, so a second window on the same manager would take them
// over from the first.
void TMainForm::BindManager()
{
    if (!FManager)
        return;
    FManager->OnFileNameChange = [this](TMediaFileManager*, const QString& fileName, bool modified) {
        UpdateTitle(nullptr, fileName, modified);
    };
    FManager->OnClearList = [this](TMediaFileManager*) { ClearItemList(); };
    FManager->OnRecentFilesChange = [this](TMediaFileManager*, const QStringList& paths) {
        UpdateRecentFilesMenu(nullptr, paths);
    };
    // Asked for once here, because the menu has shown only its placeholder so far.
    FManager->NotifyRecentFiles();
}

void TMainForm::BringToFront()
{
    // Raising alone does not bring back a minimized window.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// The one way from the window's signals to commands that can fail; RunCommand gets this window
// along with the command. New actions and list signals should take it as well.
void TMainForm::RunGuarded(const std::function<void()>& command)
{
    RunCommand(this, command);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A long step (the export) works on the list and lets window events run:
    // a close request from the window manager then must not empty the list
    // under it. It becomes the step's Cancel.
    if (TProgressForm* progress = ProgressForm()) {
        qCInfo(lcMainForm) << "Close request during a long step taken as Cancel";
        event->ignore();
        progress->RequestCancel();
        return;
    }
    // An error on the way keeps the window and its unsaved document.
    bool allowed = false;
    // allowed starts as false and is set only when the command runs through, so a failure in
    // CloseFile counts as a refusal. Without a manager there is no document to ask about.
    RunGuarded([&]() { allowed = !FManager || FManager->CloseFile(); });
    if (allowed) {
        // Saved only when the window really closes, not when the user cancels.
        SaveSession();
        event->accept();
    } else {
        event->ignore();
    }
}

// May be null: the menu then has no names and hides all its entries.
void TMainForm::SetLanguageFilter(TtlmIniFilter* filter)
{
    FLanguageFilter = filter;
    BuildLanguageMenu();
}

// Needs a manager. The list is filled again whatever OpenStartupDocument did, so it shows the
// manager's present items in any case.
void TMainForm::LoadStartupDocument()
{
    FManager->OpenStartupDocument();
    RefreshItemList();
}

void TMainForm::OpenDocument(const QString& fileName)
{
    // When the document is not opened, the rows and the undo steps are left alone.
    if (FManager->OpenNamedFile(fileName))
        RefreshItemList();
}

// The item's address is kept as a number in the first cell's user data. The cell does not own the
// item, so the pointer is good only while the manager's list holds it. Null for a row without a
// first cell or outside the list.
TMediaInfo* TMainForm::RowItem(int row) const
{
    const QTableWidgetItem* cell = lsv1->item(row, 0);
    return cell ? reinterpret_cast<TMediaInfo*>(cell->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

void TMainForm::AppendRow(TMediaInfo* item)
{
    const int row = lsv1->rowCount();
    lsv1->insertRow(row);
    FillRow(row, item);
}

// Fills a new row or refreshes an existing one; cells that are there are reused, which keeps their
// selection. Only the caption cell can be edited.
void TMainForm::FillRow(int row, TMediaInfo* item)
{
    // A counter and not a flag, because fillings nest: RefreshItemList raises it to 1, each
    // FillRow within to 2 and back to 1, so the outer filling stays marked until its end.
    ++FFilling;
    QTableWidgetItem* caption = lsv1->item(row, 0);
    if (!caption) {
        caption = new QTableWidgetItem;
        caption->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        lsv1->setItem(row, 0, caption);
    }
    caption->setText(item->Caption());
    caption->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    QTableWidgetItem* fileName = lsv1->item(row, 1);
    if (!fileName) {
        fileName = new QTableWidgetItem;
        fileName->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        lsv1->setItem(row, 1, fileName);
    }
    fileName->setText(ShownPath(item->FileName()));
    // The name as stored: the text shown differs on Windows (backslashes).
    fileName->setData(TMediaListPictures::KFileNameRole, item->FileName());
    FPictures->Decorate(row, item->FileName());
    --FFilling;
}

// The picture's own title when it carries one, else the file name without
// its last extension. A picture whose metadata cannot be read keeps the name
// and is named in the log.
QString TMainForm::FileNameCaption(const QString& path)
{
    // Only the last extension goes: "beach.2.jpg" gives "beach.2". A name without a dot stays
    // whole, and ".jpg" gives an empty caption.
    const QString fileName = QFileInfo(path).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? fileName.left(dot) : fileName;
}

// Reads the picture's metadata on the calling thread. A film has no title to ask for and keeps its
// file name at once.
QString TMainForm::NewItemCaption(const QString& path)
{
    const QString name = FileNameCaption(path);
    if (!kelPictureTypes::IsPictureName(QFileInfo(path).fileName()))
        return name;
    QString problem;
    const QString caption = kelPictureTitle::CaptionOr(path, name, &problem);
    if (!problem.isEmpty())
        qCWarning(lcMainForm).noquote().nospace() << "Cannot read the title of " << path << ": " << problem;
    return caption;
}

// Builds all rows anew from the manager's list, for use after another document was opened. The
// undo steps go first, since they refer to items and rows of the old list.
void TMainForm::RefreshItemList()
{
    ResetUndo();
    lsv1->setUpdatesEnabled(false);
    ++FFilling;
    lsv1->setRowCount(0);
    const TMediaInfoList* list = FManager->MediaList();
    for (int i = 0; i < list->Count(); ++i)
        AppendRow(list->Items(i));
    --FFilling;
    lsv1->setUpdatesEnabled(true);
    // Another document: its files' sizes are read anew.
    FItemCount.Forget();
    UpdateItemCount();
}

// Called by the manager through OnClearList while the items still exist. The rows must go now, as
// RowItem would otherwise hand out pointers to items that are gone.
void TMainForm::ClearItemList()
{
    // The items go next: no undo step may keep them.
    ResetUndo();
    lsv1->setUpdatesEnabled(false);
    ++FFilling;
    lsv1->setRowCount(0);
    --FFilling;
    lsv1->setUpdatesEnabled(true);
    UpdateItemCount();
}

void TMainForm::lsv1Edited(QTableWidgetItem* cell)
{
    // Rows written by FillRow arrive here too and must not become undo steps.
    if (FFilling > 0 || cell->column() != 0)
        return;
    TMediaInfo* item = RowItem(cell->row());
    // Leaving the editor without a change makes no step.
    if (!item || item->Caption() == cell->text())
        return;
    // push carries the step out at once, so the item's caption is changed by the command and not
    // here. The old caption is read from the item, because the cell already shows the new one.
    FUndoStack->push(new TCaptionCommand(FEditor.get(), item, item->Caption(), cell->text(), Act_ModifyItem->text()));
}

// Shows name, version and shortened path, such as "Kelvora - 0.03 - /home/user/show.kel *", where
// the star stands for unsaved changes.
void TMainForm::UpdateTitle(QObject* /*sender*/, const QString& fileName, bool modified)
{
    QString text = ShortenPath(ShownPath(fileName));
    if (modified)
        text += QStringLiteral(" *");
    const QString first = FTranslator.Text(QStringLiteral("self.Caption"), QStringLiteral("Kelvora"));
    setWindowTitle(first + QStringLiteral(" - ") + QLatin1String(KVersion) + QStringLiteral(" - ") + text);
}

// With two paths, entries 1 and 2 show and the placeholder and 3 to 5 are hidden. Paths beyond the
// fifth are not shown.
void TMainForm::UpdateRecentFilesMenu(QObject* /*sender*/, const QStringList& paths)
{
    Act_RecentFile[0]->setVisible(paths.isEmpty());
    for (int k = 1; k <= 5; ++k) {
        const bool visible = paths.size() >= k;
        Act_RecentFile[k]->setVisible(visible);
        // The "&" signs are doubled last, so that the doubling does not count towards the length
        // limit.
        if (visible)
            Act_RecentFile[k]->setText(MenuText(ShortenPath(ShownPath(paths[k - 1]))));
    }
}

// The language in use is marked: the active one, or with none active the
// English file, whose texts the built-in ones are.
void TMainForm::BuildLanguageMenu()
{
    // Relies on names and files being in the same order, since an index found among the files
    // marks an entry among the names.
    const QStringList names = FLanguageFilter ? FLanguageFilter->LanguageNames() : QStringList();
    int active = FLanguageFilter ? FLanguageFilter->ActiveIndex() : -1;
    // The search stops at the first file whose extension stands for English; when there is none,
    // active stays -1 and no entry is checked.
    if (FLanguageFilter && active < 0) {
        const QStringList files = FLanguageFilter->LanguageFiles();
        for (int i = 0; i < files.size() && active < 0; ++i)
            if (TtlmIniFilter::LocaleOfAbbreviation(QFileInfo(files[i]).suffix()).language() == QLocale::English)
                active = i;
    }
    for (int k = 1; k <= 5; ++k) {
        QAction* action = Act_Language[k - 1];
        if (k > names.size()) {
            action->setVisible(false);
            continue;
        }
        action->setVisible(true);
        action->setText(names[k - 1]);
        action->setChecked(active == k - 1);
    }
}

void TMainForm::SelectLanguage(int index)
{
    if (!FLanguageFilter)
        return;
    FLanguageFilter->SwitchLanguage(index);
    const int active = FLanguageFilter->ActiveIndex();
    // The click has already checked its own entry. If the switch left another language active,
    // this moves the mark back to that one. The upper bound keeps to the five entries the menu
    // has.
    if (active >= 0 && active < 5)
        Act_Language[active]->setChecked(true);
}

void TMainForm::TranslateMenu(QMenu* menu)
{
    QAction* own = menu->menuAction();
    // The caption shown now is passed as the fallback, so a menu the language has no text for
    // keeps the one it has.
    own->setText(FTranslator.Text(QStringLiteral("Menu_") + QString::number(own->property(KTag).toInt()), own->text()));
    for (QAction* entry : menu->actions()) {
        if (entry->menu())
            TranslateMenu(entry->menu());
        // Separators have no caption to show; entries with an action keep the
        // caption their action gives them.
    }
}

// Renews the texts the window composes itself: the application title, the menu captions, the
// recent files, the language marks, the count and, last, the window title with the document's
// path.
void TMainForm::AfterLanguageChange()
{
    SetApplicationTitle(FTranslator.Text(QStringLiteral("self.Caption"), QStringLiteral("Kelvora - COMPOSER")));
    for (QMenu* menu : {mnuFile, mnuControl, mnuHelp})
        TranslateMenu(menu);
    // The filled entries are data, not texts of the language: a language file
    // that names them must not leave stale captions behind.
    if (FManager)
        FManager->NotifyRecentFiles();
    BuildLanguageMenu();
    UpdateItemCount();
    if (FManager)
        UpdateTitle(this, FManager->FileName(), FManager->Modified());
}

void TMainForm::DoNewFile()
{
    FManager->NewFile();
}

void TMainForm::DoOpenFile()
{
    if (FManager->OpenFileWithDialog())
        RefreshItemList();
}

void TMainForm::DoSaveFile()
{
    FManager->SaveFile();
}

void TMainForm::DoSaveAs()
{
    FManager->SaveFileAs();
}

// index counts from 0, one less than the number of the menu entry. The list is rebuilt only if the
// file was opened.
void TMainForm::DoRecentFile(int index)
{
    if (FManager->OpenRecentFile(index))
        RefreshItemList();
}

void TMainForm::DoExit()
{
    // Goes through closeEvent, so that leaving by the menu asks about unsaved changes and saves
    // the session like the window's close button.
    close();
}

void TMainForm::DoAddFiles()
{
    QStringList files;
    if (!Dialogs().OpenPictureFiles(PictureFilter(), TChooserFolders::StartFolder(TChooserFolders::fkPictures), files))
        return;
    // Needs at least one file in the list, which a dialog that reports success has to provide. The
    // first one is noted for the next start folder.
    TChooserFolders::NoteChosen(TChooserFolders::fkPictures, files.first());
    AddMediaFiles(files);
}

void TMainForm::DoAddFolder()
{
    // Opens where the last folder was taken from, among its neighbours.
    QString folder = TChooserFolders::StartFolder(TChooserFolders::fkPictures);
    if (!Dialogs().BrowseForFolder(ApplicationTitle(), QString(), folder))
        return;
    folder = QDir::toNativeSeparators(folder);
    TChooserFolders::NoteChosen(TChooserFolders::fkPictures, folder);
    // A root such as "C:\" already ends in a separator and must not get a second one.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    // The folder can be gone or out of reach by now. The list then stays as it is and only the log
    // tells of it.
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcMainForm).noquote() << "Cannot list the folder" << folder;
        return;
    }
    const TFolderFiles found = FolderFiles(folder);
    AddMediaFiles(found.Files);
    ReportFolderFiles(found);
}

void TMainForm::DoModifyItem()
{
    // These are cells, not rows, and come in no promised order, so the topmost row has to be
    // searched for: with rows 7, 3 and 5 selected, row 3 is edited.
    const QList<QTableWidgetItem*> selected = lsv1->selectedItems();
    int first = -1;
    for (const QTableWidgetItem* cell : selected)
        if (first < 0 || cell->row() < first)
            first = cell->row();
    if (first < 0)
        return;
    // NoUpdate moves the current cell but keeps the selection of several rows. The finished edit
    // comes back through lsv1Edited.
    lsv1->setCurrentCell(first, 0, QItemSelectionModel::NoUpdate);
    lsv1->editItem(lsv1->item(first, 0));
}

void TMainForm::DoRemoveItems()
{
    // With nothing selected no step is pushed, so the undo list gets no empty entry. Otherwise
    // push removes the rows at once.
    const QList<int> rows = lsv1->SelectedRows();
    if (!rows.isEmpty())
        FUndoStack->push(new TRemoveItemsCommand(FEditor.get(), rows, Act_RemoveItems->text()));
}

void TMainForm::DoPreview()
{
    PreviewMediaList(*FManager);
}

void TMainForm::DoExportPackage()
{
    // A long step that lets window events run; a close request meanwhile is turned into its Cancel
    // by closeEvent.
    FManager->ExportPackage(this);
}

// For actions that must name a command but change nothing, such as the greyed "<EMPTY>" entry.
void TMainForm::DoNothing() {}
