#ifndef PROGRESSFRM_H
#define PROGRESSFRM_H

#include "ComposerError.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class TtlmController;

// Raised by UpdateProgress once the user pressed Cancel.
class CanceledException : public Exception
{
public:
    explicit CanceledException(const QString& message = QStringLiteral("Canceled by user!")) : Exception(message) {}
    QString ClassName() const override { return QStringLiteral("CanceledException"); }
};

// The window that shows a long step and offers Cancel. It is not modal: the
// other windows are disabled while it is shown, and the work itself lets the
// window events run (UpdateProgress), so that a click on Cancel is seen.
class TProgressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* owner = nullptr);

    bool Canceled() const { return FCanceled; }
    // What a press of Cancel does, when Cancel is allowed.
    void RequestCancel();

    QLabel* lbl1;
    QProgressBar* pgs1;
    QPushButton* btn1;
    TtlmController* tlmController1;

protected:
    // Esc presses Cancel; the window never closes itself.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend void ShowProgressForm(QWidget* owner, bool cancelAllowed);
    friend void HideProgressForm();
// Lets pending window events run while the progress window is shown, so that
// a click on Cancel during a step without progress of its own is seen; the
// next UpdateProgress then raises. Does nothing without a window.
void LetProgressEventsRun();

    void btn1Click();

    bool FCanceled = false;
    QList<QPointer<QWidget>> FDisabledWindows;
};

// At most one progress window exists. Show creates it when there is none
// and disables every other window of the application; Update sets its text
// and position, or raises CanceledException after a cancel; Hide re-enables
// the windows and destroys it. Update and Hide do nothing without a window.
void ShowProgressForm(QWidget* owner, bool cancelAllowed);
void UpdateProgress(const QString& text, int position);
void HideProgressForm();
// Lets pending window events run while the progress window is shown, so that
// a click on Cancel during a step without progress of its own is seen; the
// next UpdateProgress then raises. Does nothing without a window.
void LetProgressEventsRun();

// The window while it exists, else nullptr.
TProgressForm* ProgressForm();

// Hides the progress window when it goes out of scope, also when an error
// or a cancel leaves the work.
class TProgressFormGuard
{
public:
    TProgressFormGuard() = default;
    ~TProgressFormGuard() { HideProgressForm(); }
    TProgressFormGuard(const TProgressFormGuard&) = delete;
    TProgressFormGuard& operator=(const TProgressFormGuard&) = delete;
};

#endif // PROGRESSFRM_H
