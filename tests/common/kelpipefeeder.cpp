#include "kelpipefeeder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

kelPipeFeeder::kelPipeFeeder(const QString& path) : mPath(path)
{
    // A reader that stops early must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    QFile::remove(path);
    mValid = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

kelPipeFeeder::~kelPipeFeeder()
{
    Join();
    // A reader still blocked in open() would hang its thread's join forever.
    if (HasReader())
        Feed(QByteArray(), 1000);
    Join();
    QFile::remove(mPath);
}

// Opening for writing without blocking succeeds only while a reader has the
// pipe open; otherwise it fails with ENXIO.
int kelPipeFeeder::OpenForWriting() const
{
    return ::open(QFile::encodeName(mPath).constData(), O_WRONLY | O_NONBLOCK);
}

bool kelPipeFeeder::HasReader() const
{
    const int fd = OpenForWriting();
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool kelPipeFeeder::WaitForReader(int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (!HasReader()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool kelPipeFeeder::Feed(const QByteArray& bytes, int timeoutMs)
{
    Join();
    QElapsedTimer timer;
    timer.start();
    int fd;
    while ((fd = OpenForWriting()) < 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    // Blocking writes from here: the pipe holds only 64 KiB at a time.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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

void kelPipeFeeder::Join()
{
    if (mWriter.joinable())
        mWriter.join();
}
