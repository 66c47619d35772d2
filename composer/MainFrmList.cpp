// The main window's commands on the item list: adding (from the choosers and
// from drops), the moves, the sorts and the undo steps, and the picture pane.
#include "MainFrm.h"

#include "AddItemsCommand.h"
#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MediaListEditor.h"
#include "MediaListPictures.h"
#include "MediaListView.h"
#include "PicturePreviewPane.h"
#include "ReorderCommand.h"
#include "../common/kelpicturetypes.h"
#include "kelfolderscan.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QStyle>
#include <QUndoStack>

Q_LOGGING_CATEGORY(lcMainFormList, "composer.mainform")

void TMainForm::BuildListActions()
{
    QStyle* s = style();
    Act_Undo = NewAction("Act_Undo", "Control", "&Undo", QIcon(), &TMainForm::DoUndo);
    Act_Undo->setShortcut(QKeySequence::Undo);
    // Both steps start disabled by hand: QUndoStack reports only changes of canUndo and canRedo,
    // so an empty stack would send no signal to grey them out.
    Act_Undo->setEnabled(false);
    connect(FUndoStack, &QUndoStack::canUndoChanged, Act_Undo, &QAction::setEnabled);
    Act_Redo = NewAction("Act_Redo", "Control", "&Redo", QIcon(), &TMainForm::DoRedo);
    // Ctrl+Y as well as the desktop's own key for it.
    Act_Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    Act_Redo->setEnabled(false);
    connect(FUndoStack, &QUndoStack::canRedoChanged, Act_Redo, &QAction::setEnabled);

    Act_MoveUp = NewAction("Act_MoveUp", "Control", "Move &Up", s->standardIcon(QStyle::SP_ArrowUp), nullptr);
    Act_MoveDown = NewAction("Act_MoveDown", "Control", "Move Do&wn", s->standardIcon(QStyle::SP_ArrowDown), nullptr);
    Act_MoveToTop = NewAction("Act_MoveToTop", "Control", "Move to &Top", QIcon(), nullptr);
    Act_MoveToBottom = NewAction("Act_MoveToBottom", "Control", "Move to &Bottom", QIcon(), nullptr);
    // The four moves share one handler that needs an argument, so NewAction gets no method for
    // them and they are connected from this table instead.
    const struct
    {
        QAction* action;
        QKeySequence key;
        TItemOrder::TMove move;
    } moves[] = {{Act_MoveUp, QKeySequence(Qt::CTRL | Qt::Key_Up), TItemOrder::mvUp},
                 {Act_MoveDown, QKeySequence(Qt::CTRL | Qt::Key_Down), TItemOrder::mvDown},
                 {Act_MoveToTop, QKeySequence(Qt::CTRL | Qt::Key_Home), TItemOrder::mvTop},
                 {Act_MoveToBottom, QKeySequence(Qt::CTRL | Qt::Key_End), TItemOrder::mvBottom}};
    for (const auto& move : moves) {
        move.action->setShortcut(move.key);
        // Copied out of the table because the lambda runs long after moves[] has gone; a captured
        // reference to it would dangle.
        const TItemOrder::TMove kind = move.move;
        connect(move.action, &QAction::triggered, this,
                [this, kind]() { RunGuarded([this, kind]() { MoveSelected(kind); }); });
    }

    Act_SortNameAsc = NewAction("Act_SortNameAsc", "Control", "By File Name, Ascending", QIcon(), nullptr);
    Act_SortNameDesc = NewAction("Act_SortNameDesc", "Control", "By File Name, Descending", QIcon(), nullptr);
    Act_SortDateAsc = NewAction("Act_SortDateAsc", "Control", "By Date Taken, Ascending", QIcon(), nullptr);
    Act_SortDateDesc = NewAction("Act_SortDateDesc", "Control", "By Date Taken, Descending", QIcon(), nullptr);
    Act_SortCaptionAsc = NewAction("Act_SortCaptionAsc", "Control", "By Caption, Ascending", QIcon(), nullptr);
    Act_SortCaptionDesc = NewAction("Act_SortCaptionDesc", "Control", "By Caption, Descending", QIcon(), nullptr);
    // The same pattern as the moves: six actions, each a key with a direction, all ending in
    // SortItems.
    const struct
    {
        QAction* action;
        TItemSort::TKey key;
        bool descending;
    } sorts[] = {{Act_SortNameAsc, TItemSort::skFileName, false},   {Act_SortNameDesc, TItemSort::skFileName, true},
                 {Act_SortDateAsc, TItemSort::skDateTaken, false},  {Act_SortDateDesc, TItemSort::skDateTaken, true},
                 {Act_SortCaptionAsc, TItemSort::skCaption, false}, {Act_SortCaptionDesc, TItemSort::skCaption, true}};
    for (const auto& sort : sorts) {
        const TItemSort::TKey key = sort.key;
        const bool descending = sort.descending;
        connect(sort.action, &QAction::triggered, this,
                [this, key, descending]() { RunGuarded([this, key, descending]() { SortItems(key, descending); }); });
    }

    Act_ShowPicture = NewAction("Act_ShowPicture", "Control", "Picture Pa&ne", QIcon(), nullptr);
    Act_ShowPicture->setCheckable(true);
    Act_ShowPicture->setChecked(true);
}

