#include "kelfilehold.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

kelFileHold::kelFileHold(const QString& path, const QByteArray& bytes) : mPath(path), mValid(false), mFd(-1)
{
    // The kernel tells the holder of a broken lease with SIGIO, whose default
    // action ends the process; the test asks for the state instead.
    ::signal(SIGIO, SIG_IGN);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return;
    file.close();
    mValid = Hold();
}

kelFileHold::~kelFileHold()
{
    Release();
}

bool kelFileHold::Hold()
{
    Release();
    mFd = ::open(QFile::encodeName(mPath).constData(), O_RDONLY | O_CLOEXEC);
    if (mFd < 0)
        return false;
    if (::fcntl(mFd, F_SETLEASE, F_WRLCK) != 0) {
        ::close(mFd);
        mFd = -1;
        return false;
    }
    return true;
}

bool kelFileHold::Opened() const
{
    // A reader's open breaks the write lease: the lease then reports the
    // type it is being broken down to.
    return mFd >= 0 && ::fcntl(mFd, F_GETLEASE) != F_WRLCK;
}

bool kelFileHold::WaitForReader(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!Opened()) {
        if (mFd < 0 || timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

void kelFileHold::Release()
{
    if (mFd < 0)
        return;
    ::fcntl(mFd, F_SETLEASE, F_UNLCK);
    ::close(mFd);
    mFd = -1;
}

bool kelFileHold::MoveTo(const QString& path)
{
    if (!QFile::rename(mPath, path))
        return false;
    mPath = path;
    return true;
}
