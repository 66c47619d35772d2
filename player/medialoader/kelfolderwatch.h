#ifndef KELFOLDERWATCH_H
#define KELFOLDERWATCH_H

// GUI thread: every member, signal and slot (the kernel's events arrive
// through a socket notifier of this thread's event loop).
//
// Watches one folder (not its sub-folders) for picture and video files that
// arrive complete and for those that go. Complete means:
// - with the kernel's events (inotify on Linux): closed after writing,
//   renamed into the folder, or linked in whole (created without being
//   opened), so a file that is still being written never counts;
// - otherwise (no inotify, a file system that sends no events such as many
//   network shares, or Windows): seen twice in a row PollMs apart with the
//   same size and time stamp. A writer that stops for longer than that in
//   the middle of a file can be caught half-way; such a file comes again
//   once it changes.
// The changes are collected for BatchMs, so that a card reader's dump of
// thousands of files comes as a few batches, not thousands of signals. A
// file that arrives while it is already known (saved again) comes again in
// arrived; the receiver replaces it.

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

    explicit kelFolderWatch(QObject* parent = nullptr);
    ~kelFolderWatch() override;

    // Starts watching folder (a path as the caller spells it: the files it
    // reports are folder + "/" + name). The files already there are known,
    // not reported. False, with the reason logged, when folder is not a
    // folder that can be read. KernelEvents falls back to SizeStable (logged)
    // where the kernel's events are not to be had.
    bool Start(const QString& folder, Method preferred = KernelEvents);
    Method GetMethod() const { return mMethod; }
    QString GetFolder() const { return mFolder; }

signals:
    // Files, as folder + "/" + name, that arrived complete or were saved
    // again, and files that left. Either list may be empty.
    void OnChanged(const QStringList& arrived, const QStringList& left);

private slots:
    void DoKernelEvents();
    void DoPoll();
    void DoEmitBatch();

private:
    using Stamp = QPair<qint64, qint64>; // size, modification time (ms)

    bool StartKernelEvents();
    void StartSizeStable();
    void StopKernelEvents();
    // The picture and video files of the folder with their stamps.
    QHash<QString, Stamp> List() const;
    void NoteCreated(const QString& name);
    void NoteArrived(const QString& name);
    void NoteLeft(const QString& name);
    void NoteFolderGone();
    QString PathOf(const QString& name) const;

    QString mFolder;
    Method mMethod;
    int mInotify;
    int mWatch;
    QSocketNotifier* mNotifier;
    QTimer* mPollTimer;
    QTimer* mBatchTimer;
    // Names of the files on the wall as far as this watch knows.
    QSet<QString> mKnown;
    // SizeStable: files seen once (or changed) with the stamp they had.
    QHash<QString, Stamp> mCandidates;
    QHash<QString, Stamp> mKnownStamps;
    // KernelEvents: files created and not opened (yet), with the time.
    QHash<QString, qint64> mCreated;
    QElapsedTimer mClock;
    // The batch being collected: each name's last change (true: arrived).
    QHash<QString, bool> mPending;
    QStringList mPendingOrder;
    bool mGone;
};

#endif // KELFOLDERWATCH_H
