/*
 * Redo keeps what TakeItems returns in FKept, and undo hands it back, so undo relies on a
 * preceding redo.
 */
#include "RemoveItemsCommand.h"

#include "MediaInfo.h"

TRemoveItemsCommand::TRemoveItemsCommand(TMediaListEditor* editor, const QList<int>& rows, const QString& text)
    : QUndoCommand(text), FEditor(editor), FRows(rows)
{
}

TRemoveItemsCommand::~TRemoveItemsCommand() = default;

void TRemoveItemsCommand::redo()
{
    FKept = FEditor->TakeItems(FRows);
}

void TRemoveItemsCommand::undo()
{
    FEditor->InsertItems(FKept);
}
