#ifndef KELFILEHOLD_H
#define KELFILEHOLD_H

#include <QByteArray>
#include <QString>

// A regular picture file that a test can hold shut: while held, every open()
// of it waits until the test lets go (a write lease; the kernel ends the wait
// by itself after its lease-break time, 45 s by default). This lets a test
// stop a loader inside a decode and see whether a file was opened at all,
// with real files on disk. (The loaders refuse named pipes, which served this
// purpose before.)
class kelFileHold
{
public:
    // Writes bytes to path and holds the file.
    kelFileHold(const QString& path, const QByteArray& bytes);
    // Lets go, so that no reader is left waiting.
    ~kelFileHold();

    QString Path() const { return mPath; }
    bool IsValid() const { return mValid; }

    // Waits (up to timeoutMs) until a reader tries to open the file.
    bool WaitForReader(int timeoutMs = 30000);
    // Whether a reader has tried to open the file since it was last held.
    bool Opened() const;
    // Lets waiting and later readers in.
    void Release();
    // Holds the file again; false while a reader still has it open.
    bool Hold();
    // Renames the file; a reader waiting in open() keeps waiting for it.
    bool MoveTo(const QString& path);

private:
    QString mPath;
    bool mValid;
    int mFd;
};

#endif // KELFILEHOLD_H