void TMainForm::BuildListMenus()
{
    mnuControl->addAction(Act_Undo);
    mnuControl->addAction(Act_Redo);
    mnuControl->addSeparator()->setProperty("Tag", 0);
    mnuControl->addAction(Act_MoveUp);
    mnuControl->addAction(Act_MoveDown);
    mnuControl->addAction(Act_MoveToTop);
    mnuControl->addAction(Act_MoveToBottom);
    mnuSort = NewMenu(mnuControl, "mnuSort", "&Sort", 5);
    for (QAction* action :
         {Act_SortNameAsc, Act_SortNameDesc, Act_SortDateAsc, Act_SortDateDesc, Act_SortCaptionAsc, Act_SortCaptionDesc})
        mnuSort->addAction(action);
    mnuControl->addAction(Act_ShowPicture);
}

void TMainForm::AddMediaFiles(const QStringList& paths, int row)
{
    // Without this an empty drop or a chooser without files would push an undo step that adds
    // nothing.
    if (paths.isEmpty())
        return;
    std::vector<std::unique_ptr<TMediaInfo>> items;
    items.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        auto item = std::make_unique<TMediaInfo>();
        // The caption set here is also the text handed to AskTitle. ApplyTitle replaces a caption
        // only while it still equals the fallback it is given, so the two must stay the same
        // string.
        const QString caption = FileNameCaption(path);
        item->SetCaption(caption);
        item->SetFileName(path);
        // The title is read with the thumbnail, off this thread; the row
        // shows the file name until then.
        if (kelPictureTypes::IsPictureName(QFileInfo(path).fileName()))
            FPictures->AskTitle(item.get(), caption);
        // The move changes the owner but not the address, so the raw pointer given to AskTitle
        // still names this item afterwards.
        items.push_back(std::move(item));
    }
    const int count = FManager->MediaList()->Count();
    // A row outside the list means "at the end". With 5 items, row 0 stays 0 and row 5 is the end
    // anyway, while -1 and 7 both become 5.
    const int at = row < 0 || row > count ? count : row;
    // QUndoStack takes ownership of the command and runs its redo at once, so this push is what
    // adds the rows. All files travel in one command, so a single undo takes the whole batch out
    // again.
    FUndoStack->push(new TAddItemsCommand(FEditor.get(), at, std::move(items), Act_AddFiles->text()));
}

TFolderFiles FolderFiles(const QString& folder)
{
    kelFolderScan scan(kelFolderScan::NaturalOrder);
    TFolderFiles found;
    for (const QString& file : scan.Files(folder))
        found.Files << QDir::toNativeSeparators(file);
    // The tallies are read after Files has walked the tree, since they describe that walk.
    found.Skipped = scan.Skipped();
    found.Folders = scan.Folders();
    for (const QString& unreadable : scan.Unreadable())
        found.Unreadable << QDir::toNativeSeparators(unreadable);
    return found;
}

