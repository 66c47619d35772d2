/*
 * Shows the dialog with the settings of a package export and copies them between its widgets and a
 * TPackageExportParameter. ExecutePackageExportForm drives it: it fills the form, lets
 * ShowAvailablePlatforms grey out platforms without a player, runs the dialog and writes the
 * values back only when it was accepted with readable opening hours. ScheduleProblem is the one
 * test for those hours, used both by accept while the form is open and again after it closes. The
 * constructor makes the widgets first, then LayOut arranges them and ApplyLayout settles their
 * sizes.
 */
#include "PackageExportFrm.h"

#include "ComposerPlatform.h"
#include "DialogService.h"
#include "MediaFileMgrPackage.h"
#include "MessageFrm.h"
#include "TLMController.h"
#include "TLMObject.h"
#include "kelschedule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A label that wraps onto as many lines as its text needs at the width the
// form has: its width never widens the form, its lines make it taller.
QLabel* NewWrappedLabel(QWidget* parent, const char* name, const char* text)
{
    QLabel* label = NewLabel(parent, name, text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignored keeps the length of the text out of the form's width, so a longer text costs height
    // instead.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

QLabel* NewPlatformPicture(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setFixedSize(16, 16);
    picture->setPixmap(parent->style()->standardIcon(pixmap, nullptr, parent).pixmap(16, 16));
    return picture;
}

template <class Button> Button* NewButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new Button(QString::fromLatin1(text), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The range also limits what setValue puts in later: spn1 runs from 1 to 3600, so a parameter of 0
// shows as 1 and comes back as 1 after OK.
QSpinBox* NewSpinBox(QWidget* parent, const char* name, int low, int high)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setMinimumWidth(74);
    return box;
}

} // namespace

// Only the folder is filled in here, because it depends on the platform the composer runs on; the
// other fields keep what TPackageExportParameter starts with.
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

    gbx1 = new QGroupBox(QStringLiteral("Info:"), this);
    gbx1->setObjectName(QStringLiteral("gbx1"));

    lbl1 = NewLabel(gbx1, "lbl1", "Export to:");
    edt1 = new QLineEdit(gbx1);
    edt1->setObjectName(QStringLiteral("edt1"));

    btn1 = new QToolButton(gbx1);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoRaise(true);
    btn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, this));
    // Not reachable by Tab, which is why the tab chain below goes from the path straight to the
    // platforms.
    btn1->setFocusPolicy(Qt::NoFocus);
    connect(btn1, &QToolButton::clicked, this, [this]() { btn1Click(); });

    lbl2 = NewLabel(gbx1, "lbl2", "Platform:");
    img1 = NewPlatformPicture(gbx1, "img1", QStyle::SP_DesktopIcon);
    rdo1 = NewButton<QRadioButton>(gbx1, "rdo1", "Windows");
    img2 = NewPlatformPicture(gbx1, "img2", QStyle::SP_ComputerIcon);
    rdo2 = NewButton<QRadioButton>(gbx1, "rdo2", "Linux x86-64");
    img3 = NewPlatformPicture(gbx1, "img3", QStyle::SP_ComputerIcon);
    rdo3 = NewButton<QRadioButton>(gbx1, "rdo3", "Linux ARM 64-bit");
    // The radio buttons share gbx1 as parent, which makes them exclusive. One is checked from the
    // start, and ShowAvailablePlatforms counts on that when it looks for the current choice.
    rdo1->setChecked(true);
    // Empty until ShowAvailablePlatforms has platforms to name in it.
    lbl5 = NewWrappedLabel(gbx1, "lbl5", "");
    lbl5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    chk1 = NewButton<QCheckBox>(gbx1, "chk1", "Hide screen cursor.");
    chk2 = NewButton<QCheckBox>(gbx1, "chk2", "Hide close button. (Still can be closed by press ESC key)");

    lbl3 = NewWrappedLabel(gbx1, "lbl3", "Slideshow: seconds per picture:");
    spn1 = NewSpinBox(gbx1, "spn1", 1, 3600);
    chk3 = NewButton<QCheckBox>(gbx1, "chk3", "After the last picture, go on with the first.");
    lbl4 = NewWrappedLabel(gbx1, "lbl4", "Start the slideshow after seconds without input (0: never):");
    spn2 = NewSpinBox(gbx1, "spn2", 0, 86400);
    chk4 = NewButton<QCheckBox>(gbx1, "chk4", "Play videos with their sound (the music pauses).");
    lbl6 = NewWrappedLabel(gbx1, "lbl6", "Slideshow: longest video, seconds (0: whole):");
    spn3 = NewSpinBox(gbx1, "spn3", 0, 86400);

    // The kiosk's settings.
    lbl7 = NewWrappedLabel(gbx1, "lbl7", "Screen mounted turned: turn the wall clockwise by (degrees):");
    cbx1 = new QComboBox(gbx1);
    cbx1->setObjectName(QStringLiteral("cbx1"));
    cbx1->setMinimumWidth(74);
    // Each angle is kept as a number in the item's data beside its caption.
    // ExecutePackageExportForm finds and reads the angle through that data, so neither the caption
    // nor the item's position matters to it.
    for (const char* degrees : {"0", "90", "180", "270"})
        cbx1->addItem(QString::fromLatin1(degrees), QString::fromLatin1(degrees).toInt());
    lbl8 = NewWrappedLabel(gbx1, "lbl8", "Opening hours, e.g. Mon-Fri 08:00-18:00; Sat 10:00-14:00 (empty: always on):");
    edt2 = new QLineEdit(gbx1);
    edt2->setObjectName(QStringLiteral("edt2"));
    lbl9 = NewWrappedLabel(gbx1, "lbl9", "Live folder, watched for new pictures (beside the package; empty: none):");
    edt3 = new QLineEdit(gbx1);
    edt3->setObjectName(QStringLiteral("edt3"));

    btnOk = NewButton<QPushButton>(this, "btnOk", "&OK");
    btnOk->setDefault(true);
    btnCancel = NewButton<QPushButton>(this, "btnCancel", "&Cancel");
    btnCancel->setAutoDefault(false);
    // accept is virtual, so the button reaches this form's own accept, with its check of the
    // opening hours, although the base class is named here.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Needs every widget made above. It also installs the two layouts that ApplyLayout activates,
    // so nothing that calls ApplyLayout may run earlier.
    LayOut();

    // Each call puts its second widget right behind its first, so the pairs form one chain from
    // edt1 to btnCancel and must stay in this order. A field added in between has to replace one
    // pair with two.
    setTabOrder(edt1, rdo1);
    setTabOrder(rdo1, rdo2);
    setTabOrder(rdo2, rdo3);
    setTabOrder(rdo3, chk1);
    setTabOrder(chk1, chk2);
    setTabOrder(chk2, spn1);
    setTabOrder(spn1, chk3);
    setTabOrder(chk3, spn2);
    setTabOrder(spn2, chk4);
    setTabOrder(chk4, spn3);
    setTabOrder(spn3, cbx1);
    setTabOrder(cbx1, edt2);
    setTabOrder(edt2, edt3);
    setTabOrder(edt3, btnOk);
    setTabOrder(btnOk, btnCancel);
    edt1->setFocus();

    tlmController1 = new TtlmController(this);
    tlmController1->FormCreated();
}

