/*
 * Builds and runs the composer's modal message box and its folder chooser. Both ShowMessageForm
 * overloads go through RunMessageForm, which lets one box open at a time, sets kind, action and
 * text on a fresh form and returns the dialog's result; each overload then tests for the one
 * result it cares about. Inside the form, SetKind picks the picture and the buttons, while FitText
 * sizes the label and the layout makes the box follow. BrowseForFolder is independent of the form.
 */
#include "MessageFrm.h"

#include "ComposerPlatform.h"
#include "TLMController.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Starts hidden: all four pictures share one column, and SetKind shows the one that fits the kind.
QLabel* NewPicture(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setFixedSize(32, 32);
    picture->setPixmap(parent->style()->standardIcon(pixmap, nullptr, parent).pixmap(32, 32));
    picture->hide();
    return picture;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QLatin1String(name));
    // An auto-default button takes over the Enter key when it gets the focus; without that, Enter
    // stays with the default chosen in SetKind.
    button->setAutoDefault(false);
    return button;
}

// The text's room: 401 x 129 pixels as the box was drawn, wider for a word
// (a path) that cannot wrap, up to most of the screen; taller as its lines need.
const QSize KTextRoom(401, 129);

} // namespace

void TMessageForm::FitText()
{
    // Wrapping breaks at white space, so the widest single word decides how wide the label must
    // be; the height then follows from the wrapped lines.
    int widest = 0;
    const QFontMetrics metrics(lbl1->font());
    for (const QString& word : lbl1->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = qMax(widest, metrics.horizontalAdvance(word));
    const QScreen* screen =
        windowHandle() && windowHandle()->screen() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    // 73 is the width the form needs beside the label: margins of 8 and 17, the picture's 32 and
    // the spacing of 16. A screen 1920 wide leaves 1536 - 73 = 1463.
    const int most = screen ? screen->availableGeometry().width() * 4 / 5 - 73 : KTextRoom.width();
    // qBound needs its upper limit no smaller than the lower one, hence the qMax: a screen 500
    // wide gives 327, raised to 401. On the wide screen a word of 600 pixels makes the label 602.
    lbl1->setFixedWidth(qBound(KTextRoom.width(), widest + 2, qMax(KTextRoom.width(), most)));
    lbl1->setMinimumHeight(KTextRoom.height());
}

TMessageForm::TMessageForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(QStringLiteral("Message..."));

    imgInformation = NewPicture(this, "imgInformation", QStyle::SP_MessageBoxInformation);
    imgQuestion = NewPicture(this, "imgQuestion", QStyle::SP_MessageBoxQuestion);
    imgWarning = NewPicture(this, "imgWarning", QStyle::SP_MessageBoxWarning);
    imgError = NewPicture(this, "imgError", QStyle::SP_MessageBoxCritical);

    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setWordWrap(true);
    lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The message is shown as it stands: no markup, ampersands included.
    lbl1->setTextFormat(Qt::PlainText);
    QFont font = lbl1->font();
    font.setPointSize(18);
    lbl1->setFont(font);
    // The width is what FitText sets; the layout asks the label how high its text gets at that
    // width.
    QSizePolicy wrapping(QSizePolicy::Fixed, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    lbl1->setSizePolicy(wrapping);

    btnOk = NewButton(this, "btnOk", "&OK");
    btnOk->setDefault(true);
    // Cancel and Close take the same place; only one of them is ever shown.
    auto* lastButton = new QWidget(this);
    btnCancel = NewButton(lastButton, "btnCancel", "&Cancel");
    btnClose = NewButton(lastButton, "btnClose", "&Close");
    auto* stack = new QStackedLayout(lastButton);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(btnCancel);
    stack->addWidget(btnClose);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // One more choice beside Close when the message offers one (SetAction).
    btnAction = NewButton(this, "btnAction", "");
    btnAction->hide();
    // 2 differs from Rejected (0) and Accepted (1), so the caller can tell this button from the
    // others.
    connect(btnAction, &QPushButton::clicked, this, [this]() { done(ActionResult); });

    // As drawn: the picture at the top left, the text beside it, the
    // buttons at the bottom right; 474 x 189 for a short text, larger for a
    // longer one or a larger font.
    auto* pictures = new QVBoxLayout;
    for (QLabel* picture : {imgInformation, imgQuestion, imgWarning, imgError})
        pictures->addWidget(picture);
    pictures->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    buttons->addStretch(1);
    buttons->addWidget(btnAction);
    buttons->addWidget(btnOk);
    buttons->addWidget(lastButton);
    auto* form = new QGridLayout(this);
    form->setContentsMargins(8, 8, 17, 14);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(13);
    form->setColumnMinimumWidth(0, 32);
    form->addLayout(pictures, 0, 0);
    form->addWidget(lbl1, 0, 1);
    form->addLayout(buttons, 1, 0, 1, 2);
    // The dialog takes its size from the layout's hint and cannot be resized by hand; SetText and
    // SetAction therefore only need to activate the layout.
    form->setSizeConstraint(QLayout::SetFixedSize);
    FitText();
    form->activate();

    tlmController1 = new TtlmController(this);
    tlmController1->FormCreated();
    SetKind(mkInformation);
}

// Can be called again at any time before showing: each call sets every picture, button and default
// anew. Visibility is set before the focus, because a hidden button cannot receive it.
void TMessageForm::SetKind(TMessageKind kind)
{
    imgInformation->setVisible(kind == mkInformation);
    imgQuestion->setVisible(kind == mkQuestion);
    imgWarning->setVisible(kind == mkWarning);
    imgError->setVisible(kind == mkError);
    const bool question = kind == mkQuestion;
    btnOk->setVisible(question);
    btnCancel->setVisible(question);
    btnClose->setVisible(!question);
    // Esc (reject) closes through Cancel or Close alike; OK is the default
    // only where it is shown.
    btnOk->setDefault(question);
    btnClose->setDefault(!question);
    (question ? static_cast<QWidget*>(btnOk) : btnClose)->setFocus();
}

void TMessageForm::SetText(const QString& text)
{
    // The text goes in first, since FitText measures what the label holds.
    lbl1->setText(text);
    FitText();
    layout()->activate();
}

void TMessageForm::SetAction(const QString& action)
{
    btnAction->setText(action);
    btnAction->setVisible(!action.isEmpty());
    layout()->activate();
}

namespace {

int RunMessageForm(const QString& text, TMessageKind kind, const QString& action)
{
    // exec runs an event loop, from which another message can be asked for while the first is
    // open. That request gets Rejected, which both overloads report as false.
    static bool open = false;
    if (open)
        return QDialog::Rejected;
    open = true;
    int result = QDialog::Rejected;
    {
        TMessageForm form(QApplication::activeWindow());
        form.SetKind(kind);
        form.SetAction(action);
        form.SetText(text);
        // Before exec, which does not return until the box is closed.
        PlayMessageSound(kind == mkError);
        result = form.exec();
    }
    // Cleared after the inner block, so the form is already destroyed when the next box may open.
    open = false;
    return result;
}

} // namespace

bool ShowMessageForm(const QString& text, TMessageKind kind)
{
    return RunMessageForm(text, kind, QString()) == QDialog::Accepted;
}

bool ShowMessageForm(const QString& text, TMessageKind kind, const QString& action)
{
    // Close, Esc and a request turned away because a box is open all give false.
    return RunMessageForm(text, kind, action) == TMessageForm::ActionResult;
}

bool BrowseForFolder(const QString& title, const QString& root, QString& folder)
{
    // This clears the caller's string even when the user then cancels.
    if (!folder.isEmpty() && !QDir(folder).exists())
        folder.clear();
    QString start = root;
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // QDir takes an empty path as the current directory, which exists, so emptiness has its own
    // test. The order is root, then the desktop, then the home folder.
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();

    QFileDialog dialog(QApplication::activeWindow(), title, start);
    dialog.setObjectName(QStringLiteral("BrowseForFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!TComposerPlatform::Current().NativeFolderDialog)
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Replaces the start folder chosen above.
    if (!folder.isEmpty()) {
        const QDir preselected(folder);
        dialog.setDirectory(preselected.absolutePath());
    }

    bool chosen = false;
    {
        // A drive without a medium must not pop up the system's critical-error box.
        const TCriticalErrorBoxesOff quiet;
        // The selection is tested too, because constFirst needs a list that is not empty.
        chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    }
    if (chosen)
        folder = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    return chosen;
}
