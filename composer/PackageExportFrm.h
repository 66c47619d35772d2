#ifndef PACKAGEEXPORTFRM_H
#define PACKAGEEXPORTFRM_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TtlmController;

// What an export makes and where. Platform: 0 Windows, 1 Linux x86-64,
// 2 Linux ARM 64-bit (TPackagePlatform).
struct TPackageExportParameter
{
    QString Folder;
    int Platform = 0;
    bool HideCursor = false;
    bool HideCloseButton = false;
    // The slideshow of the exported package: seconds per picture, going on
    // with the first after the last, seconds without input before it starts
    // by itself (0: never).
    int SlideshowSeconds = 3;
    bool SlideshowLoop = false;
    int IdleSlideshowSeconds = 0;
    // Videos play with their sound (the music pauses meanwhile); a slideshow
    // cuts a video after so many seconds (0: the whole video).
    bool VideoSound = true;
    int VideoMaxSeconds = 0;
    // A screen mounted turned: degrees clockwise (0, 90, 180, 270); the
    // opening hours ("" for always on); a folder beside the package that the
    // wall keeps watching for new pictures ("" for none).
    int Rotation = 0;
    QString Schedule;
    QString WatchFolder;
};

enum TPackagePlatform { ppWindows = 0, ppLinux = 1, ppLinuxArm64 = 2 };
const int KPackagePlatformCount = 3;

// The parameter every export starts from; nothing is remembered between
// exports. The folder is the root of the system drive on Windows; on other
// systems, where users may not write there, it is the home folder.
TPackageExportParameter DefaultPackageExportParameter();

// The export dialog: target folder, platform, the two display switches, the
// slideshow, the videos, and the kiosk's screen turn, opening hours and live
// folder.
class TPackageExportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPackageExportForm(QWidget* owner = nullptr);

    QGroupBox* gbx1;
    QLabel* lbl1;
    QLineEdit* edt1;
    QToolButton* btn1;
    QLabel* lbl2;
    QLabel* img1;
    QLabel* img2;
    QLabel* img3;
    QRadioButton* rdo1;
    QRadioButton* rdo2;
    QRadioButton* rdo3;
    // Why a platform cannot be chosen: one line per platform whose player
    // this installation lacks; empty when every one is there.
    QLabel* lbl5;
    QCheckBox* chk1;
    QCheckBox* chk2;
    QLabel* lbl3;
    QSpinBox* spn1;
    QCheckBox* chk3;
    QCheckBox* chk4;
    QLabel* lbl6;
    QSpinBox* spn3;
    QLabel* lbl4;
    QSpinBox* spn2;
    QLabel* lbl7;
    QComboBox* cbx1;
    QLabel* lbl8;
    QLineEdit* edt2;
    QLabel* lbl9;
    QLineEdit* edt3;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    TtlmController* tlmController1;

    // OK closes the dialog only with opening hours the player reads.
    void accept() override;
    // Empty when the opening hours read as the player reads them; else the
    // message that says what is wrong (translated).
    QString ScheduleProblem() const;

    // The platform's choice (TPackagePlatform).
    QRadioButton* PlatformButton(int platform) const;
    // Greys out each platform whose player this installation lacks, with the
    // reason beside the choices and on the button; a platform asked for that
    // is greyed out gives way to the first one that is there.
    void ShowAvailablePlatforms();

private:
    void LayOut();
    void ApplyLayout();
    void btn1Click();
};

// Fills the dialog from parameter and runs it modally (through Dialogs(), so
// a test can answer it). On OK the parameter takes the dialog's values, the
// folder exactly as typed, and the result is true; otherwise the parameter
// is left as it was. Platforms whose player folder this installation lacks
// are greyed out (see ShowAvailablePlatforms). Opening hours that do not read
// are told (Dialogs()) and give false.
bool ExecutePackageExportForm(QWidget* owner, TPackageExportParameter& parameter);

#endif // PACKAGEEXPORTFRM_H