// Flattens a drop of files and folders into one list in the order of the drop, a folder's files
// standing where the folder stood. The tallies of several folders are summed, so the user gets one
// report for the whole drop.
void TMainForm::AddDroppedPaths(const QStringList& paths, int row)
{
    TFolderFiles dropped;
    bool anyFolder = false;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            anyFolder = true;
            const TFolderFiles found = FolderFiles(info.absoluteFilePath());
            dropped.Files += found.Files;
            dropped.Skipped += found.Skipped;
            dropped.Folders += found.Folders;
            dropped.Unreadable += found.Unreadable;
        } else if (info.isFile() &&
                   (kelPictureTypes::IsPictureName(info.fileName()) || kelPictureTypes::IsVideoName(info.fileName()))) {
            dropped.Files << QDir::toNativeSeparators(info.absoluteFilePath());
        } else {
            // Also reached by a path that no longer exists, since then neither isDir nor isFile
            // holds.
            ++dropped.Skipped;
            qCInfo(lcMainFormList).noquote() << "Not added (no picture or film the player shows):" << path;
        }
    }
    // One call for everything dropped: the files stay together at row and make one undo step.
    // Calls per folder would need a new row each time and leave several steps.
    AddMediaFiles(dropped.Files, row);
    // Dropped files alone need no word: the rows are what the user dropped.
    if (anyFolder || dropped.Skipped > 0)
        ReportFolderFiles(dropped);
}

// What a folder gave, in the information strip and the log: a folder tree
// leaves files out by rule, and the user must see that it did.
void TMainForm::ReportFolderFiles(const TFolderFiles& found)
{
    // Numbers become strings first because the arg overload that fills several places in one pass
    // takes strings. With 12 files, 3 skipped and 2 folders the text reads "12 added, 3 skipped
    // (neither picture nor film); folders searched: 2."
    const QString added = QString::number(found.Files.size());
    const QString skipped = QString::number(found.Skipped);
    const QString folders = QString::number(found.Folders);
    const QString builtIn = QStringLiteral("%1 added, %2 skipped (neither picture nor film); folders searched: %3.");
    QString text = FTranslator.Text(QStringLiteral("FolderAdded"), builtIn).arg(added, skipped, folders);
    // The log gets the built-in wording whatever the language of the window; only the strip shows
    // the translation.
    qCInfo(lcMainFormList).noquote() << builtIn.arg(added, skipped, folders);
    if (!found.Unreadable.isEmpty()) {
        // The strip has room for the count only; the folders themselves are named in the log, one
        // line each.
        const QString count = QString::number(found.Unreadable.size());
        const QString unreadable = QStringLiteral("Folders that could not be read: %1.");
        text += QLatin1Char(' ') + FTranslator.Text(QStringLiteral("FolderUnreadable"), unreadable).arg(count);
        for (const QString& folder : found.Unreadable)
            qCWarning(lcMainFormList).noquote() << "Cannot list the folder" << folder;
    }
    pnlInfo->setText(text);
}

// Takes a title that was read in the background. Membership in the list is tested first, and the
// || stops there, so a pointer that has left the list is not followed by the tests after it.
void TMainForm::ApplyTitle(TMediaInfo* item, const QString& fallback, const QString& fileName, const QString& title)
{
    // The item may have left the list, or the user may have written a caption
    // meanwhile: the title is only where the caption would have started.
    if (FManager->MediaList()->IndexOf(item) < 0 || item->FileName() != fileName || item->Caption() != fallback)
        return;
    FEditor->SetCaption(item, title);
    // Titles come in hundreds: the pane follows only its own picture's.
    if (pnlPreview->FileName() == fileName)
        ShowSelectedPicture();
}