// The form takes the size its texts need in the language shown: labels wrap
// at the form's width, which is at least the classic 415 pixels and grows only
// with what cannot wrap (a check box's text).
void TPackageExportForm::LayOut()
{
    auto* grid = new QGridLayout(gbx1);
    grid->setColumnStretch(0, 1);
    // The next free row of the grid. Each line of the form takes it and steps on, so the order of
    // the statements is the order on the screen.
    int row = 0;
    grid->addWidget(lbl1, row++, 0, 1, 2);
    auto* target = new QHBoxLayout;
    target->addWidget(edt1, 1);
    target->addWidget(btn1);
    grid->addLayout(target, row++, 0, 1, 2);
    grid->addWidget(lbl2, row++, 0, 1, 2);
    // The two Linux choices one above the other: side by side, the three
    // names do not fit the box.
    auto* platforms = new QGridLayout;
    platforms->addWidget(img1, 0, 0);
    platforms->addWidget(rdo1, 0, 1);
    platforms->addWidget(img2, 0, 2);
    platforms->addWidget(rdo2, 0, 3);
    platforms->addWidget(img3, 1, 2);
    platforms->addWidget(rdo3, 1, 3);
    // The empty fifth column takes the spare width, so the pictures stay close to their buttons.
    platforms->setColumnStretch(4, 1);
    platforms->setColumnMinimumWidth(1, 100);
    grid->addLayout(platforms, row++, 0, 1, 2);
    grid->addWidget(lbl5, row++, 0, 1, 2);
    for (QWidget* whole : {static_cast<QWidget*>(chk1), static_cast<QWidget*>(chk2)})
        grid->addWidget(whole, row++, 0, 1, 2);
    // The label goes into the stretching column and the box beside it. Both must land in the same
    // row, so the counter steps on only with the second call.
    const auto field = [&](QLabel* label, QWidget* box) {
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1, Qt::AlignTop);
    };
    field(lbl3, spn1);
    grid->addWidget(chk3, row++, 0, 1, 2);
    field(lbl4, spn2);
    grid->addWidget(chk4, row++, 0, 1, 2);
    field(lbl6, spn3);
    field(lbl7, cbx1);
    for (QWidget* line : {static_cast<QWidget*>(lbl8), static_cast<QWidget*>(edt2), static_cast<QWidget*>(lbl9),
                          static_cast<QWidget*>(edt3)})
        grid->addWidget(line, row++, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(8, 8, 8, 8);
    form->addWidget(gbx1);
    form->addLayout(buttons);
    // Fixed as the dialog's border is, at the size the texts need.
    form->setSizeConstraint(QLayout::SetFixedSize);
    // 399 is the form's least width of 415 without the side margins of 8 and 8.
    gbx1->setMinimumWidth(399);
    ApplyLayout();
}

