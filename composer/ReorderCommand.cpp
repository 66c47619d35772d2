/*
 * Stores both complete orders, so redo and undo each set a whole list instead of reversing single
 * moves; the items are plain pointers that this command never deletes.
 */
#include "ReorderCommand.h"

TReorderCommand::TReorderCommand(TMediaListEditor* editor, std::vector<TMediaInfo*> before,
                                 std::vector<TMediaInfo*> after, const QList<TMediaInfo*>& moved,
                                 const QString& text)
    : QUndoCommand(text), FEditor(editor), FBefore(std::move(before)), FAfter(std::move(after)), FMoved(moved)
{
}

void TReorderCommand::redo()
{
    FEditor->SetOrder(FAfter, FMoved);
    FEditor->MarkModified();
}

void TReorderCommand::undo()
{
    FEditor->SetOrder(FBefore, FMoved);
    FEditor->MarkModified();
}
