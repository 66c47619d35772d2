/*
 * Sets and clears a file's immutable flag by running the chattr tool, and counts only a normal
 * exit with code 0 as success.
 */
#include "kelimmutablefile.h"

#include <QProcess>

kelImmutableFile::kelImmutableFile(const QString& path) : mPath(path), mImmutable(Chattr("+i", path)) {}

kelImmutableFile::~kelImmutableFile()
{
    Release();
}

bool kelImmutableFile::Release()
{
    if (!mImmutable)
        return true;
    // After a failure the flag stays true, so the destructor tries again.
    mImmutable = !Chattr("-i", mPath);
    return !mImmutable;
}

bool kelImmutableFile::Chattr(const QString& flag, const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("chattr"), {flag, path});
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
