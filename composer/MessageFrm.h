#ifndef MESSAGEFRM_H
#define MESSAGEFRM_H

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TtlmController;

enum TMessageKind { mkInformation = 0, mkQuestion = 1, mkWarning = 2, mkError = 3 };

// The composer's message box: one picture for the kind, the text, and OK and
// Cancel for questions or Close for everything else.
class TMessageForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* owner = nullptr);

    // What exec() returns when the extra button was pressed.
    static const int ActionResult = 2;

    void SetKind(TMessageKind kind);
    // The text; a text longer than the label grows the box (wider for a word
    // that does not break, such as a path; taller for more lines) up to
    // most of the screen, so that no line of it is cut off.
    void SetText(const QString& text);
    // One more button left of Close, captioned action; none when empty.
    void SetAction(const QString& action);

    QLabel* imgInformation;
    QLabel* imgQuestion;
    QLabel* imgWarning;
    QLabel* imgError;
    QLabel* lbl1;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnClose;
    QPushButton* btnAction;
    TtlmController* tlmController1;

private:
    void FitText();
};

// Shows the composer's modal message box. Returns true exactly when it was
// closed with OK (only questions have an OK button). While one box is open a
// second request shows nothing and returns false: boxes never nest.
bool ShowMessageForm(const QString& text, TMessageKind kind);
// The same box with one more button beside Close (SetAction): true when it
// was pressed. Not for questions.
bool ShowMessageForm(const QString& text, TMessageKind kind, const QString& action);

// Lets the user choose a folder. A folder that does not exist is cleared
// first; an existing one is preselected. The dialog starts at root when one
// is given. On OK the chosen path goes into folder and the result is true.
bool BrowseForFolder(const QString& title, const QString& root, QString& folder);

#endif // MESSAGEFRM_H
