/*
 * Switches an item's caption through the editor between two stored texts; the item is held by
 * plain pointer and not owned.
 */
#include "CaptionCommand.h"

TCaptionCommand::TCaptionCommand(TMediaListEditor* editor, TMediaInfo* item, const QString& before,
                                 const QString& after, const QString& text)
    : QUndoCommand(text), FEditor(editor), FItem(item), FBefore(before), FAfter(after)
{
}

void TCaptionCommand::redo()
{
    FEditor->SetCaption(FItem, FAfter);
}

void TCaptionCommand::undo()
{
    FEditor->SetCaption(FItem, FBefore);
}
