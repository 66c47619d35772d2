#ifndef KELPIPEFEEDER_H
#define KELPIPEFEEDER_H

#include <QByteArray>
#include <QString>
#include <thread>

// A named pipe that stands in for a picture file, so that a test controls
// when a decode may go on: a reader's open() blocks until the test takes the
// writing end, and its reads block until the test feeds the data. Every open
// by a reader is one decode of the "file", which makes the number of decodes
// observable.
class kelPipeFeeder
{
public:
    explicit kelPipeFeeder(const QString& path);
    // Ends a reader still waiting (it reads an empty file) and removes the pipe.
    ~kelPipeFeeder();

    QString Path() const { return mPath; }
    bool IsValid() const { return mValid; }

    // Waits (up to timeoutMs) for a reader to open the pipe and takes the
    // writing end: the reader's open() returns and its first read waits for
    // Feed. False when no reader came.
    bool WaitForReader(int timeoutMs = 30000);
    // Probes whether a reader has the pipe open now. The probe completes a
    // reader's open() and hands it an empty file: use it only where no reader
    // is expected.
    bool ProbeReader() const;
    // Writes bytes to the reader (taking the writing end first if needed)
    // from a helper thread, then closes the writing end.
    bool Feed(const QByteArray& bytes, int timeoutMs = 30000);
    // Writes the first part of the data and keeps the pipe open, so that the
    // reader gets past the start of the file and then waits in the middle.
    bool FeedPart(const QByteArray& bytes, int timeoutMs = 30000);
    // Waits for the last Feed's writer to finish.
    void Join();
    // Renames the pipe; a reader blocked in open() keeps waiting on it.
    bool MoveTo(const QString& path);

private:
    int OpenForWriting() const;

    QString mPath;
    bool mValid;
    int mWriterFd;
    std::thread mWriter;
};

#endif // KELPIPEFEEDER_H
