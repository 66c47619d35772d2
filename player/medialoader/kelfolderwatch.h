#ifndef KELFOLDERWATCH_H
#define KELFOLDERWATCH_H

// GUI thread: every member, signal and slot (the kernel's events arrive
// through a socket notifier of this thread's event loop).
//
// Watches one folder (not its sub-folders) for picture and video files that
// arrive complete and for those that go. Complete means:
// - with the kernel's events (inotify on Linux): closed after writing and
//   then left alone for SettleMs (nothing written, the same size and time
//   stamp), so that a file written in two opens counts once, whole, not at
//   its first close (a writer that opens it again only after longer brings
//   it again, whole, once it closes it); or renamed into the folder or
//   linked in whole, and then unchanged for BatchMs;
// - otherwise (no inotify, a file system that sends no events such as many
//   network shares, or Windows): seen twice in a row PollMs apart with the
//   same size and time stamp. A writer that stops for longer than that in
//   the middle of a file can be caught half-way; such a file comes again
//   once it changes.
// A file also has to be one the player may take: a regular file it may read
// (one that cannot be read yet waits, told once, until its permissions
// change), whose real path lies inside the folder (a link to a file of the
// folder is fine, one that leads elsewhere is refused, told once).
// The changes are collected for BatchMs, so that a card reader's dump of
// thousands of files comes as a few batches, not thousands of signals. A
// file that arrives while it is already known (saved again) comes again in
// arrived; the receiver replaces it. Files that leave wait until the folder
// has been quiet for BatchMs: when the folder itself goes with them (removed
// whole, or renamed away to make room for a new one), they stay on the wall.
//
// The folder may be missing at the start, and may go and come back (removed
// and made again, or rotated: "mv incoming old; mkdir incoming"): while it
// is missing the watch looks for it every PollMs and watches it again once
// it is there. The wall keeps what it shows meanwhile; the files of the
// folder that comes that the wall does not show yet arrive as they settle.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "kellog.h"

class QSocketNotifier;
class QTimer;

class kelFolderWatch : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelFolderWatch)
public:
    enum Method { KernelEvents, SizeStable };
    static const int PollMs = 500;
    static const int BatchMs = 100;
    // How long a file closed after writing is left alone before it counts.
    static const int SettleMs = 1000;
    // Files that left wait at most this long for the folder to be quiet.
    static const int LeaveHoldMs = 2000;

    explicit kelFolderWatch(QObject* parent = nullptr);
    ~kelFolderWatch() override;

    // Starts watching folder (a path as the caller spells it: the files it
    // reports are folder + "/" + name). The files already there are known,
    // not reported. A folder that does not exist yet is looked for until it
    // comes (logged). False, with the reason logged, when folder names
    // something that is not a folder that can be read. KernelEvents falls
    // back to SizeStable (logged) where the kernel's events are not to be had.
    bool Start(const QString& folder, Method preferred = KernelEvents);
    Method GetMethod() const { return mMethod; }
    QString GetFolder() const { return mFolder; }
    // False while the folder is missing (the watch looks for it).
    bool IsWatching() const { return !mWaiting; }

signals:
    // Files, as folder + "/" + name, that arrived complete or were saved
    // again, and files that left. Either list may be empty.
    void OnChanged(const QStringList& arrived, const QStringList& left);

private slots:
    void DoKernelEvents();
    void DoPoll();
    void DoLookForFolder();
    void DoEmitBatch();

private:
    using Stamp = QPair<qint64, qint64>; // size, modification time (ms)
    // A file closed (or linked, or renamed in) that waits to be left alone.
    struct Settling
    {
        Stamp stamp;  // as it was at since
        qint64 since; // the watch's clock at its last change
        int quietMs;  // how long it must stay as it is
        bool created; // by its create event alone: an open right after means a writer
    };
    enum Verdict { Taken, Unreadable, Outside };

    void BeginWatching();
    void WaitForFolder();
    void FolderCame();
    bool StartKernelEvents();
    void StartSizeStable();
    void StopKernelEvents();
    void HandleEvent(quint32 mask, const QString& name);
    void ReadFolderAgain();
    // The picture and video files of the folder with their stamps.
    QHash<QString, Stamp> List() const;
    Stamp StampOf(const QString& name) const;
    // What the folder's path names now ("" when it is no folder): a folder
    // removed and made again under the same name is another one.
    QString Identity() const;
    bool IsInside(const QString& name) const;
    Verdict Judge(const QString& name);
    bool TakeComplete(const QString& name, const Stamp& stamp);
    // Why the player may not read the file at path, or "" when it may.
    static QString WhyUnreadable(const QString& path);
    void NoteSettling(const QString& name, int quietMs, bool created = false);
    void TakeSettled(qint64 now);
    void NoteArrived(const QString& name, const Stamp& stamp);
    void NoteLeft(const QString& name);
    void NoteFolderGone();
    void WakeBatch();
    QString PathOf(const QString& name) const;

    QString mFolder;
    QString mRealFolder; // its real path, with a slash at the end
    QString mIdentity;
    Method mPreferred;
    Method mMethod;
    int mInotify;
    int mWatch;
    QSocketNotifier* mNotifier;
    QTimer* mPollTimer;
    QTimer* mLookTimer;
    QTimer* mBatchTimer;
    QElapsedTimer mClock;
    bool mWaiting; // the folder is missing; mLookTimer looks for it
    // Names of the files on the wall as far as this watch knows, and their
    // stamps when they were taken (a folder that comes back with a file of
    // the same stamp does not bring it again).
    QSet<QString> mKnown;
    QHash<QString, Stamp> mKnownStamps;
    // SizeStable: files seen once (or changed) with the stamp they had.
    QHash<QString, Stamp> mCandidates;
    // KernelEvents: files waiting to be left alone.
    QHash<QString, Settling> mSettling;
    // Files the player could not read when they were complete (waiting for
    // their permissions to change), and files refused as leading outside.
    QSet<QString> mUnreadable;
    QSet<QString> mOutside;
    // The batch being collected: each name's last change (true: arrived).
    QHash<QString, bool> mPending;
    QStringList mPendingOrder;
    qint64 mFirstLeftAt; // the watch's clock at the batch's first and latest left
    qint64 mLastLeftAt;
};

#endif // KELFOLDERWATCH_H
