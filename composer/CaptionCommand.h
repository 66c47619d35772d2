// Thread: the window thread.
#ifndef CAPTIONCOMMAND_H
#define CAPTIONCOMMAND_H

#include "MediaListEditor.h"

#include <QUndoCommand>

// One item's caption changed (an edit in place, a title read after the row
// was added). The item marks the document modified itself.
class TCaptionCommand : public QUndoCommand
{
public:
    TCaptionCommand(TMediaListEditor* editor, TMediaInfo* item, const QString& before, const QString& after,
                    const QString& text);

    void redo() override;
    void undo() override;

private:
    TMediaListEditor* FEditor;
    TMediaInfo* FItem;
    QString FBefore;
    QString FAfter;
};

#endif // CAPTIONCOMMAND_H
