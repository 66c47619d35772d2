#ifndef MESSAGEFRM_H
#define MESSAGEFRM_H

#include <QString>

enum TMessageKind { mkInformation = 0, mkQuestion = 1, mkWarning = 2, mkError = 3 };

// Shows the composer's modal message box. Returns true exactly when it was
// closed with OK (only questions have an OK button). While one box is open a
// second request shows nothing and returns false: boxes never nest.
bool ShowMessageForm(const QString& text, TMessageKind kind);

#endif // MESSAGEFRM_H
