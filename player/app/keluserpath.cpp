#include "keluserpath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

QString kelUserPath::UserFolder()
{
    return QDir::homePath() + "/." + "Kelvora";
}

kelUserPath::kelUserPath() : QObject(nullptr)
{
    const QString userPath = UserFolder();
    mUserDir = QDir(userPath);
    if (!mUserDir.exists() && !QDir().mkpath(userPath))
        std::fputs("Error when create user path.\n", stderr);
    mSystemDir = QDir(QCoreApplication::applicationDirPath());
}

QDir kelUserPath::GetUserSubPath(const QString& name, bool create)
{
    const QString path = mUserDir.path() + "/" + name;
    QDir dir(path);
    if (!dir.exists() && create && !QDir().mkpath(path))
        std::fputs("Error when create user sub path.\n", stderr);
    return dir;
}

QDir kelUserPath::GetSystemSubPath(const QString& name) const
{
    return QDir(mSystemDir.path() + "/" + name);
}

bool kelUserPath::IsUserSubPathExists(const QString& name) const
{
    return QDir(mUserDir.path() + "/" + name).exists();
}

bool kelUserPath::RemoveUserSubPath(const QString& name)
{
    const QDir dir(mUserDir.path() + "/" + name);
    if (!dir.exists())
        return true;
    return RemovePath(dir);
}

bool kelUserPath::RemovePath(const QDir& dir)
{
    // Links are removed as links: following a link to a folder would empty a
    // folder outside the tree.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!RemovePath(QDir(dir.path() + "/" + name)))
            return false;
    }
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        if (info.isDir() && !info.isSymLink())
            continue;
        if (!QFile::remove(info.filePath()))
            return false;
    }
    return QDir().rmdir(dir.path());
}

// Where a path that may not exist yet really lies: its deepest existing
// ancestor with every link resolved, then the rest, which will be created as
// plain folders (so "." and ".." in it can be resolved by name).
QString kelUserPath::RealPath(const QString& path)
{
    // Not QFileInfo::absoluteFilePath: it would resolve ".." by name, where
    // the file system resolves it after following the link before it.
    QString existing = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + "/" + path;
    QStringList rest;
    while (!QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf('/');
        if (slash <= 0) {
            existing = "/";
            break;
        }
        rest.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((real.isEmpty() ? existing : real) + "/" + rest.join('/'));
}

bool kelUserPath::CopyPath(const QDir& source, const QDir& target)
{
    // A target inside the source would be copied into itself without end,
    // also when a link on the way to the target leads back into the source.
    const QString from = QFileInfo(source.path()).canonicalFilePath();
    const QString to = RealPath(target.path());
    if (!from.isEmpty() && (from == "/" || to == from || to.startsWith(from + "/")))
        return false;
    QStringList chain;
    return CopyTree(source, target, chain);
}

// chain: the real folders from the top of the copy down to this one. A link
// back to one of them would be copied forever, so such a tree fails.
bool kelUserPath::CopyTree(const QDir& source, const QDir& target, QStringList& chain)
{
    const QString real = QFileInfo(source.path()).canonicalFilePath();
    if (!real.isEmpty() && chain.contains(real))
        return false;
    if (!target.exists() && !QDir().mkpath(target.path()))
        return false;
    chain.append(real);
    bool ok = true;
    for (const QString& name : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!CopyTree(QDir(source.path() + "/" + name), QDir(target.path() + "/" + name), chain)) {
            ok = false;
            break;
        }
    }
    if (ok) {
        for (const QString& name : source.entryList(QDir::Files)) {
            if (!QFile::copy(source.path() + "/" + name, target.path() + "/" + name)) {
                ok = false;
                break;
            }
        }
    }
    chain.removeLast();
    return ok;
}