// At once, not at the next turn of the event loop: a form not shown yet
// tells its real sizes (the box's own layout follows the box).
void TPackageExportForm::ApplyLayout()
{
    layout()->activate();
    gbx1->layout()->activate();
}

// Every value other than the two Linux ones gives the Windows button, so callers get a button even
// for a number outside the known platforms.
QRadioButton* TPackageExportForm::PlatformButton(int platform) const
{
    switch (platform) {
    case ppLinux: return rdo2;
    case ppLinuxArm64: return rdo3;
    default: return rdo1;
    }
}

// Call this after the wanted platform is checked, since the last step may move that choice. With
// rdo2 checked and only the ppLinux player missing, rdo2 is greyed out, lbl5 names its caption,
// and the check goes to the available platform with the lowest number.
void TPackageExportForm::ShowAvailablePlatforms()
{
    const TtlmObject translator(QStringLiteral("TPackageExportForm"));
    QStringList missing;
    int firstAvailable = -1;
    for (int platform = 0; platform < KPackagePlatformCount; ++platform) {
        QRadioButton* button = PlatformButton(platform);
        // The player has to exist as a file; a folder of that name does not count.
        const bool available = QFileInfo(PackagePlayerProgram(platform)).isFile();
        button->setEnabled(available);
        if (available) {
            button->setToolTip(QString());
            if (firstAvailable < 0)
                firstAvailable = platform;
            continue;
        }
        button->setToolTip(translator.Format(QStringLiteral("NoPlayer"), QStringLiteral("No player in \"%s\"."),
                                             ShownPath(QDir::toNativeSeparators(SystemFileFolder(platform)))));
        // An ampersand in a button's caption marks its shortcut key and would be out of place in a
        // list of names.
        missing << button->text().remove(QLatin1Char('&'));
    }
    lbl5->setText(missing.isEmpty() ? QString()
                                    : translator.Format(QStringLiteral("NotInstalled"),
                                                        QStringLiteral("Not in this installation: %s."),
                                                        missing.join(QStringLiteral(", "))));
    // The form takes the height the reason needs at once.
    ApplyLayout();
    // Nothing to choose from: the choice stays as asked, greyed out with the
    // rest, and the export makes a package without a player, as it always did.
    QRadioButton* checked = rdo1->isChecked() ? rdo1 : rdo2->isChecked() ? rdo2 : rdo3;
    // Moves the choice only when it is greyed out and there is something to move it to. Checking
    // the new button unchecks the old one, as they are exclusive.
    if (!checked->isEnabled() && firstAvailable >= 0)
        PlatformButton(firstAvailable)->setChecked(true);
}

