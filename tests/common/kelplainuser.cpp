/*
 * Runs parts of a test under an unprivileged account and returns to root afterwards. Ensure
 * creates the account with useradd when the lookup finds none, Give hands a tree to it, and Scope
 * switches the process's IDs. Uid and Gid look the entry up afresh on each call and yield -1
 * without one, so Ensure has to succeed first.
 */
#include "kelplainuser.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const char KName[] = "kelvora-test";

const passwd* Entry()
{
    return getpwnam(KName);
}

bool Chown(const QString& path)
{
    // lchown changes a symbolic link itself, so a link inside the tree does not give away its
    // target.
    return lchown(QFile::encodeName(path).constData(), kelPlainUser::Uid(), kelPlainUser::Gid()) == 0;
}

} // namespace

bool kelPlainUser::Ensure(QString* why)
{
    if (Entry())
        return true;
    if (geteuid() != 0) {
        *why = QStringLiteral("not root, and the user %1 is missing").arg(QLatin1String(KName));
        return false;
    }
    QProcess add;
    add.start(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                          QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                          QLatin1String(KName)});
    // Exit code 0 is not enough: the account must also be found by a new lookup.
    if (!add.waitForFinished(30000) || add.exitCode() != 0 || !Entry()) {
        *why = QStringLiteral("useradd failed: ") + QString::fromLocal8Bit(add.readAllStandardError())
             + add.errorString();
        return false;
    }
    return true;
}

uid_t kelPlainUser::Uid()
{
    const passwd* entry = Entry();
    return entry ? entry->pw_uid : uid_t(-1);
}

gid_t kelPlainUser::Gid()
{
    const passwd* entry = Entry();
    return entry ? entry->pw_gid : gid_t(-1);
}

bool kelPlainUser::Give(const QString& path)
{
    if (!Chown(path))
        return false;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (!Chown(it.next()))
            return false;
    return true;
}

kelPlainUser::Scope::Scope()
{
    const uid_t uid = Uid();
    const gid_t gid = Gid();
    if (uid == uid_t(-1) || geteuid() != 0)
        return;
    // With size 0, getgroups only returns the count, which sizes the list for the second call.
    FGroups.resize(size_t(qMax(0, getgroups(0, nullptr))));
    if (getgroups(int(FGroups.size()), FGroups.data()) < 0)
        FGroups.clear();
    // Groups first, while still allowed; the saved IDs stay root's, so that
    // the way back is open.
    if (setgroups(1, &gid) != 0 || setresgid(gid, gid, 0) != 0 || setresuid(uid, uid, 0) != 0)
        return;
    FActive = true;
}

kelPlainUser::Scope::~Scope()
{
    if (!FActive)
        return;
    // The user ID comes first: the saved ID 0 allows it, and only as root again may the process
    // restore its groups.
    if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 || setgroups(FGroups.size(), FGroups.data()) != 0)
        qFatal("kelPlainUser: cannot become root again");
}
