#include "FileWriteUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Qt's text for a failed step, or the system's own when Qt has none (its
// default text says only "Unknown error").
QString DeviceReason(const QFileDevice& device)
{
    if (device.error() != QFileDevice::NoError && !device.errorString().isEmpty()
        && device.errorString() != QLatin1String("Unknown error"))
        return device.errorString();
    const QString system = LastSystemError();
    return system.isEmpty() ? device.errorString() : system;
}

} // namespace

QString LastSystemError()
{
    return qt_error_string(-1);
}

QString SystemErrorText(int errorNumber)
{
    return qt_error_string(errorNumber);
}

QString WithReason(const QString& message, const QString& reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char('\n') + reason;
}

TWholeFileWriter::TWholeFileWriter(const QString& fileName) : FFile(fileName)
{
    // Never the target itself: a failure there would leave half a file.
    FFile.setDirectWriteFallback(false);
}

bool TWholeFileWriter::Open(QString* reason)
{
    errno = 0;
    if (FFile.open(QIODevice::WriteOnly))
        return true;
    *reason = DeviceReason(FFile);
    return false;
}

bool TWholeFileWriter::Write(const char* data, qint64 size, QString* reason)
{
    errno = 0;
    if (FFile.write(data, size) == size)
        return true;
    return Fail(reason, DeviceReason(FFile));
}

bool TWholeFileWriter::Commit(QString* reason)
{
    // The buffered rest goes out first: a write that fails here (a full disk)
    // would otherwise still count as a success of commit().
    errno = 0;
    if (!FFile.flush())
        return Fail(reason, DeviceReason(FFile));
#ifdef Q_OS_UNIX
    // Some file systems (network ones) report a full disk or a broken medium
    // only when the data is synced; commit() would ignore that too.
    errno = 0;
    if (::fsync(FFile.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return Fail(reason, LastSystemError());
#endif
    errno = 0;
    if (!FFile.commit() || FFile.error() != QFileDevice::NoError) {
        *reason = DeviceReason(FFile);
        return false;
    }
    return true;
}

bool TWholeFileWriter::Fail(QString* reason, const QString& why)
{
    *reason = why;
    FFile.cancelWriting();
    return false;
}

bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString* reason)
{
    TWholeFileWriter writer(fileName);
    return writer.Open(reason) && writer.Write(bytes.constData(), bytes.size(), reason) && writer.Commit(reason);
}

bool CopyWholeFile(const QString& source, const QString& target, QString* reason)
{
    if (source.isEmpty()) {
        *reason = SystemErrorText(ENOENT);
        return false;
    }
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) {
        *reason = sourceInfo.exists() ? QStringLiteral("Not a regular file") : SystemErrorText(ENOENT);
        return false;
    }
    QFile in(source);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) {
        *reason = DeviceReason(in);
        return false;
    }
    // A link in the target folder is replaced, not followed: the copy must
    // not land in the file it points at.
    if (QFileInfo(target).isSymLink() && !QFile::remove(target)) {
        *reason = QStringLiteral("cannot replace the link (%1)").arg(LastSystemError());
        return false;
    }
    TWholeFileWriter out(target);
    if (!out.Open(reason))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        errno = 0;
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            *reason = DeviceReason(in);
            return false;
        }
        if (n == 0)
            break;
        if (!out.Write(buffer.constData(), n, reason))
            return false;
    }
    if (!out.Commit(reason))
        return false;
    QFile::setPermissions(target, in.permissions());
    return true;
}

bool MakeFolder(const QString& folder, QString* reason)
{
#ifdef Q_OS_UNIX
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    *reason = LastSystemError();
    return false;
#else
    if (QDir().mkdir(folder))
        return true;
    const QString system = LastSystemError();
    *reason = system.isEmpty() ? SystemErrorText(EACCES) : system;
    return false;
#endif
}

void SetHidden(const QString& path, bool hidden)
{
#ifdef Q_OS_WIN
    const auto* name = reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16());
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(name, hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD(FILE_ATTRIBUTE_HIDDEN));
#else
    Q_UNUSED(path);
    Q_UNUSED(hidden);
#endif
}

bool MoveReplacing(const QString& from, const QString& to, QString* reason)
{
#ifdef Q_OS_WIN
    // Replacing is for files; a folder moves only where nothing is.
    const DWORD flags = QFileInfo(from).isDir() ? 0 : MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), flags))
        return true;
#else
    auto bare = [](QString path) {
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return QFile::encodeName(path);
    };
    if (std::rename(bare(from).constData(), bare(to).constData()) == 0)
        return true;
#endif
    *reason = LastSystemError();
    return false;
}
