#include "PackageExportFrm.h"

#include "ComposerPlatform.h"
#include "DialogService.h"
#include "TLMController.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, const QRect& geometry)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QLabel* NewPlatformPicture(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap, const QPoint& at)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setGeometry(QRect(at, QSize(16, 16)));
    picture->setPixmap(parent->style()->standardIcon(pixmap, nullptr, parent).pixmap(16, 16));
    return picture;
}

template <class Button> Button* NewButton(QWidget* parent, const char* name, const char* text, const QRect& geometry)
{
    auto* button = new Button(QString::fromLatin1(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    return button;
}

QSpinBox* NewSpinBox(QWidget* parent, const char* name, int low, int high, const QRect& geometry)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setGeometry(geometry);
    return box;
}

} // namespace

TPackageExportParameter DefaultPackageExportParameter()
{
    TPackageExportParameter parameter;
    parameter.Folder = TComposerPlatform::Current().DefaultExportFolder();
    return parameter;
}

TPackageExportForm::TPackageExportForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PackageExportForm"));
    setWindowTitle(QStringLiteral("Export Package..."));
    setFixedSize(415, 292);

    gbx1 = new QGroupBox(QStringLiteral("Info:"), this);
    gbx1->setObjectName(QStringLiteral("gbx1"));
    gbx1->setGeometry(8, 8, 399, 241);

    lbl1 = NewLabel(gbx1, "lbl1", "Export to:", QRect(12, 22, 370, 17));
    edt1 = new QLineEdit(gbx1);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setGeometry(12, 40, 345, 23);

    btn1 = new QToolButton(gbx1);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(361, 40, 23, 23);
    btn1->setAutoRaise(true);
    btn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, this));
    btn1->setFocusPolicy(Qt::NoFocus);
    connect(btn1, &QToolButton::clicked, this, [this]() { btn1Click(); });

    lbl2 = NewLabel(gbx1, "lbl2", "Platform:", QRect(12, 72, 370, 17));
    img1 = NewPlatformPicture(gbx1, "img1", QStyle::SP_DesktopIcon, QPoint(12, 94));
    rdo1 = NewButton<QRadioButton>(gbx1, "rdo1", "Windows", QRect(32, 92, 110, 20));
    img2 = NewPlatformPicture(gbx1, "img2", QStyle::SP_ComputerIcon, QPoint(160, 94));
    rdo2 = NewButton<QRadioButton>(gbx1, "rdo2", "Linux", QRect(180, 92, 110, 20));
    rdo1->setChecked(true);

    chk1 = NewButton<QCheckBox>(gbx1, "chk1", "Hide screen cursor.", QRect(12, 118, 380, 20));
    chk2 = NewButton<QCheckBox>(gbx1, "chk2", "Hide close button. (Still can be closed by press ESC key)",
                                QRect(12, 140, 380, 20));

    lbl3 = NewLabel(gbx1, "lbl3", "Slideshow: seconds per picture:", QRect(12, 168, 290, 17));
    spn1 = NewSpinBox(gbx1, "spn1", 1, 3600, QRect(310, 165, 74, 23));
    chk3 = NewButton<QCheckBox>(gbx1, "chk3", "After the last picture, go on with the first.", QRect(12, 190, 380, 20));
    lbl4 = NewLabel(gbx1, "lbl4", "Start the slideshow after seconds without input (0: never):", QRect(12, 216, 295, 17));
    spn2 = NewSpinBox(gbx1, "spn2", 0, 86400, QRect(310, 213, 74, 23));

    btnOk = NewButton<QPushButton>(this, "btnOk", "&OK", QRect(248, 259, 75, 25));
    btnOk->setDefault(true);
    btnCancel = NewButton<QPushButton>(this, "btnCancel", "&Cancel", QRect(332, 259, 75, 25));
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(edt1, rdo1);
    setTabOrder(rdo1, chk1);
    setTabOrder(chk1, chk2);
    setTabOrder(chk2, spn1);
    setTabOrder(spn1, chk3);
    setTabOrder(chk3, spn2);
    setTabOrder(spn2, btnOk);
    setTabOrder(btnOk, btnCancel);
    edt1->setFocus();

    tlmController1 = new TtlmController(this);
    tlmController1->FormCreated();
}

// The folder beside the edit field: a convenience, the field stays the truth.
void TPackageExportForm::btn1Click()
{
    QString folder = edt1->text();
    if (Dialogs().BrowseForFolder(windowTitle(), QString(), folder))
        edt1->setText(QDir::toNativeSeparators(folder));
}

bool ExecutePackageExportForm(QWidget* owner, TPackageExportParameter& parameter)
{
    TPackageExportForm form(owner);
    form.edt1->setText(parameter.Folder);
    form.rdo1->setChecked(parameter.Platform == ppWindows);
    form.rdo2->setChecked(parameter.Platform == ppLinux);
    form.chk1->setChecked(parameter.HideCursor);
    form.chk2->setChecked(parameter.HideCloseButton);
    form.spn1->setValue(parameter.SlideshowSeconds);
    form.chk3->setChecked(parameter.SlideshowLoop);
    form.spn2->setValue(parameter.IdleSlideshowSeconds);
    if (Dialogs().ExecuteForm(form) != QDialog::Accepted)
        return false;
    parameter.Folder = form.edt1->text();
    parameter.Platform = form.rdo1->isChecked() ? ppWindows : ppLinux;
    parameter.HideCursor = form.chk1->isChecked();
    parameter.HideCloseButton = form.chk2->isChecked();
    parameter.SlideshowSeconds = form.spn1->value();
    parameter.SlideshowLoop = form.chk3->isChecked();
    parameter.IdleSlideshowSeconds = form.spn2->value();
    return true;
}
