// Thread: the window thread.
#ifndef REMOVEITEMSCOMMAND_H
#define REMOVEITEMSCOMMAND_H

#include "MediaListEditor.h"

#include <QUndoCommand>

// Rows taken out of the list; undone, they return to their places, selected.
// Like the removal without undo, neither way marks the document modified.
class TRemoveItemsCommand : public QUndoCommand
{
public:
    TRemoveItemsCommand(TMediaListEditor* editor, const QList<int>& rows, const QString& text);
    ~TRemoveItemsCommand() override;

    void redo() override;
    void undo() override;

private:
    TMediaListEditor* FEditor;
    QList<int> FRows;
    TTakenItems FKept; // the items while the step is done
};

#endif // REMOVEITEMSCOMMAND_H