void TMainForm::ShowSelectedPicture()
{
    if (!pnlPreview)
        return;
    const QList<int> rows = lsv1->SelectedRows();
    const QModelIndex current = lsv1->currentIndex();
    // The current row counts only while it is selected; otherwise the first selected row is shown.
    // With rows 2, 4 and 7 selected, current row 4 shows 4, current row 5 shows 2, and an empty
    // selection gives -1, which clears the pane.
    const int row = current.isValid() && rows.contains(current.row()) ? current.row()
                    : rows.isEmpty()                                   ? -1
                                                                       : rows.first();
    const TMediaInfo* item = row >= 0 ? RowItem(row) : nullptr;
    if (!item) {
        pnlPreview->Clear();
        return;
    }
    pnlPreview->ShowPicture(item->FileName(), item->Caption());
}

// Lets go of what refers to the list's items: the reorder commands are given raw item pointers,
// and so is FPictures through AskTitle. It must therefore run before the items are destroyed. Each
// part is tested for null, so a missing one does no harm.
void TMainForm::ResetUndo()
{
    if (FUndoStack)
        FUndoStack->clear();
    if (FPictures)
        FPictures->Forget();
    if (pnlPreview)
        pnlPreview->Clear();
}

// Turns a permutation into one undo step. order[i] is the old index of the item that goes to place
// i: with A, B, C and the order {1, 0, 2} the list becomes B, A, C. Each index must lie inside the
// list, as before is read without a check.
void TMainForm::Reorder(const std::vector<int>& order, const QList<TMediaInfo*>& moved, const QString& text)
{
    // An order that changes nothing must not reach the stack: a push would add an empty step and
    // also drop the steps waiting to be redone.
    if (TItemOrder::IsIdentity(order))
        return;
    const TMediaInfoList* list = FManager->MediaList();
    std::vector<TMediaInfo*> before = list->Order();
    std::vector<TMediaInfo*> after;
    after.reserve(order.size());
    for (int index : order)
        after.push_back(before[size_t(index)]);
    // before may be moved away only now, because after was filled from it.
    FUndoStack->push(new TReorderCommand(FEditor.get(), std::move(before), std::move(after), moved, text));
}

void TMainForm::MoveSelected(TItemOrder::TMove move)
{
    const QList<int> rows = lsv1->SelectedRows();
    if (rows.isEmpty())
        return;
    QList<TMediaInfo*> moved;
    for (int row : rows)
        moved << RowItem(row);
    // Indexed by the value of move, so the entries must stand in the order of TMove's enumerators;
    // otherwise the undo step carries the name of another move.
    const QAction* actions[] = {Act_MoveUp, Act_MoveDown, Act_MoveToTop, Act_MoveToBottom};
    Reorder(TItemOrder::Moved(lsv1->rowCount(), rows, move), moved, actions[move]->text());
}

// Moves dragged rows in front of target. Reorder may return without pushing anything, so the
// selection is set here rather than left to the command.
void TMainForm::MoveRowsBefore(const QList<int>& rows, int target)
{
    QList<TMediaInfo*> moved;
    for (int row : rows)
        if (TMediaInfo* item = RowItem(row))
            moved << item;
    if (moved.isEmpty())
        return;
    Reorder(TItemOrder::MovedBefore(lsv1->rowCount(), rows, target), moved, Act_MoveUp->text());
    // A drag that ends where it began leaves the rows as the user picked them.
    FEditor->SelectItems(moved);
}

// Sorts the whole list, not just the selection; the selected items are only passed along with the
// command. All six sorts share the title of mnuSort as their undo text, so the menu must have been
// built.
void TMainForm::SortItems(TItemSort::TKey key, bool descending)
{
    QList<TMediaInfo*> selected;
    for (int row : lsv1->SelectedRows())
        selected << RowItem(row);
    Reorder(TItemSort::Sorted(*FManager->MediaList(), key, descending), selected, mnuSort->title());
}

void TMainForm::DoUndo()
{
    // An open caption editor would write its text over the row afterwards.
    lsv1->setFocus();
    FUndoStack->undo();
}

void TMainForm::DoRedo()
{
    // Taken before the redo for the same reason as in DoUndo.
    lsv1->setFocus();
    FUndoStack->redo();
}
