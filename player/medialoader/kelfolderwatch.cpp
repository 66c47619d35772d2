#include "kelfolderwatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include "kelmediainfo.h"

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif
#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_LINUX
const uint32_t kEventMask = IN_CREATE | IN_OPEN | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE |
                            IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
#endif

bool IsMediaName(const QString& name)
{
    // Dot names are skipped even with a picture's ending: ".a.jpg" is ignored while it is written,
    // and its rename to "a.jpg" then counts as the arrival.
    return !name.startsWith('.') && kelMediaInfo::GuessMediaType(name) != kelMediaInfo::MediaUnknown;
}
} // namespace

kelFolderWatch::kelFolderWatch(QObject* parent)
    : QObject(parent), mPreferred(KernelEvents), mMethod(SizeStable), mInotify(-1), mWatch(-1), mNotifier(nullptr),
      mPollTimer(new QTimer(this)), mLookTimer(new QTimer(this)), mBatchTimer(new QTimer(this)), mWaiting(false),
      mFirstLeftAt(-1), mLastLeftAt(-1)
{
    mPollTimer->setInterval(PollMs);
    connect(mPollTimer, &QTimer::timeout, this, &kelFolderWatch::DoPoll);
    mLookTimer->setInterval(PollMs);
    connect(mLookTimer, &QTimer::timeout, this, &kelFolderWatch::DoLookForFolder);
    mClock.start();
    mBatchTimer->setSingleShot(true);
    mBatchTimer->setInterval(BatchMs);
    connect(mBatchTimer, &QTimer::timeout, this, &kelFolderWatch::DoEmitBatch);
}

kelFolderWatch::~kelFolderWatch()
{
    StopKernelEvents();
}

bool kelFolderWatch::Start(const QString& folder, Method preferred)
{
    mFolder = folder;
    mPreferred = preferred;
    const QFileInfo info(folder);
    if (!info.exists()) {
        KEL_WARN(QString("The folder to watch \"%1\" does not exist yet; it is watched once it is there.").arg(folder));
        WaitForFolder();
        return true;
    }
    if (!info.isDir() || !info.isReadable()) {
        KEL_ERROR(QString("The folder to watch \"%1\" is not a folder that can be read.").arg(folder));
        return false;
    }
    mKnownStamps = List();
    for (auto it = mKnownStamps.cbegin(); it != mKnownStamps.cend(); ++it)
        mKnown.insert(it.key());
    BeginWatching();
    return true;
}

void kelFolderWatch::BeginWatching()
{
    mWaiting = false;
    mIdentity = Identity();
    mRealFolder = QFileInfo(mFolder).canonicalFilePath();
    if (!mRealFolder.endsWith('/'))
        mRealFolder += '/';
    if (mPreferred == KernelEvents && StartKernelEvents()) {
        mMethod = KernelEvents;
        KEL_INFO(QString("Watching \"%1\" for new pictures (kernel events)").arg(mFolder));
        return;
    }
    StartSizeStable();
    KEL_INFO(QString("Watching \"%1\" for new pictures (size checks every %2 ms)").arg(mFolder).arg(PollMs));
}

QString kelFolderWatch::PathOf(const QString& name) const
{
    return mFolder.endsWith('/') ? mFolder + name : mFolder + '/' + name;
}

