/*
 * Each operation settles its prompts first, then calls the owner's event, and changes the name,
 * new flag and modified mark only after the event reports success. New and open both pass through
 * CloseFile, which may go on to SaveFile and from there to SaveFileAs, so a refusal down that
 * chain ends the outer operation before its own event runs. An event that isn't set counts as a
 * failure.
 */
#include "FileOpenUtil.h"

#include "ComposerPlatform.h"
#include "DialogService.h"

#include <QFileInfo>
#include <QLoggingCategory>

Qt::CaseSensitivity FileNameCaseSensitivity()
{
    return TComposerPlatform::Current().FileNameCase;
}

bool SameFileName(const QString& a, const QString& b)
{
    return a.compare(b, FileNameCaseSensitivity()) == 0;
}

Q_LOGGING_CATEGORY(lcFileOpenUtility, "composer.document")

TFileOpenUtility::TFileOpenUtility() = default;

bool TFileOpenUtility::CloseFile(bool skipPrompt)
{
    // Saving a new document leads on to the Save As dialog; cancelling there makes SaveFile return
    // false, and the close is given up with the changes still marked.
    if (FModified && !skipPrompt) {
        const QString text = Translator.Format(QStringLiteral("FileModified"),
                                               QStringLiteral("File '%s' had been modified, do you want to save it?"),
                                               ShownPath(FFileName));
        switch (Dialogs().AskYesNoCancel(ApplicationTitle(), text)) {
        case TDialogService::daYes:
            if (!SaveFile())
                return false;
            break;
        case TDialogService::daNo:
            break;
        case TDialogService::daCancel:
            return false;
        }
    }
    if (!OnCloseFile)
        return false;
    bool ok = false;
    OnCloseFile(this, ok);
    if (!ok)
        return false;
    // Cleared only now, so the handler can still read the old name and flags from its sender, and
    // its refusal leaves them as they were.
    FFileName.clear();
    FIsNew = false;
    FModified = false;
    return true;
}

bool TFileOpenUtility::NewFile()
{
    if (!CloseFile(false))
        return false;
    if (!OnNewFile)
        return false;
    bool ok = false;
    OnNewFile(this, ok);
    if (!ok)
        return false;
    FFileName = NewFileName;
    FIsNew = true;
    FModified = false;
    return true;
}

bool TFileOpenUtility::OpenFileWithDialog(bool askIfOpen)
{
    if (!OnOpenFile)
        return false;
    QString chosen;
    if (!Dialogs().OpenFileName({DialogTitle(false), Filter, DefaultExt, QString()}, chosen))
        return false;
    return OpenNamed(chosen, askIfOpen);
}

bool TFileOpenUtility::OpenFile(const QString& fileName, bool askIfOpen)
{
    if (!OnOpenFile)
        return false;
    return OpenNamed(fileName, askIfOpen);
}

bool TFileOpenUtility::OpenNamed(const QString& fileName, bool askIfOpen)
{
    bool skipPrompt = false;
    if (IsAlreadyOpen(fileName)) {
        if (askIfOpen) {
            const QString text = Translator.Text(QStringLiteral("FileAlreadyOpened"),
                                                 QStringLiteral("This file already opened, do you want to open it anyway?"));
            if (!Dialogs().AskYesNo(ApplicationTitle(), text))
                return false;
        } else {
            // Re-reading the open file without asking drops its changes.
            skipPrompt = true;
        }
    }
    if (!CloseFile(skipPrompt))
        return false;
    bool ok = false;
    OnOpenFile(this, fileName, ok);
    if (!ok) {
        qCWarning(lcFileOpenUtility) << "Opening" << fileName << "failed; a new document takes its place";
        // NewFile closes once more, so the close handler runs a second time, but without a prompt
        // unless the open handler set the modified mark.
        NewFile();
        return false;
    }
    FFileName = fileName;
    FIsNew = false;
    FModified = false;
    return true;
}

bool TFileOpenUtility::SaveFileAs()
{
    if (!OnSaveFile)
        return false;
    QString chosen;
    if (!Dialogs().SaveFileName({DialogTitle(true), Filter, DefaultExt, FFileName}, chosen))
        return false;
    bool ok = false;
    OnSaveFile(this, chosen, ok);
    if (!ok)
        return false;
    FFileName = chosen;
    FIsNew = false;
    FModified = false;
    return true;
}

bool TFileOpenUtility::SaveFile()
{
    // A name no longer on disk, such as a file deleted since it was opened, goes to the Save As
    // dialog instead of being written again unasked.
    const QFileInfo info(FFileName);
    if (FIsNew || FFileName.isEmpty() || !info.exists() || info.isDir())
        return SaveFileAs();
    if (!OnSaveFile)
        return false;
    bool ok = false;
    OnSaveFile(this, FFileName, ok);
    if (!ok)
        return false;
    FIsNew = false;
    FModified = false;
    return true;
}

bool TFileOpenUtility::IsAlreadyOpen(const QString& fileName) const
{
    // A new document carries NewFileName only as a label, so it doesn't match a real file of that
    // name.
    return !FIsNew && SameFileName(fileName, FFileName);
}

QString TFileOpenUtility::DialogTitle(bool save) const
{
    return save ? QStringLiteral("Save As") : QStringLiteral("Open");
}
