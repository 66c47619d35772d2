#include "MessageFrm.h"

#include "ComposerPlatform.h"
#include "TLMController.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

namespace {

QLabel* NewPicture(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setGeometry(8, 8, 32, 32);
    picture->setPixmap(parent->style()->standardIcon(pixmap, nullptr, parent).pixmap(32, 32));
    picture->hide();
    return picture;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text, int x)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, 150, 75, 25);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TMessageForm::TMessageForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(QStringLiteral("Message..."));
    setFixedSize(474, 189);

    imgInformation = NewPicture(this, "imgInformation", QStyle::SP_MessageBoxInformation);
    imgQuestion = NewPicture(this, "imgQuestion", QStyle::SP_MessageBoxQuestion);
    imgWarning = NewPicture(this, "imgWarning", QStyle::SP_MessageBoxWarning);
    imgError = NewPicture(this, "imgError", QStyle::SP_MessageBoxCritical);

    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(56, 8, 401, 129);
    lbl1->setWordWrap(true);
    lbl1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The message is shown as it stands: no markup, ampersands included.
    lbl1->setTextFormat(Qt::PlainText);
    QFont font = lbl1->font();
    font.setPointSize(18);
    lbl1->setFont(font);

    btnOk = NewButton(this, "btnOk", "&OK", 304);
    btnOk->setDefault(true);
    btnCancel = NewButton(this, "btnCancel", "&Cancel", 388);
    btnClose = NewButton(this, "btnClose", "&Close", 388);
    btnAction = NewButton(this, "btnAction", "", 270);
    btnAction->resize(110, 25);
    btnAction->hide();
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAction, &QPushButton::clicked, this, [this]() { done(ActionResult); });

    tlmController1 = new TtlmController(this);
    tlmController1->FormCreated();
    SetKind(mkInformation);
}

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
    lbl1->setText(text);
    FitText();
}

void TMessageForm::SetAction(const QString& action)
{
    btnAction->setText(action);
    btnAction->setVisible(!action.isEmpty());
}

// The box keeps its size for a text that fits; otherwise the label takes
// what the text asks for within most of the screen, and the buttons follow
// it down.
void TMessageForm::FitText()
{
    const int baseLabelWidth = 401;
    const int baseLabelHeight = 129;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(1024, 768);
    const int maxLabelWidth = qMax(baseLabelWidth, room.width() - (474 - baseLabelWidth));
    const QFontMetrics metrics(lbl1->font());
    // The widest word decides how wide the label must be; the wrapped text
    // at that width how high.
    int widest = 0;
    for (const QString& line : lbl1->text().split(QLatin1Char('\n')))
        for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widest = qMax(widest, metrics.horizontalAdvance(word));
    const int width = qBound(baseLabelWidth, widest + 4, maxLabelWidth);
    const int height = qMax(baseLabelHeight, lbl1->heightForWidth(width));
    lbl1->setGeometry(56, 8, width, height);
    const int formWidth = width + (474 - baseLabelWidth);
    const int buttonTop = 8 + height + (150 - 8 - baseLabelHeight);
    for (QPushButton* button : {btnOk, btnCancel, btnClose, btnAction})
        button->move(button->x() + (formWidth - this->width()), buttonTop);
    setFixedSize(formWidth, buttonTop + (189 - 150));
}

namespace {

int RunMessageForm(const QString& text, TMessageKind kind, const QString& action)
{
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
        PlayMessageSound(kind == mkError);
        result = form.exec();
    }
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
    return RunMessageForm(text, kind, action) == TMessageForm::ActionResult;
}

bool BrowseForFolder(const QString& title, const QString& root, QString& folder)
{
    if (!folder.isEmpty() && !QDir(folder).exists())
        folder.clear();
    QString start = root;
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();

    QFileDialog dialog(QApplication::activeWindow(), title, start);
    dialog.setObjectName(QStringLiteral("BrowseForFolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!TComposerPlatform::Current().NativeFolderDialog)
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!folder.isEmpty()) {
        const QDir preselected(folder);
        dialog.setDirectory(preselected.absolutePath());
    }

    bool chosen = false;
    {
        // A drive without a medium must not pop up the system's critical-error box.
        const TCriticalErrorBoxesOff quiet;
        chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    }
    if (chosen)
        folder = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    return chosen;
}
