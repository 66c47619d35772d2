// Thread: the window thread.
#ifndef REORDERCOMMAND_H
#define REORDERCOMMAND_H

#include "MediaListEditor.h"

#include <QUndoCommand>

// A new order of the same items (a move, a drag, a sort). Both ways mark the
// document modified and leave the moved items selected.
class TReorderCommand : public QUndoCommand
{
public:
    TReorderCommand(TMediaListEditor* editor, std::vector<TMediaInfo*> before, std::vector<TMediaInfo*> after,
                    const QList<TMediaInfo*>& moved, const QString& text);

    void redo() override;
    void undo() override;

private:
    TMediaListEditor* FEditor;
    std::vector<TMediaInfo*> FBefore;
    std::vector<TMediaInfo*> FAfter;
    QList<TMediaInfo*> FMoved;
};

#endif // REORDERCOMMAND_H
