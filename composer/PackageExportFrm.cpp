/*
 * Asks for the settings of a package export and copies them between a TPackageExportParameter and
 * the dialog's controls. ExecutePackageExportForm drives it: it fills the controls, lets
 * ShowAvailablePlatforms disable the platforms whose player program is absent, runs the form, and
 * writes the parameter back only after OK and a readable schedule. PlatformButton is the one
 * mapping from platform number to radio button, used for both filling and disabling.
 * ScheduleProblem is asked twice, in accept while the form is still open and again after it has
 * closed.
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

// Works for button classes constructed from a text and a parent, as QPushButton, QCheckBox and
// QRadioButton are.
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
    // The range also bounds values set by code: setValue takes the nearest limit for a number
    // outside it, so a stored value out of range is shown, and later returned, as that limit.
    box->setRange(low, high);
    box->setGeometry(geometry);
    return box;
}

} // namespace

TPackageExportParameter DefaultPackageExportParameter()
{
    TPackageExportParameter parameter;
    // Only the folder depends on the platform the composer runs on; the other fields keep the
    // values the structure starts with.
    parameter.Folder = TComposerPlatform::Current().DefaultExportFolder();
    return parameter;
}

TPackageExportForm::TPackageExportForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("PackageExportForm"));
    setWindowTitle(QStringLiteral("Export Package..."));
    // The layout is fixed and the sizes hang together: the group box ends at 8 + 469 = 477 and the
    // buttons start at 487. A further row in the box means raising this height, the box's height
    // and the buttons' position by the same amount.
    setFixedSize(415, 520);

    gbx1 = new QGroupBox(QStringLiteral("Info:"), this);
    gbx1->setObjectName(QStringLiteral("gbx1"));
    gbx1->setGeometry(8, 8, 399, 469);

    lbl1 = NewLabel(gbx1, "lbl1", "Export to:", QRect(12, 22, 370, 17));
    edt1 = new QLineEdit(gbx1);
    edt1->setObjectName(QStringLiteral("edt1"));
    // Positions inside gbx1 count from its own corner. The field ends at 357 and the folder button
    // at 361 + 23 = 384, the right edge shared by the number boxes and the two lower fields.
    edt1->setGeometry(12, 40, 345, 23);

    btn1 = new QToolButton(gbx1);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(361, 40, 23, 23);
    btn1->setAutoRaise(true);
    btn1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, this));
    // Takes no focus by Tab or click, and so is missing from the tab order below.
    btn1->setFocusPolicy(Qt::NoFocus);
    connect(btn1, &QToolButton::clicked, this, [this]() { btn1Click(); });

    lbl2 = NewLabel(gbx1, "lbl2", "Platform:", QRect(12, 72, 370, 17));
    img1 = NewPlatformPicture(gbx1, "img1", QStyle::SP_DesktopIcon, QPoint(12, 94));
    // The three radio buttons have the same parent and are therefore exclusive: checking one
    // unchecks the others. They need no button group as long as they all stay in gbx1.
    rdo1 = NewButton<QRadioButton>(gbx1, "rdo1", "Windows", QRect(32, 92, 100, 20));
    img2 = NewPlatformPicture(gbx1, "img2", QStyle::SP_ComputerIcon, QPoint(148, 94));
    rdo2 = NewButton<QRadioButton>(gbx1, "rdo2", "Linux x86-64", QRect(168, 92, 200, 20));
    img3 = NewPlatformPicture(gbx1, "img3", QStyle::SP_ComputerIcon, QPoint(148, 116));
    rdo3 = NewButton<QRadioButton>(gbx1, "rdo3", "Linux ARM 64-bit", QRect(168, 114, 200, 20));
    // The two Linux choices one above the other: side by side, the three names do not fit the box.
    rdo1->setChecked(true);
    // Empty until ShowAvailablePlatforms lists the missing players here; the height and the word
    // wrap leave room for a list longer than one line.
    lbl5 = NewLabel(gbx1, "lbl5", "", QRect(12, 138, 380, 32));
    lbl5->setWordWrap(true);
    lbl5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    chk1 = NewButton<QCheckBox>(gbx1, "chk1", "Hide screen cursor.", QRect(12, 174, 380, 20));
    chk2 = NewButton<QCheckBox>(gbx1, "chk2", "Hide close button. (Still can be closed by press ESC key)",
                                QRect(12, 196, 380, 20));

    lbl3 = NewLabel(gbx1, "lbl3", "Slideshow: seconds per picture:", QRect(12, 224, 290, 17));
    // Starts at 1, so a picture time of zero cannot be entered. The two other number boxes start
    // at 0, which their labels give a meaning of its own.
    spn1 = NewSpinBox(gbx1, "spn1", 1, 3600, QRect(310, 221, 74, 23));
    chk3 = NewButton<QCheckBox>(gbx1, "chk3", "After the last picture, go on with the first.", QRect(12, 246, 380, 20));
    lbl4 = NewLabel(gbx1, "lbl4", "Start the slideshow after seconds without input (0: never):", QRect(12, 272, 295, 17));
    spn2 = NewSpinBox(gbx1, "spn2", 0, 86400, QRect(310, 269, 74, 23));
    chk4 = NewButton<QCheckBox>(gbx1, "chk4", "Play videos with their sound (the music pauses).",
                                QRect(12, 296, 380, 20));
    lbl6 = NewLabel(gbx1, "lbl6", "Slideshow: longest video, seconds (0: whole):", QRect(12, 322, 295, 17));
    spn3 = NewSpinBox(gbx1, "spn3", 0, 86400, QRect(310, 319, 74, 23));

    // The kiosk's settings.
    lbl7 = NewLabel(gbx1, "lbl7", "Screen mounted turned: turn the wall clockwise by (degrees):", QRect(12, 348, 295, 17));
    cbx1 = new QComboBox(gbx1);
    cbx1->setObjectName(QStringLiteral("cbx1"));
    cbx1->setGeometry(310, 345, 74, 23);
    // Each entry carries its degrees as a number beside the text. Filling and reading go by that
    // number, so neither the shown text nor the position in the list matters.
    for (const char* degrees : {"0", "90", "180", "270"})
        cbx1->addItem(QString::fromLatin1(degrees), QString::fromLatin1(degrees).toInt());
    lbl8 = NewLabel(gbx1, "lbl8", "Opening hours, e.g. Mon-Fri 08:00-18:00; Sat 10:00-14:00 (empty: always on):",
                    QRect(12, 374, 375, 17));
    edt2 = new QLineEdit(gbx1);
    edt2->setObjectName(QStringLiteral("edt2"));
    edt2->setGeometry(12, 392, 372, 23);
    lbl9 = NewLabel(gbx1, "lbl9", "Live folder, watched for new pictures (beside the package; empty: none):",
                    QRect(12, 422, 375, 17));
    edt3 = new QLineEdit(gbx1);
    edt3->setObjectName(QStringLiteral("edt3"));
    edt3->setGeometry(12, 440, 372, 23);

    btnOk = NewButton<QPushButton>(this, "btnOk", "&OK", QRect(248, 487, 75, 25));
    btnOk->setDefault(true);
    btnCancel = NewButton<QPushButton>(this, "btnCancel", "&Cancel", QRect(332, 487, 75, 25));
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Each call places its second control right after its first, so the calls have to follow the
    // chain from top to bottom. A new control belongs between its neighbours here as well as on
    // the form.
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

    // Comes last, when all controls have been created and named.
    tlmController1 = new TtlmController(this);
    tlmController1->FormCreated();
}

// Windows and any unknown number share the default branch. A platform added to the enumeration
// needs a case here; without one ShowAvailablePlatforms would enable or disable rdo1 on its behalf
// and overwrite the state found for Windows.
QRadioButton* TPackageExportForm::PlatformButton(int platform) const
{
    switch (platform) {
    case ppLinux: return rdo2;
    case ppLinuxArm64: return rdo3;
    default: return rdo1;
    }
}

// Expects the wanted platform to be checked already, since it may move that choice. It disables
// each button whose player is absent, gives it a tooltip naming the folder searched, and lists the
// absent ones in lbl5.
void TPackageExportForm::ShowAvailablePlatforms()
{
    const TtlmObject translator(QStringLiteral("TPackageExportForm"));
    QStringList missing;
    int firstAvailable = -1;
    for (int platform = 0; platform < KPackagePlatformCount; ++platform) {
        QRadioButton* button = PlatformButton(platform);
        // A folder of that name does not count, nor does a path that leads nowhere.
        const bool available = QFileInfo(PackagePlayerProgram(platform)).isFile();
        button->setEnabled(available);
        if (available) {
            // Clears the tooltip of a platform that can be chosen.
            button->setToolTip(QString());
            // Keeps the lowest platform number found, which is the replacement used at the end.
            if (firstAvailable < 0)
                firstAvailable = platform;
            continue;
        }
        button->setToolTip(translator.Format(QStringLiteral("NoPlayer"), QStringLiteral("No player in \"%s\"."),
                                             ShownPath(QDir::toNativeSeparators(SystemFileFolder(platform)))));
        // A caption may hold an ampersand marking its shortcut key; in the label's running text it
        // would be out of place.
        missing << button->text().remove(QLatin1Char('&'));
    }
    lbl5->setText(missing.isEmpty() ? QString()
                                    : translator.Format(QStringLiteral("NotInstalled"),
                                                        QStringLiteral("Not in this installation: %s."),
                                                        missing.join(QStringLiteral(", "))));
    // Nothing to choose from: the choice stays as asked, greyed out with the
    // rest, and the export makes a package without a player, as it always did.
    QRadioButton* checked = rdo1->isChecked() ? rdo1 : rdo2->isChecked() ? rdo2 : rdo3;
    // Say Linux ARM was asked for and only the Windows player is present: rdo3 is checked but
    // disabled, so the choice moves to rdo1. If the x86-64 player were there as well, Windows
    // would still win as the first one found. A choice whose player exists is left alone.
    if (!checked->isEnabled() && firstAvailable >= 0)
        PlatformButton(firstAvailable)->setChecked(true);
}

// The folder beside the edit field: a convenience, the field stays the truth.
void TPackageExportForm::btn1Click()
{
    // The call works on a copy, so the field keeps what the user typed unless a folder is really
    // chosen.
    QString folder = edt1->text();
    if (Dialogs().BrowseForFolder(windowTitle(), QString(), folder))
        edt1->setText(QDir::toNativeSeparators(folder));
}

// Returns the message to show, or an empty string when the opening hours can be used.
QString TPackageExportForm::ScheduleProblem() const
{
    const QString text = edt2->text();
    // Blank means always on and is a valid answer, so it has to be sorted out before the parser's
    // result is judged.
    if (text.trimmed().isEmpty())
        return QString();
    QString why;
    // The text is not blank here, so a schedule that comes out as always open is taken as the sign
    // that it could not be read; the parser's reason then goes into the message.
    if (!kelSchedule::FromText(text, &why).IsAlwaysOpen())
        return QString();
    return TtlmObject(QStringLiteral("TPackageExportForm"))
        .Format(QStringLiteral("BadSchedule"),
                QStringLiteral("The opening hours cannot be read: %s. Write days and times such as "
                               "\"Mon-Fri 08:00-18:00; Sat 10:00-14:00\"."),
                why);
}

// The OK button is connected to QDialog::accept, which is virtual, so the click arrives here. With
// unreadable hours the form stays open and the focus goes to the field to correct.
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

// Returns true when the parameter was updated. On Cancel or an unreadable schedule it returns
// false and the parameter is exactly as it was passed in.
bool ExecutePackageExportForm(QWidget* owner, TPackageExportParameter& parameter)
{
    TPackageExportForm form(owner);
    form.edt1->setText(parameter.Folder);
    form.PlatformButton(parameter.Platform)->setChecked(true);
    // Has to follow the line that checks the platform: run earlier, its replacement for a missing
    // player would be overwritten by the parameter's choice.
    form.ShowAvailablePlatforms();
    form.chk1->setChecked(parameter.HideCursor);
    form.chk2->setChecked(parameter.HideCloseButton);
    // Values pass through the box's limits: 0 seconds would show as 1 and be returned as 1 after
    // OK.
    form.spn1->setValue(parameter.SlideshowSeconds);
    form.chk3->setChecked(parameter.SlideshowLoop);
    form.spn2->setValue(parameter.IdleSlideshowSeconds);
    form.chk4->setChecked(parameter.VideoSound);
    form.spn3->setValue(parameter.VideoMaxSeconds);
    // findData gives -1 for an angle not in the list. A rotation of 45 thus selects entry 0 and
    // comes back as 0 degrees, instead of leaving the box without a choice.
    form.cbx1->setCurrentIndex(qMax(0, form.cbx1->findData(parameter.Rotation)));
    form.edt2->setText(parameter.Schedule);
    form.edt3->setText(parameter.WatchFolder);
    if (Dialogs().ExecuteForm(form) != QDialog::Accepted)
        return false;
    // A form answered without its OK button is checked here.
    const QString problem = form.ScheduleProblem();
    if (!problem.isEmpty()) {
        Dialogs().ShowMessage(problem, mkWarning);
        // By now the form is closed, so the settings entered in it are dropped along with it.
        return false;
    }
    parameter.Folder = form.edt1->text();
    // Windows is the answer whenever neither Linux button is checked. The buttons are read even if
    // disabled, so with no player at all the platform asked for is returned unchanged.
    parameter.Platform = form.rdo3->isChecked() ? ppLinuxArm64 : form.rdo2->isChecked() ? ppLinux : ppWindows;
    parameter.HideCursor = form.chk1->isChecked();
    parameter.HideCloseButton = form.chk2->isChecked();
    parameter.SlideshowSeconds = form.spn1->value();
    parameter.SlideshowLoop = form.chk3->isChecked();
    parameter.IdleSlideshowSeconds = form.spn2->value();
    parameter.VideoSound = form.chk4->isChecked();
    parameter.VideoMaxSeconds = form.spn3->value();
    // Reads the number stored with the entry: the fourth entry gives 270.
    parameter.Rotation = form.cbx1->currentData().toInt();
    // Trimmed, so that a field holding only spaces is stored as empty, which the form treats as
    // always on; the live folder is handled alike, empty meaning none.
    parameter.Schedule = form.edt2->text().trimmed();
    parameter.WatchFolder = form.edt3->text().trimmed();
    return true;
}
