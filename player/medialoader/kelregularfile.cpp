#include "kelregularfile.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
QString FileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}
#endif

} // namespace

// The opened file is checked again: the name may have been given to a pipe in
// between, and the non-blocking open keeps that from hanging here.
bool kelRegularFile::Open(const QString& fileName, QFile& file, QString& error)
{
#ifdef Q_OS_WIN
    const QFileInfo info(fileName);
    if (!info.exists()) {
        error = "the file does not exist";
        return false;
    }
    if (!info.isFile()) {
        error = "the name is not a regular file";
        return false;
    }
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    return true;
#else
    if (fileName.isEmpty()) {
        error = "no file name";
        return false;
    }
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = QString("the name is %1").arg(FileKind(st.st_mode));
        return false;
    }
    int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A lease on the file (a file server's, say) turns a non-blocking open
    // away until its holder has let go; a regular file is worth that wait,
    // which the kernel bounds.
    if (fd < 0 && (errno == EWOULDBLOCK || errno == EAGAIN))
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "the name is not a regular file";
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
    return true;
#endif
}

// Reads in pieces up to one byte past the limit: asking for the limit at once
// would allocate all of it for every small file, and the size told when it
// was opened may no longer hold.
bool kelRegularFile::ReadAll(QFile& file, qint64 maxBytes, QByteArray& bytes, QString& error)
{
    bytes.clear();
    if (file.size() > maxBytes) {
        error = QString("the file is larger than %1 bytes").arg(maxBytes);
        return false;
    }
    bytes.reserve(int(qBound<qint64>(0, file.size(), maxBytes)));
    char piece[64 * 1024];
    for (;;) {
        const qint64 n = file.read(piece, qMin<qint64>(sizeof piece, maxBytes + 1 - bytes.size()));
        if (n < 0) {
            error = file.errorString();
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(piece, int(n));
        if (bytes.size() > maxBytes) {
            error = QString("the file is larger than %1 bytes").arg(maxBytes);
            bytes.clear();
            return false;
        }
    }
    return true;
}
