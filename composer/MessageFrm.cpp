#include "MessageFrm.h"

#include <QMessageBox>

// Plain stand-in until the message form exists.
bool ShowMessageForm(const QString& text, TMessageKind kind)
{
    static bool open = false;
    if (open)
        return false;
    open = true;
    QMessageBox box(kind == mkError ? QMessageBox::Critical : QMessageBox::Information, "Message...", text,
                    kind == mkQuestion ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Close);
    const bool ok = box.exec() == QMessageBox::Ok;
    open = false;
    return ok;
}
