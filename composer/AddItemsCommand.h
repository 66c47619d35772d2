// Thread: the window thread.
#ifndef ADDITEMSCOMMAND_H
#define ADDITEMSCOMMAND_H

#include "MediaListEditor.h"

#include <QUndoCommand>

// New items put into the list at one place; undone, they are taken out and
// kept for a redo.
class TAddItemsCommand : public QUndoCommand
{
public:
    // items: made for the list, not yet in it; the first goes to index.
    TAddItemsCommand(TMediaListEditor* editor, int index, std::vector<std::unique_ptr<TMediaInfo>> items,
                     const QString& text);
    ~TAddItemsCommand() override;

    void redo() override;
    void undo() override;

private:
    TMediaListEditor* FEditor;
    QList<TMediaInfo*> FItems; // in list order
    TTakenItems FKept;         // the items while the step is undone
};

#endif // ADDITEMSCOMMAND_H
