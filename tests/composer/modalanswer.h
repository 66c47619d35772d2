#ifndef MODALANSWER_H
#define MODALANSWER_H

// Answers the next modal window of a test's composer: polls for it from the
// event loop that the window's exec() runs, then hands it to the answer.

#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Calls answer(window) once a modal window whose class inherits className
// is open (and is not one of those open when this was called). Gives up
// after timeoutMs; *answered tells whether it ran.
inline void AnswerModal(const char* className, std::function<void(QWidget*)> answer,
                        std::shared_ptr<bool> answered = std::make_shared<bool>(false), int timeoutMs = 20000)
{
    auto timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("AnswerModal"));
    auto clock = std::make_shared<QElapsedTimer>();
    QPointer<QWidget> before = QApplication::activeModalWidget();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->inherits(className) && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *answered = true;
            answer(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Drops the answers still waiting, so that none of them answers a window of
// the next test. Call it from cleanup().
inline void CancelPendingAnswers()
{
    for (QTimer* timer : qApp->findChildren<QTimer*>(QStringLiteral("AnswerModal"), Qt::FindDirectChildrenOnly)) {
        timer->stop();
        delete timer;
    }
}

// Fills a non-native file dialog as a user would type it: the folder, then one
// name or several quoted names, then OK.
inline void AcceptFileDialog(QWidget* window, const QString& folder, const QStringList& names)
{
    auto* dialog = qobject_cast<QFileDialog*>(window);
    if (!dialog)
        return;
    dialog->setDirectory(folder);
    QString text = names.size() == 1 ? names.first() : QStringLiteral("\"") + names.join(QStringLiteral("\" \"")) + '"';
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(text);
    static_cast<QDialog*>(dialog)->accept(); // runs the file dialog's own checks
}

inline void RejectDialog(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
}

// Clicks a standard button of a system message box.
inline void ClickMessageBox(QWidget* window, QMessageBox::StandardButton which)
{
    if (auto* box = qobject_cast<QMessageBox*>(window))
        if (QAbstractButton* button = box->button(which))
            button->click();
}

#endif // MODALANSWER_H
