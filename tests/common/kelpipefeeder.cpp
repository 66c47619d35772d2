#include "kelpipefeeder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

kelPipeFeeder::kelPipeFeeder(const QString& path) : mPath(path), mWriterFd(-1)
{
    // A reader that stops early must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    QFile::remove(path);
    mValid = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

kelPipeFeeder::~kelPipeFeeder()
{
    Join();
    if (mWriterFd >= 0)
        ::close(mWriterFd);
    else
        ProbeReader(); // a reader blocked in open() would hang its thread's join
    QFile::remove(mPath);
}

// Opening for writing without blocking succeeds only while a reader has the
// pipe open (or waits in open()); otherwise it fails with ENXIO.
int kelPipeFeeder::OpenForWriting() const
{
    return ::open(QFile::encodeName(mPath).constData(), O_WRONLY | O_NONBLOCK);
}

bool kelPipeFeeder::ProbeReader() const
{
    const int fd = OpenForWriting();
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool kelPipeFeeder::WaitForReader(int timeoutMs)
{
    if (mWriterFd >= 0)
        return true;
    QElapsedTimer timer;
    timer.start();
    while ((mWriterFd = OpenForWriting()) < 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    // Blocking writes from here: the pipe holds only 64 KiB at a time.
    ::fcntl(mWriterFd, F_SETFL, ::fcntl(mWriterFd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

bool kelPipeFeeder::Feed(const QByteArray& bytes, int timeoutMs)
{
    Join();
    if (!WaitForReader(timeoutMs))
        return false;
    const int fd = mWriterFd;
    mWriterFd = -1;
    mWriter = std::thread([fd, bytes]() {
        const char* p = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the reader gave up: nothing more to do
            p += n;
            left -= n;
        }
        ::close(fd);
    });
    return true;
}

bool kelPipeFeeder::FeedPart(const QByteArray& bytes, int timeoutMs)
{
    Join();
    if (!WaitForReader(timeoutMs))
        return false;
    // Small parts only: the pipe takes 64 KiB without a reader reading.
    return bytes.size() <= 65536 && ::write(mWriterFd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

void kelPipeFeeder::Join()
{
    if (mWriter.joinable())
        mWriter.join();
}

bool kelPipeFeeder::MoveTo(const QString& path)
{
    QFile::remove(path);
    if (!QFile::rename(mPath, path))
        return false;
    mPath = path;
    return true;
}