// The folder beside the edit field: a convenience, the field stays the truth.
void TPackageExportForm::btn1Click()
{
    // Works on a copy, because BrowseForFolder takes the folder as an argument it may change. The
    // field is written only on a true answer, so after a cancel the typed path stands.
    QString folder = edt1->text();
    if (Dialogs().BrowseForFolder(windowTitle(), QString(), folder))
        edt1->setText(QDir::toNativeSeparators(folder));
}

QString TPackageExportForm::ScheduleProblem() const
{
    const QString text = edt2->text();
    // Blank text is how the user asks for always on, so it has to leave here: the test below takes
    // an always-open schedule as the sign that the text could not be read.
    if (text.trimmed().isEmpty())
        return QString();
    QString why;
    if (!kelSchedule::FromText(text, &why).IsAlwaysOpen())
        return QString();
    return TtlmObject(QStringLiteral("TPackageExportForm"))
        .Format(QStringLiteral("BadSchedule"),
                QStringLiteral("The opening hours cannot be read: %s. Write days and times such as "
                               "\"Mon-Fri 08:00-18:00; Sat 10:00-14:00\"."),
                why);
}

// Returning without the base call keeps the dialog open: the user sees the reason, finds the
// cursor in the field concerned and loses nothing typed elsewhere.
void TPackageExportForm::accept()
{
    const QString problem = ScheduleProblem();
    if (!problem.isEmpty()) {
        Dialogs().ShowMessage(problem, mkWarning);
        edt2->setFocus();
        return;
    }
    QDialog::accept();
}

// parameter is both the starting point and the result. All writes to it come after the last way
// out with false, so on a cancel or unreadable hours the caller still has its old values complete.
bool ExecutePackageExportForm(QWidget* owner, TPackageExportParameter& parameter)
{
    TPackageExportForm form(owner);
    form.edt1->setText(parameter.Folder);
    form.PlatformButton(parameter.Platform)->setChecked(true);
    // Must follow the line above: it may move the check to a platform whose player is there, and
    // the button checked at the end is what gets read back.
    form.ShowAvailablePlatforms();
    form.chk1->setChecked(parameter.HideCursor);
    form.chk2->setChecked(parameter.HideCloseButton);
    form.spn1->setValue(parameter.SlideshowSeconds);
    form.chk3->setChecked(parameter.SlideshowLoop);
    form.spn2->setValue(parameter.IdleSlideshowSeconds);
    form.chk4->setChecked(parameter.VideoSound);
    form.spn3->setValue(parameter.VideoMaxSeconds);
    // findData gives -1 for an angle that is not in the list, and qMax turns that into the first
    // entry: 270 selects index 3, while 45 shows as 0.
    form.cbx1->setCurrentIndex(qMax(0, form.cbx1->findData(parameter.Rotation)));
    form.edt2->setText(parameter.Schedule);
    form.edt3->setText(parameter.WatchFolder);
    if (Dialogs().ExecuteForm(form) != QDialog::Accepted)
        return false;
    // A form answered without its OK button is checked here.
    const QString problem = form.ScheduleProblem();
    if (!problem.isEmpty()) {
        Dialogs().ShowMessage(problem, mkWarning);
        return false;
    }
    parameter.Folder = form.edt1->text();
    // With neither Linux button checked the answer is ppWindows, which matches the fallback in
    // PlatformButton.
    parameter.Platform = form.rdo3->isChecked() ? ppLinuxArm64 : form.rdo2->isChecked() ? ppLinux : ppWindows;
    parameter.HideCursor = form.chk1->isChecked();
    parameter.HideCloseButton = form.chk2->isChecked();
    parameter.SlideshowSeconds = form.spn1->value();
    parameter.SlideshowLoop = form.chk3->isChecked();
    parameter.IdleSlideshowSeconds = form.spn2->value();
    parameter.VideoSound = form.chk4->isChecked();
    parameter.VideoMaxSeconds = form.spn3->value();
    parameter.Rotation = form.cbx1->currentData().toInt();
    // Trimmed, so a field holding only blanks is stored as empty. For the hours this agrees with
    // ScheduleProblem, which lets blank text pass; for the live folder it means none.
    parameter.Schedule = form.edt2->text().trimmed();
    parameter.WatchFolder = form.edt3->text().trimmed();
    return true;
}
