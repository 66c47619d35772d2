/*
 * Carries out each change to the items twice, first in the document's list and then on the
 * matching row, with the view's signals blocked while rows change. TakeItems and InsertItems are
 * inverses: what the one hands out, with its indexes, the other puts back and selects. SelectItems
 * looks its rows up in the list, so it comes last, once list and table agree again. None of the
 * changes calls MarkModified; that is left to the caller.
 */
#include "MediaListEditor.h"

#include "MediaFileMgr.h"
#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "MediaListView.h"

#include <QSignalBlocker>

#include <algorithm>

TMediaListEditor::TMediaListEditor(TMediaFileManager* manager, TMediaListView* view, TRowFiller fillRow)
    : FManager(manager), FView(view), FFillRow(std::move(fillRow))
{
}

TMediaInfoList* TMediaListEditor::List() const
{
    return FManager->MediaList();
}

void TMediaListEditor::InsertItems(TTakenItems& items)
{
    QList<TMediaInfo*> inserted;
    {
        // Cells written here are no edits of the user's.
        const QSignalBlocker blocker(FView);
        for (auto& entry : items) {
            // An index past the end appends: with three items, index 7 becomes row 3. List and
            // table get the same clamped row.
            const int row = std::max(0, std::min(entry.first, List()->Count()));
            // Fetched before the move below, which leaves entry.second null.
            TMediaInfo* item = entry.second.get();
            List()->Insert(row, std::move(entry.second));
            FView->insertRow(row);
            FFillRow(row, item);
            inserted << item;
        }
    }
    items.clear();
    SelectItems(inserted);
}

TTakenItems TMediaListEditor::TakeItems(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    TTakenItems taken;
    const QSignalBlocker blocker(FView);
    // From the last, so that the indexes still to come stay valid.
    for (int k = rows.size() - 1; k >= 0; --k) {
        const int row = rows[k];
        if (row < 0 || row >= List()->Count())
            continue;
        taken.emplace_back(row, List()->Take(row));
        FView->removeRow(row);
    }
    // Rows {4, 1, 4} were sorted to {1, 4} and taken as 4, then 1; reversed, they stand in the
    // ascending order InsertItems needs.
    std::reverse(taken.begin(), taken.end());
    return taken;
}

void TMediaListEditor::SetOrder(const std::vector<TMediaInfo*>& order, const QList<TMediaInfo*>& selected)
{
    // Raises on a wrong order before a single row is touched.
    List()->SetOrder(order);
    {
        const QSignalBlocker blocker(FView);
        // Row i is refilled from item i: the cells carry their item, so the
        // rows are rewritten rather than moved.
        for (int row = 0; row < List()->Count(); ++row)
            FFillRow(row, List()->Items(row));
    }
    SelectItems(selected);
}

void TMediaListEditor::SetCaption(TMediaInfo* item, const QString& caption)
{
    // The item is renamed even while it is out of the list; only the row is then skipped.
    item->SetCaption(caption);
    const int row = RowOf(item);
    if (row < 0)
        return;
    const QSignalBlocker blocker(FView);
    FFillRow(row, item);
}

void TMediaListEditor::SelectItems(const QList<TMediaInfo*>& items)
{
    FView->clearSelection();
    QItemSelection selection;
    int first = -1;
    for (const TMediaInfo* item : items) {
        const int row = RowOf(item);
        if (row < 0)
            continue;
        selection.select(FView->model()->index(row, 0), FView->model()->index(row, FView->columnCount() - 1));
        if (first < 0 || row < first)
            first = row;
    }
    if (first < 0)
        return;
    // NoUpdate moves the current cell without selecting it; the selection is added in the next
    // step.
    FView->selectionModel()->setCurrentIndex(FView->model()->index(first, 0), QItemSelectionModel::NoUpdate);
    FView->selectionModel()->select(selection, QItemSelectionModel::Select);
    FView->scrollTo(FView->model()->index(first, 0));
}

void TMediaListEditor::MarkModified()
{
    FManager->MarkModified();
}

int TMediaListEditor::RowOf(const TMediaInfo* item) const
{
    return List()->IndexOf(item);
}
