#ifndef FILEWRITEUTIL_H
#define FILEWRITEUTIL_H

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Any thread: each object and call works on its own files.
//
// Writing the user's files so that a failure never leaves half of one (a
// project, the settings, a package's files): the content goes to a temporary
// file beside the target, which takes the target's place only once every byte
// is on the disk. QSaveFile alone does not promise that: its commit() reports
// success when writing out its last buffered bytes failed (a full disk), and
// the target is then replaced by an empty or shortened file. So every write
// here checks the flush and the system's answer before the file is replaced.
//
// Each failing call gives the system's reason ("No space left on device",
// "Permission denied") for the message the user sees and for the log.

// The system's description of the error the last failed system call left
// (errno; GetLastError on Windows).
QString LastSystemError();
// The system's description of an error number (errno values).
QString SystemErrorText(int errorNumber);

// A message with the system's reason on a line of its own beneath it; the
// message alone when there is no reason.
QString WithReason(const QString& message, const QString& reason);

// One file written whole or not at all. Open, Write as often as needed, then
// Commit; a failed step leaves the target as it was (the temporary file is
// removed when the writer goes) and gives the reason.
class TWholeFileWriter
{
public:
    explicit TWholeFileWriter(const QString& fileName);
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    bool Open(QString* reason);
    bool Write(const char* data, qint64 size, QString* reason);
    // Flushes, syncs and replaces the target.
    bool Commit(QString* reason);

private:
    bool Fail(QString* reason, const QString& why);

    QSaveFile FFile;
};

// Replaces fileName with bytes, whole or not at all.
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* reason);

// Copies the regular file source over target, whole or not at all; the copy
// keeps the source's permissions (a player must stay executable). A link at
// target is replaced, never written through. Anything but a regular file (a
// pipe, a device, a folder) is refused: it might never end.
bool CopyWholeFile(const QString& source, const QString& target, QString* reason);

// Creates one folder (its parent must exist).
bool MakeFolder(const QString& folder, QString* reason);

// Hides a file or folder from the system's folder views (Windows; elsewhere
// a name beginning with a dot does that).
void SetHidden(const QString& path, bool hidden);

// Gives the file or folder from the name to, in one step of the file system
// (both on the same one): a file already at to is replaced, never half.
bool MoveReplacing(const QString& from, const QString& to, QString* reason);

#endif // FILEWRITEUTIL_H
