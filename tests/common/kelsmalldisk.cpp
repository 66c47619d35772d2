/*
 * Mounts a size-limited tmpfs on a folder so that a test can really run out of space.
 * PrivateMounts has to succeed first, as the constructor mounts nothing until GPrivate is set.
 * Fill takes up free space with a filler file, and Unfill gives it back by removing that file.
 */
#include "kelsmalldisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool GPrivate = false;

const char KFillerName[] = "/.filler";

QString Errno()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool kelSmallDisk::PrivateMounts(QString* why)
{
    if (geteuid() != 0) {
        *why = QStringLiteral("not root");
        return false;
    }
    // Only the calling thread moves to the new namespace; threads started later inherit it, so
    // call this before starting others.
    if (unshare(CLONE_NEWNS) != 0) {
        *why = QStringLiteral("unshare: ") + Errno();
        return false;
    }
    // Nothing mounted here may reach the system's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = QStringLiteral("private /: ") + Errno();
        return false;
    }
    GPrivate = true;
    return true;
}

bool kelSmallDisk::Available()
{
    return GPrivate;
}

kelSmallDisk::kelSmallDisk(const QString& folder, qint64 bytes) : FFolder(QDir::cleanPath(folder))
{
    if (!GPrivate) {
        FError = QStringLiteral("no mount namespace of this test's own (kelSmallDisk::PrivateMounts)");
        return;
    }
    if (!QDir().mkpath(FFolder)) {
        FError = QStringLiteral("cannot make ") + FFolder;
        return;
    }
    // Mode 1777 lets users other than root create files here too.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=1777";
    if (mount("kelsmalldisk", QFile::encodeName(FFolder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              options.constData())
        != 0) {
        FError = QStringLiteral("mount: ") + Errno();
        return;
    }
    FMounted = true;
}

kelSmallDisk::~kelSmallDisk()
{
    // A detaching unmount works even while files on the disk are still open.
    if (FMounted)
        umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH);
}

qint64 kelSmallDisk::Free() const
{
    struct statvfs info;
    if (statvfs(QFile::encodeName(FFolder).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool kelSmallDisk::Fill(qint64 leave)
{
    const qint64 free = Free();
    if (free < 0)
        return false;
    const QByteArray filler = QFile::encodeName(FFolder + QLatin1String(KFillerName));
    const int fd = open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    // Page by page: the last page that fits is taken too.
    static const char page[4096] = {};
    // With 20480 bytes free and leave at 10000, three pages bring it to 8192 and the loop stops. A
    // full disk ends it earlier through the failed write.
    while (Free() > leave) {
        if (write(fd, page, sizeof page) != qint64(sizeof page))
            break;
    }
    close(fd);
    return Free() <= leave;
}

void kelSmallDisk::Unfill()
{
    QFile::remove(FFolder + QLatin1String(KFillerName));
}