QHash<QString, kelFolderWatch::Stamp> kelFolderWatch::List() const
{
    QHash<QString, Stamp> files;
    const QFileInfoList entries = QDir(mFolder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (IsMediaName(entry.fileName()))
            files.insert(entry.fileName(), Stamp(entry.size(), entry.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

kelFolderWatch::Stamp kelFolderWatch::StampOf(const QString& name) const
{
    const QFileInfo info(PathOf(name));
    return info.exists() ? Stamp(info.size(), info.lastModified().toMSecsSinceEpoch()) : Stamp(-1, -1);
}

QString kelFolderWatch::Identity() const
{
#ifdef Q_OS_WIN
    const QFileInfo info(mFolder);
    return info.isDir() ? QString::number(info.birthTime().toMSecsSinceEpoch()) : QString();
#else
    struct stat st;
    if (::stat(QFile::encodeName(mFolder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QString();
    return QString("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
#endif
}

// An upload folder (an unpacked archive, a synced folder) may hold links;
// one that leads out of the folder would put any picture of the machine on
// the wall. A link to a file of the folder, or of one of its sub-folders, is
// fine.
bool kelFolderWatch::IsInside(const QString& name) const
{
    const QString real = QFileInfo(PathOf(name)).canonicalFilePath();
    return real.startsWith(mRealFolder);
}

// Whether a complete file may join the wall now.
kelFolderWatch::Verdict kelFolderWatch::Judge(const QString& name)
{
    const QString path = PathOf(name);
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists()) {
        if (!mUnreadable.contains(name))
            KEL_WARN(QString("\"%1\" is a link that leads nowhere; it is not shown.").arg(path));
        return Unreadable;
    }
    if (!IsInside(name)) {
        if (!mOutside.contains(name))
            KEL_WARN(QString("\"%1\" leads out of the watched folder (to \"%2\"); it is not shown.")
                         .arg(path, info.canonicalFilePath()));
        mOutside.insert(name);
        return Outside;
    }
    mOutside.remove(name);
    const QString why = WhyUnreadable(path);
    if (!why.isEmpty()) {
        if (!mUnreadable.contains(name))
            KEL_WARN(QString("\"%1\" cannot be read (%2); it joins the wall once it can.").arg(path, why));
        return Unreadable;
    }
    return Taken;
}

// Asked of the file's permissions, not by opening it: an open can wait for
// as long as another program holds a lease on the file (a file server's),
// and this is the wall's input thread.
QString kelFolderWatch::WhyUnreadable(const QString& path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.isFile())
        return "not a regular file";
    return info.isReadable() ? QString() : "no permission to read it";
#else
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    // By this thread's own rights, as the readers will open it.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
#endif
}

// ---------------------------------------------------------------------------
// The folder missing, gone, and back

void kelFolderWatch::WaitForFolder()
{
    mWaiting = true;
    StopKernelEvents();
    mPollTimer->stop();
    mSettling.clear();
    mCandidates.clear();
    mUnreadable.clear();
    mOutside.clear();
    mLookTimer->start();
}

void kelFolderWatch::DoLookForFolder()
{
    const QFileInfo info(mFolder);
    if (!info.isDir() || !info.isReadable())
        return;
    mLookTimer->stop();
    FolderCame();
}

// The wall keeps what it showed from before. Of the files the folder holds
// now, those the wall shows as they are stay known; the others arrive once
// they are complete (a folder moved in whole, or one being filled).
void kelFolderWatch::FolderCame()
{
    KEL_INFO(QString("The folder to watch \"%1\" is there.").arg(mFolder));
    // The watch first, then the listing: nothing written in between is missed.
    BeginWatching();
    const QHash<QString, Stamp> present = List();
    QSet<QString> known;
    QHash<QString, Stamp> stamps;
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        const auto was = mKnownStamps.constFind(it.key());
        if (was != mKnownStamps.cend() && was.value() == it.value()) {
            known.insert(it.key());
            stamps.insert(it.key(), it.value());
        } else if (mMethod == KernelEvents) {
            NoteSettling(it.key(), SettleMs);
        } else {
            mCandidates.insert(it.key(), it.value());
        }
    }
    mKnown = known;
    mKnownStamps = stamps;
}

// Files that left with the folder (an "rm -r" deletes them first) stay on
// the wall: they are dropped from the batch, not reported.
void kelFolderWatch::NoteFolderGone()
{
    if (mWaiting)
        return;
    for (const QString& name : mPending.keys()) {
        if (!mPending.value(name)) {
            mPending.remove(name);
            mPendingOrder.removeOne(name);
        }
    }
    mFirstLeftAt = mLastLeftAt = -1;
    KEL_WARN(QString("The watched folder \"%1\" went away; the wall keeps what it shows, and the folder is watched "
                     "again once it is back.")
                 .arg(mFolder));
    WaitForFolder();
}

// ---------------------------------------------------------------------------
// The kernel's events

bool kelFolderWatch::StartKernelEvents()
{
#ifdef Q_OS_LINUX
    // Non-blocking, because DoKernelEvents reads until nothing is left; a blocking descriptor
    // would stop the GUI thread at that last read.
    mInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (mInotify < 0) {
        KEL_WARN(QString("No kernel events for \"%1\" (%2); checking sizes instead.")
                     .arg(mFolder, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    mWatch = inotify_add_watch(mInotify, QFile::encodeName(mFolder).constData(), kEventMask);
    if (mWatch < 0) {
        KEL_WARN(QString("No kernel events for \"%1\" (%2); checking sizes instead.")
                     .arg(mFolder, QString::fromLocal8Bit(std::strerror(errno))));
        // Closes the descriptor opened above, so that the fallback to polling starts with mInotify
        // at -1 and no notifier.
        StopKernelEvents();
        return false;
    }
    mNotifier = new QSocketNotifier(mInotify, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &kelFolderWatch::DoKernelEvents);
    return true;
#else
    return false;
#endif
}

void kelFolderWatch::StopKernelEvents()
{
    delete mNotifier;
    mNotifier = nullptr;
#ifndef Q_OS_WIN
    if (mInotify >= 0)
        ::close(mInotify);
#endif
    mInotify = -1;
    mWatch = -1;
}

void kelFolderWatch::DoKernelEvents()
{
#ifdef Q_OS_LINUX
    alignas(struct inotify_event) char buffer[16384];
    bool overflow = false;
    while (mInotify >= 0) {
        const ssize_t length = ::read(mInotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += ssize_t(sizeof(struct inotify_event)) + ssize_t(event->len);
            if (event->mask & IN_Q_OVERFLOW)
                overflow = true;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                NoteFolderGone();
                return;
            }
            if (event->len == 0 || (event->mask & IN_ISDIR))
                continue;
            const QString name = QFile::decodeName(event->name);
            if (IsMediaName(name))
                HandleEvent(event->mask, name);
        }
    }
    if (overflow)
        ReadFolderAgain();
#endif
}

// A file closed after writing counts once nobody wrote to it or changed it
// for SettleMs: its writer may open it again to write the rest. One renamed
// or linked into place is whole (the writer's way of saying so) and needs a
// batch's time of quiet alone. A file created by opening it gets its open
// event right after, from the same call, and then waits for its close; one
// linked in whole (a hard link, or a finished unnamed temporary file given
// its name, as Qt's own copy does) gets none. Other opens are readers' (a
// file server, an indexer, the player itself): one that holds a file open
// must not keep it off the wall.
void kelFolderWatch::HandleEvent(quint32 mask, const QString& name)
{
#ifdef Q_OS_LINUX
    const auto settling = mSettling.find(name);
    const bool waits = settling != mSettling.end();
    if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        mUnreadable.remove(name);
        mOutside.remove(name);
        NoteLeft(name);
    } else if (mask & IN_CLOSE_WRITE) {
        NoteSettling(name, SettleMs);
    } else if (mask & (IN_CREATE | IN_MOVED_TO)) {
        NoteSettling(name, BatchMs, (mask & IN_CREATE) != 0);
    } else if (waits && settling->created && (mask & IN_OPEN)) {
        mSettling.erase(settling);
    } else if (waits && (mask & IN_MODIFY)) {
        // Written again: it counts once it is closed again.
        mSettling.erase(settling);
    } else if (mask & IN_ATTRIB) {
        // Permissions that let the player read it now, or a changed stamp.
        if (waits)
            settling->since = mClock.elapsed();
        else if (mUnreadable.contains(name))
            NoteSettling(name, BatchMs);
    }
#else
    Q_UNUSED(mask);
    Q_UNUSED(name);
#endif
}

// The kernel dropped events: what is there now is the truth. Files that
// are still being written get their close event later.
void kelFolderWatch::ReadFolderAgain()
{
    KEL_WARN(QString("Too many changes at once in \"%1\"; reading the folder again.").arg(mFolder));
    const QHash<QString, Stamp> present = List();
    for (const QString& name : QSet<QString>(mKnown))
        if (!present.contains(name))
            NoteLeft(name);
    for (auto it = present.cbegin(); it != present.cend(); ++it)
        if (mKnownStamps.value(it.key(), Stamp(-1, -1)) != it.value())
            NoteSettling(it.key(), SettleMs);
}

void kelFolderWatch::NoteSettling(const QString& name, int quietMs, bool created)
{
    mSettling.insert(name, Settling{StampOf(name), mClock.elapsed(), quietMs, created});
    WakeBatch();
}

// The files left alone long enough: unchanged since, they count.
void kelFolderWatch::TakeSettled(qint64 now)
{
    for (auto it = mSettling.begin(); it != mSettling.end();) {
        if (now - it->since < it->quietMs) {
            ++it;
            continue;
        }
        const QString name = it.key();
        const Stamp stamp = StampOf(name);
        if (stamp != it->stamp) {
            it->stamp = stamp;
            it->since = now;
            it->created = false;
            ++it;
            continue;
        }
        it = mSettling.erase(it);
        if (stamp.first >= 0) // else gone meanwhile: its delete event says so
            TakeComplete(name, stamp);
    }
}

// A complete file joins the wall, or waits for its permissions, or is
// refused (and leaves the wall when it was there: a link turned to lead
// out). True when it was taken.
bool kelFolderWatch::TakeComplete(const QString& name, const Stamp& stamp)
{
    switch (Judge(name)) {
    case Taken:
        mUnreadable.remove(name);
        NoteArrived(name, stamp);
        return true;
    case Unreadable:
        mUnreadable.insert(name);
        return false;
    case Outside:
        if (mKnown.contains(name))
            NoteLeft(name);
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Size checks

void kelFolderWatch::StartSizeStable()
{
    mMethod = SizeStable;
    mPollTimer->start();
}

void kelFolderWatch::DoPoll()
{
    // Removed, or rotated (renamed away and made again between two checks).
    if (Identity() != mIdentity) {
        NoteFolderGone();
        return;
    }
    const QHash<QString, Stamp> present = List();
    for (const QString& name : QSet<QString>(mKnown)) {
        if (!present.contains(name))
            NoteLeft(name);
    }
    for (const QString& name : mCandidates.keys())
        if (!present.contains(name))
            mCandidates.remove(name);
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        const QString& name = it.key();
        if (mKnown.contains(name) && mKnownStamps.value(name) == it.value())
            continue;
        const auto candidate = mCandidates.constFind(name);
        if (candidate == mCandidates.cend() || candidate.value() != it.value()) {
            mCandidates.insert(name, it.value());
            continue;
        }
        // Seen twice the same: complete. One that cannot be read yet (or is
        // refused) stays a candidate and is judged again at every check.
        if (TakeComplete(name, it.value()))
            mCandidates.remove(name);
    }
    // What is gone is no longer told about.
    for (QSet<QString>* told : {&mUnreadable, &mOutside}) {
        for (auto it = told->begin(); it != told->end();)
            it = present.contains(*it) ? std::next(it) : told->erase(it);
    }
}

// ---------------------------------------------------------------------------
// The batch

void kelFolderWatch::WakeBatch()
{
    if (!mBatchTimer->isActive())
        mBatchTimer->start();
}

void kelFolderWatch::NoteArrived(const QString& name, const Stamp& stamp)
{
    mKnownStamps.insert(name, stamp);
    if (!mPending.contains(name))
        mPendingOrder.append(name);
    mPending.insert(name, true);
    WakeBatch();
}

void kelFolderWatch::NoteLeft(const QString& name)
{
    mSettling.remove(name);
    if (!mPending.contains(name))
        mPendingOrder.append(name);
    mPending.insert(name, false);
    const qint64 now = mClock.elapsed();
    if (mFirstLeftAt < 0)
        mFirstLeftAt = now;
    mLastLeftAt = now;
    WakeBatch();
}

// Each name counts once, by its last change: a file saved and deleted
// within one batch never reaches the wall. Arrivals go at once; files that
// left wait for a quiet folder, so that the folder's own going (which
// deletes its files first) can still keep them on the wall.
void kelFolderWatch::DoEmitBatch()
{
    const qint64 now = mClock.elapsed();
    if (mMethod == KernelEvents && !mWaiting) {
        DoKernelEvents(); // what happened up to now, before anything is decided
        if (!mWaiting)
            TakeSettled(now);
    }
    bool holdLeft = false;
    if (mFirstLeftAt >= 0 && !mWaiting) {
        if (Identity() != mIdentity) {
            NoteFolderGone();
        } else {
            holdLeft = now - mLastLeftAt < BatchMs && now - mFirstLeftAt < LeaveHoldMs;
        }
    }
    QStringList arrived;
    QStringList left;
    QStringList kept;
    for (const QString& name : mPendingOrder) {
        const bool arrives = mPending.value(name);
        if (!arrives && holdLeft) {
            kept.append(name);
            continue;
        }
        if (arrives && QFileInfo(PathOf(name)).isFile()) {
            arrived.append(PathOf(name));
            mKnown.insert(name);
        } else if (mKnown.remove(name)) {
            mKnownStamps.remove(name);
            left.append(PathOf(name));
        }
    }
    mPending.clear();
    mPendingOrder = kept;
    for (const QString& name : kept)
        mPending.insert(name, false);
    if (kept.isEmpty())
        mFirstLeftAt = mLastLeftAt = -1;
    if (!mSettling.isEmpty() || !kept.isEmpty())
        mBatchTimer->start();
    if (!arrived.isEmpty() || !left.isEmpty())
        emit OnChanged(arrived, left);
}
