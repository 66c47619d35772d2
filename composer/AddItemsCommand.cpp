/*
 * Puts new items into the list on redo and takes them out again on undo, finding their rows by
 * pointer.
 */
#include "AddItemsCommand.h"

#include "MediaInfo.h"

TAddItemsCommand::TAddItemsCommand(TMediaListEditor* editor, int index,
                                   std::vector<std::unique_ptr<TMediaInfo>> items, const QString& text)
    : QUndoCommand(text), FEditor(editor)
{
    int at = index;
    for (auto& item : items) {
        // The raw pointer is read before the move empties item. With index 4, three items are kept
        // for rows 4, 5 and 6.
        FItems << item.get();
        FKept.emplace_back(at++, std::move(item));
    }
}

TAddItemsCommand::~TAddItemsCommand() = default;

void TAddItemsCommand::redo()
{
    FEditor->InsertItems(FKept);
    FEditor->MarkModified();
}

void TAddItemsCommand::undo()
{
    QList<int> rows;
    for (const TMediaInfo* item : FItems)
        rows << FEditor->RowOf(item);
    FKept = FEditor->TakeItems(rows);
    FEditor->MarkModified();
}
