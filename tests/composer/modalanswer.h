#ifndef MODALANSWER_H
#define MODALANSWER_H

// Answers the next modal window of a test's composer: polls for it from the
// event loop that the window's exec() runs, then hands it to the answer.

#include <QApplication>
#include <QElapsedTimer>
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

#endif // MODALANSWER_H
