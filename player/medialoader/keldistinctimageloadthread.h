#ifndef KELDISTINCTIMAGELOADTHREAD_H
#define KELDISTINCTIMAGELOADTHREAD_H

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

#include "kellog.h"

class kelMediaInfo;

// Sleeps until the wall asks for an item's display-resolution picture, then
// prepares it. At most one request waits: a newer one replaces it.
// Lock order: mWaitMutex before mRequestMutex; neither is held during a load.
class kelDistinctImageLoadThread : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelDistinctImageLoadThread)
public:
    explicit kelDistinctImageLoadThread(QList<kelMediaInfo*>* mediaInfoList);
    // Asks the thread to stop, wakes it and joins it (after a load under way).
    ~kelDistinctImageLoadThread() override;

    // Main thread: queue a request for the item at index; never blocks on a load.
    void LoadDistinctImage(int index);
    // Main thread: ask the thread to end and wake it; returns at once.
    void stop();

protected:
    void run() override;

private:
    void Wake();

    QList<kelMediaInfo*>* mMediaInfoList;
    std::atomic<bool> mStop;
    QList<int> mRequestList;
    QMutex mRequestMutex;
    QMutex mWaitMutex;
    QWaitCondition mWaitCondition;
};

#endif // KELDISTINCTIMAGELOADTHREAD_H
