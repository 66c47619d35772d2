#ifndef PACKAGEEXPORTFRM_H
#define PACKAGEEXPORTFRM_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TtlmController;

// What an export makes and where. Platform: 0 Windows, 1 Linux.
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
};

enum TPackagePlatform { ppWindows = 0, ppLinux = 1 };

// The parameter every export starts from; nothing is remembered between
// exports. The folder is the root of the system drive on Windows; on other
// systems, where users may not write there, it is the home folder.
TPackageExportParameter DefaultPackageExportParameter();

// The export dialog: target folder, platform, the two display switches and
// the slideshow.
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
    QRadioButton* rdo1;
    QRadioButton* rdo2;
    QCheckBox* chk1;
    QCheckBox* chk2;
    QLabel* lbl3;
    QSpinBox* spn1;
    QCheckBox* chk3;
    QLabel* lbl4;
    QSpinBox* spn2;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    TtlmController* tlmController1;

private:
    void btn1Click();
};

// Fills the dialog from parameter and runs it modally (through Dialogs(), so
// a test can answer it). On OK the parameter takes the dialog's values, the
// folder exactly as typed, and the result is true; otherwise the parameter
// is left as it was.
bool ExecutePackageExportForm(QWidget* owner, TPackageExportParameter& parameter);

#endif // PACKAGEEXPORTFRM_H
