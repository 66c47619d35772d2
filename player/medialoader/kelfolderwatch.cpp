/*
 * Keeps the set of media names known in one folder and turns its changes into batched OnChanged
 * signals. Start fills that set, then picks inotify or polling; both paths only call NoteArrived
 * and NoteLeft, which store each name's last change in mPending and start the batch timer.
 * DoEmitBatch turns those notes into signals. After Start it alone changes mKnown, so between a
 * note and its batch the set still shows the state last reported.
 */
#include "kelfolderwatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include "kelmediainfo.h"

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_LINUX
// IN_OPEN is asked for only to tell a file created by opening from one linked in whole.
// IN_Q_OVERFLOW and IN_IGNORED, tested in DoKernelEvents, are sent by the kernel without being
// asked for.
const uint32_t kEventMask =
    IN_CREATE | IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
#endif

bool IsMediaName(const QString& name)
{
    // Dot names are skipped even with a picture's ending: ".a.jpg" is ignored while it is written,
    // and its rename to "a.jpg" then counts as the arrival.
    return !name.startsWith('.') && kelMediaInfo::GuessMediaType(name) != kelMediaInfo::MediaUnknown;
}
} // namespace

kelFolderWatch::kelFolderWatch(QObject* parent)
    : QObject(parent), mMethod(SizeStable), mInotify(-1), mWatch(-1), mNotifier(nullptr),
      mPollTimer(new QTimer(this)), mBatchTimer(new QTimer(this)), mGone(false)
{
    mPollTimer->setInterval(PollMs);
    connect(mPollTimer, &QTimer::timeout, this, &kelFolderWatch::DoPoll);
    mClock.start();
    // Single shot, and started only when idle: the time runs from a batch's first change, so a
    // steady stream of changes cannot put the signal off.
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
    const QFileInfo info(folder);
    if (!info.exists()) {
        KEL_ERROR(QString("The folder to watch \"%1\" does not exist.").arg(folder));
        return false;
    }
    if (!info.isDir() || !info.isReadable()) {
        KEL_ERROR(QString("The folder to watch \"%1\" is not a folder that can be read.").arg(folder));
        return false;
    }
    // The stamps are kept with the names so that the first poll finds them equal and reports
    // nothing. A file still growing at this point gets another stamp and is reported once it
    // settles.
    const QHash<QString, Stamp> present = List();
    for (auto it = present.cbegin(); it != present.cend(); ++it)
        mKnown.insert(it.key());
    mKnownStamps = present;
    if (preferred == KernelEvents && StartKernelEvents()) {
        mMethod = KernelEvents;
        KEL_INFO(QString("Watching \"%1\" for new pictures (kernel events)").arg(folder));
        return true;
    }
    StartSizeStable();
    KEL_INFO(QString("Watching \"%1\" for new pictures (size checks every %2 ms)").arg(folder).arg(PollMs));
    return true;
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
    // The notifier goes before the descriptor it watches is closed. Closing an inotify descriptor
    // also drops its watches, so mWatch needs no removal of its own.
    delete mNotifier;
    mNotifier = nullptr;
#ifdef Q_OS_LINUX
    if (mInotify >= 0)
        ::close(mInotify);
#endif
    mInotify = -1;
    mWatch = -1;
}

void kelFolderWatch::DoKernelEvents()
{
#ifdef Q_OS_LINUX
    // Aligned because the bytes are read in place as inotify_event structures.
    alignas(struct inotify_event) char buffer[16384];
    bool overflow = false;
    for (;;) {
        const ssize_t length = ::read(mInotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(struct inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            // Events vary in length: a 16-byte header, then event->len bytes of padded name. With
            // a len of 16 the next event starts 32 bytes on. Stepping here, before the tests, lets
            // every continue below move on.
            at += ssize_t(sizeof(struct inotify_event)) + ssize_t(event->len);
            // Only noted here, since this event carries no name; the folder is read again once the
            // queue is empty.
            if (event->mask & IN_Q_OVERFLOW)
                overflow = true;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                NoteFolderGone();
                // NoteFolderGone has closed the descriptor, so neither the rest of the buffer nor
                // another read may follow.
                return;
            }
            if (event->len == 0 || (event->mask & IN_ISDIR))
                continue;
            const QString name = QFile::decodeName(event->name);
            if (!IsMediaName(name))
                continue;
            // A rename inside the folder comes as two events: the old name leaves and the new one
            // arrives.
            if (event->mask & IN_CREATE)
                NoteCreated(name);
            else if (event->mask & IN_OPEN)
                mCreated.remove(name);
            else if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                NoteArrived(name);
            else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                NoteLeft(name);
        }
    }
    // The kernel dropped events: what is there now is the truth. Files that
    // are still being written get their close event later.
    if (overflow) {
        KEL_WARN(QString("Too many changes at once in \"%1\"; reading the folder again.").arg(mFolder));
        const QHash<QString, Stamp> present = List();
        for (const QString& name : QSet<QString>(mKnown))
            if (!present.contains(name))
                NoteLeft(name);
        for (auto it = present.cbegin(); it != present.cend(); ++it)
            if (!mKnown.contains(it.key()))
                NoteArrived(it.key());
    }
#endif
}

