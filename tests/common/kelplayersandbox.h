#ifndef KELPLAYERSANDBOX_H
#define KELPLAYERSANDBOX_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The files around an end-to-end run of the player: one temporary folder for
// the test program, a fresh HOME in it for each player started, an empty
// folder to show, and files written where a test wants them. Test thread.
class kelPlayerSandbox
{
public:
    bool IsValid() const { return mDir.isValid(); }
    QString Path() const { return mDir.path(); }
    QString FilePath(const QString& relative) const { return mDir.filePath(relative); }

    // A HOME no player has used yet: name followed by a running number.
    QString NewHome(const QString& name = "home");
    // How many homes were handed out.
    int HomeCount() const { return mHomes; }
    // A folder without pictures (a wall with nothing on it).
    QString EmptyFolder();
    // Writes content to the relative path (folders made as needed); ends the
    // test program when that fails, since nothing after it would mean anything.
    QString Write(const QString& relative, const QByteArray& content);

    // The log files the player wrote under home, oldest first.
    static QStringList LogFiles(const QString& home);
    // The one log file under home, or a short note in angle brackets saying
    // why there is none to read.
    static QByteArray ReadLog(const QString& home);

private:
    QTemporaryDir mDir;
    int mHomes = 0;
};

#endif // KELPLAYERSANDBOX_H
