#ifndef FILEOPENUTIL_H
#define FILEOPENUTIL_H

#include "TLMObject.h"

#include <QString>

#include <functional>

// Whether two names name the same file by the rule of the platform's file
// systems: letter case counts on Linux (a.kmf and A.kmf are two files) and not
// on Windows.
Qt::CaseSensitivity FileNameCaseSensitivity();
bool SameFileName(const QString& a, const QString& b);

class TFileOpenUtility;
// Each handler is called with ok = false and sets it to report success.
using TFileEvent = std::function<void(TFileOpenUtility* sender, bool& ok)>;
using TFileNameEvent = std::function<void(TFileOpenUtility* sender, const QString& fileName, bool& ok)>;

// The document state machine of new, open, save, save as and close, with the
// modified mark and its prompts; it knows nothing of the content, which its
// owner reads, writes and empties in the four events. Prompts and dialogs go
// through Dialogs() (DialogService.h).
//
// States as (FileName, IsNew): initial ("", true); closed ("", false); new
// (NewFileName, true) after NewFile or a failed open; on a file (path, false)
// after an open or a save.
class TFileOpenUtility
{
public:
    TFileOpenUtility();

    QString FileName() const { return FFileName; }
    bool IsNew() const { return FIsNew; }
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }

    QString Filter;
    QString DefaultExt;
    QString NewFileName = QStringLiteral("New File");
    TtlmObject Translator{QStringLiteral("TFileOpenUtility")};

    TFileEvent OnCloseFile;
    TFileEvent OnNewFile;
    TFileNameEvent OnOpenFile;
    TFileNameEvent OnSaveFile;

    // All return true on success; false when refused, cancelled or failed.
    bool CloseFile(bool skipPrompt);
    bool NewFile();
    bool OpenFileWithDialog(bool askIfOpen);
    bool OpenFile(const QString& fileName, bool askIfOpen);
    bool SaveFileAs();
    bool SaveFile();

private:
    bool OpenNamed(const QString& fileName, bool askIfOpen);
    bool IsAlreadyOpen(const QString& fileName) const;
    QString DialogTitle(bool save) const;

    QString FFileName;
    bool FIsNew = true;
    bool FModified = false;
};

#endif // FILEOPENUTIL_H