void kelFolderWatch::NoteFolderGone()
{
    if (mGone)
        return;
    // Stays set, so the warning is logged once. The batch timer is left alone: changes already
    // collected still go out.
    mGone = true;
    StopKernelEvents();
    mPollTimer->stop();
    KEL_WARN(QString("The watched folder \"%1\" went away; the wall keeps what it shows.").arg(mFolder));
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
    // Tested before listing: a missing folder would list as empty, and every known file would be
    // noted as left.
    if (!QFileInfo(mFolder).isDir()) {
        NoteFolderGone();
        return;
    }
    const QHash<QString, Stamp> present = List();
    for (const QString& name : QSet<QString>(mKnown)) {
        if (!present.contains(name)) {
            NoteLeft(name);
            // Without its stamp, a file that comes back unchanged before the batch goes out is
            // still treated as new.
            mKnownStamps.remove(name);
        }
    }
    // A candidate was never reported, so it is dropped silently; if it returns it needs two
    // sightings again.
    for (const QString& name : mCandidates.keys())
        if (!present.contains(name))
            mCandidates.remove(name);
    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        const QString& name = it.key();
        if (mKnown.contains(name) && mKnownStamps.value(name) == it.value())
            continue;
        const auto candidate = mCandidates.constFind(name);
        // A new file seen with 3 MB, then 5 MB, then 5 MB is stored, stored again with the new
        // stamp, and arrives at the third poll. A known file whose stamp changed takes the same
        // way.
        if (candidate != mCandidates.cend() && candidate.value() == it.value()) {
            mCandidates.remove(name);
            mKnownStamps.insert(name, it.value());
            NoteArrived(name);
        } else {
            mCandidates.insert(name, it.value());
        }
    }
}

// ---------------------------------------------------------------------------
// The batch

void kelFolderWatch::NoteArrived(const QString& name)
{
    // The arrival settles the wait for an open event; left in mCreated, the name would be noted a
    // second time by DoEmitBatch.
    mCreated.remove(name);
    // A name keeps the place of its first change in the batch, while mPending below takes the
    // latest one.
    if (!mPending.contains(name))
        mPendingOrder.append(name);
    mPending.insert(name, true);
    if (!mBatchTimer->isActive())
        mBatchTimer->start();
}

// A file that is created by opening it gets its open event right after, from
// the same call, and then counts once it is closed after writing. One that
// gets no open event was linked in whole (a hard link, or a finished
// unnamed temporary file given its name, as Qt's own copy does), and no close
// event will come for it: it counts once a batch's time has passed without one.
void kelFolderWatch::NoteCreated(const QString& name)
{
    mCreated.insert(name, mClock.elapsed());
    if (!mBatchTimer->isActive())
        mBatchTimer->start();
}

void kelFolderWatch::NoteLeft(const QString& name)
{
    mCreated.remove(name);
    if (!mPending.contains(name))
        mPendingOrder.append(name);
    // Noted for unknown names too; DoEmitBatch drops those, as mKnown does not hold them.
    mPending.insert(name, false);
    if (!mBatchTimer->isActive())
        mBatchTimer->start();
}

// Each name counts once, by its last change: a file saved and deleted
// within one batch never reaches the wall.
void kelFolderWatch::DoEmitBatch()
{
    const qint64 now = mClock.elapsed();
    for (const QString& name : mCreated.keys()) {
        // A file created 40 ms into a batch is 60 ms old when the timer fires and stays; at the
        // next firing it is 160 ms old and arrives.
        if (now - mCreated.value(name) >= BatchMs) {
            mCreated.remove(name);
            NoteArrived(name);
        }
    }
    // Younger creations need another look even if nothing else changes in the folder.
    if (!mCreated.isEmpty())
        mBatchTimer->start();
    QStringList arrived;
    QStringList left;
    for (const QString& name : mPendingOrder) {
        if (mPending.value(name)) {
            // The file may have gone since it was noted. A known one is then reported as left, an
            // unknown one not at all.
            if (QFileInfo(PathOf(name)).isFile()) {
                arrived.append(PathOf(name));
                mKnown.insert(name);
            } else if (mKnown.remove(name)) {
                left.append(PathOf(name));
            }
        } else if (mKnown.remove(name)) {
            left.append(PathOf(name));
        }
    }
    // Cleared before the signal, so that a change noted while receivers run starts a new batch
    // instead of being wiped with this one.
    mPending.clear();
    mPendingOrder.clear();
    if (!arrived.isEmpty() || !left.isEmpty())
        emit OnChanged(arrived, left);
}
