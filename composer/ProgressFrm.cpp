/*
 * Shows a small window with a text, a bar and a Cancel button while long work runs on the same
 * thread. One global pointer holds the window: ShowProgressForm creates it and disables the
 * others, UpdateProgress feeds it, HideProgressForm takes it down. A click on Cancel only sets a
 * flag; the work stops when its next UpdateProgress finds the flag and throws. The click gets
 * through because the work keeps processing pending events.
 */
#include "ProgressFrm.h"

#include "TLMController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

namespace {

TProgressForm* GProgressForm = nullptr;

} // namespace

TProgressForm::TProgressForm(QWidget* owner)
    // No parent: disabling the owner would disable a child window with it,
    // Cancel included. The owner only places the window.
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Processing..."));

    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setTextFormat(Qt::PlainText);

    pgs1 = new QProgressBar(this);
    pgs1->setObjectName(QStringLiteral("pgs1"));
    pgs1->setRange(0, 100);
    pgs1->setValue(0);
    pgs1->setMinimumWidth(320);
    pgs1->setMaximumHeight(17);

    btn1 = new QPushButton(QStringLiteral("Cancel"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    // Otherwise Enter could press Cancel, since push buttons in a dialog are auto-default.
    btn1->setAutoDefault(false);
    connect(btn1, &QPushButton::clicked, this, [this]() { btn1Click(); });

    // 422 x 48 as drawn; a step's text that needs more (a long file name,
    // a larger font) widens the window, which then keeps its size.
    auto* form = new QGridLayout(this);
    form->setContentsMargins(8, 4, 9, 7);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(3);
    form->addWidget(lbl1, 0, 0);
    form->addWidget(pgs1, 1, 0);
    form->addWidget(btn1, 0, 1, 2, 1, Qt::AlignVCenter);
    form->setColumnStretch(0, 1);
    form->setSizeConstraint(QLayout::SetMinimumSize);
    resize(minimumSizeHint().expandedTo(QSize(422, 48)));

    if (owner) {
        const QWidget* window = owner->window();
        move(window->frameGeometry().center() - rect().center());
        if (window->windowHandle()) {
            // A widget has no QWindow until it is native; winId() forces that, so windowHandle()
            // is not null on the next line.
            winId();
            windowHandle()->setTransientParent(window->windowHandle());
        }
    }

    // Comes last: the controller finds the parts by object name, so they must exist and be named
    // before it translates.
    tlmController1 = new TtlmController(this);
    tlmController1->FormCreated();
}

void TProgressForm::btn1Click()
{
    FCanceled = true;
}

void TProgressForm::RequestCancel()
{
    if (btn1->isEnabled())
        btn1->click();
}

void TProgressForm::reject()
{
    RequestCancel();
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

TProgressForm* ProgressForm()
{
    return GProgressForm;
}

void ShowProgressForm(QWidget* owner, bool cancelAllowed)
{
    if (!GProgressForm) {
        GProgressForm = new TProgressForm(owner);
        GProgressForm->btn1->setEnabled(cancelAllowed);
        QCoreApplication::processEvents();
    }
    TProgressForm* form = GProgressForm;
    form->show();
    form->btn1->repaint();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A window that is disabled already is not recorded, so HideProgressForm does not enable
        // what something else had disabled.
        if (window == form || !window->isEnabled())
            continue;
        window->setEnabled(false);
        form->FDisabledWindows.append(window);
    }
}

void UpdateProgress(const QString& text, int position)
{
    if (TProgressForm* form = GProgressForm) {
        // Tested before the text is set; a click handled by processEvents below is therefore
        // reported by the next call, not by this one.
        if (form->Canceled())
            throw CanceledException();
        form->lbl1->setText(text);
        form->pgs1->setValue(position);
        form->repaint();
    }
    QCoreApplication::processEvents();
}

void LetProgressEventsRun()
{
    if (GProgressForm)
        QCoreApplication::processEvents();
}

void HideProgressForm()
{
    TProgressForm* form = GProgressForm;
    if (!form)
        return;
    // Cleared first, so that calls made while the window goes down find none. The others are
    // enabled before the hide, so that one of them can take the activation.
    GProgressForm = nullptr;
    for (const QPointer<QWidget>& window : form->FDisabledWindows)
        if (window)
            window->setEnabled(true);
    form->hide();
    delete form;
}
