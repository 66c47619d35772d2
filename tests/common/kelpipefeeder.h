#ifndef KELPIPEFEEDER_H
#define KELPIPEFEEDER_H

#include <QByteArray>
#include <QString>
#include <thread>

// A named pipe that stands in for a picture file, so that a test controls
// when a decode may go on: a reader's open() blocks until the test feeds the
// pipe. Every open by a reader is one decode of the "file", which makes the
// number of decodes observable.
class kelPipeFeeder
{
public:
    explicit kelPipeFeeder(const QString& path);
    ~kelPipeFeeder(); // unblocks a reader still waiting (with no data) and removes the pipe

    QString Path() const { return mPath; }
    bool IsValid() const { return mValid; }

    // True once a reader has the pipe open (is blocked in open() or reading).
    bool HasReader() const;
    // Waits (polling, up to timeoutMs) for a reader.
    bool WaitForReader(int timeoutMs = 30000) const;
    // Writes bytes to the waiting reader from a helper thread and closes the
    // pipe; false when no reader came within timeoutMs.
    bool Feed(const QByteArray& bytes, int timeoutMs = 30000);
    // Waits for the last Feed's writer to finish.
    void Join();

private:
    int OpenForWriting() const;

    QString mPath;
    bool mValid;
    std::thread mWriter;
};

#endif // KELPIPEFEEDER_H
