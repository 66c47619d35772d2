#ifndef DIALOGSERVICE_H
#define DIALOGSERVICE_H

#include "MessageFrm.h"

#include <QString>
#include <QStringList>

class QDialog;

// Every modal question, file dialog, folder browser and message box of the
// composer goes through Dialogs(), so that a test can stand in for the user:
//
//   class TScriptedDialogs : public TDialogService { ... answers from a queue ... };
//   TScriptedDialogs script;
//   SetDialogService(&script);   // from now on every dialog asks the script
//   ...
//   SetDialogService(nullptr);   // back to the real dialogs
//
// tests/composer/scripteddialogs.h is such a script, ready for use. Code that
// shows a message calls Dialogs().ShowMessage rather than ShowMessageForm, so
// that tests see it; the Qt service passes it on to ShowMessageForm.
// The program never calls SetDialogService and gets the Qt dialogs below. The
// service is not owned: whoever sets one keeps it alive until it is unset.
// Everything runs on the GUI thread, so no locking.
class TDialogService
{
public:
    enum TAnswer { daYes, daNo, daCancel };

    // What the open and save dialogs get. Filter is in the composer's own
    // form: description and pattern pairs, all separated by vertical bars, as
    // in "Kelvora Media File (*.kmf)|*.kmf|All Files (*.*)|*.*||"; the
    // first pair is selected. DefaultExt ("kmf", no dot) is added when the
    // user types a name without one. FileName is the name proposed; the
    // dialog opens in its folder, or where projects were last chosen
    // (TChooserFolders) when it names none.
    struct TFileDialogOptions
    {
        QString Title;
        QString Filter;
        QString DefaultExt;
        QString FileName;
    };

    virtual ~TDialogService();

    // Question icon, buttons Yes, No and Cancel; caption is the application
    // title. Closing the box counts as Cancel.
    virtual TAnswer AskYesNoCancel(const QString& caption, const QString& text) = 0;
    // Question icon, buttons Yes and No; true for Yes. Closing counts as No.
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    // Open dialog that accepts names of missing files too. True and the
    // chosen path in fileName on OK.
    virtual bool OpenFileName(const TFileDialogOptions& options, QString& fileName) = 0;
    // Save dialog that asks before an existing file is overwritten.
    virtual bool SaveFileName(const TFileDialogOptions& options, QString& fileName) = 0;
    // Picture-open dialog, opening in folder: several existing files, in the
    // order returned.
    virtual bool OpenPictureFiles(const QString& filter, const QString& folder, QStringList& fileNames) = 0;
    // Folder browser: folders of the file system only, rooted at root when
    // given, folder preselected when it exists; the chosen folder on OK.
    virtual bool BrowseForFolder(const QString& title, const QString& root, QString& folder) = 0;
    // The composer's message box (ShowMessageForm): true exactly when a
    // question was confirmed with OK.
    virtual bool ShowMessage(const QString& text, TMessageKind kind) = 0;
    // The same box with one more button beside Close, captioned action (for
    // example "&Open Folder"): true when the user pressed that button.
    virtual bool ShowMessageWithAction(const QString& text, TMessageKind kind, const QString& action) = 0;
    // Runs one of the composer's own modal forms, filled by its caller, and
    // returns its QDialog result; a test may set the form's controls and
    // return Accepted or Rejected instead.
    virtual int ExecuteForm(QDialog& form);
};

// The service in use: the one set last, or the Qt dialogs.
TDialogService& Dialogs();
// Replaces the service; nullptr goes back to the Qt dialogs.
void SetDialogService(TDialogService* service);

// The application title that captions the system question boxes and the
// folder browser. It is kept apart from the toolkit's display name, which
// the platform would append to the caption of every window.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The Qt name filters of a filter in the composer's form: "Kelvora Media
// File (*.kmf)|*.kmf|All Files (*.*)|*.*||" gives "Kelvora Media File
// (*.kmf)" and "All Files (*)". Patterns are separated by ";" there and by
// blanks in Qt; "*.*" becomes "*" because on Linux it would miss files
// without a dot.
QStringList DialogNameFilters(const QString& filter);

#endif // DIALOGSERVICE_H
