#ifndef KELTHUMBNAILLOADTHREAD_H
#define KELTHUMBNAILLOADTHREAD_H

#include <QList>
#include <QThread>
#include <atomic>

#include "kellog.h"

class kelMediaInfo;

// Walks the item list once, in display order, preparing every thumbnail.
class kelThumbnailLoadThread : public QThread
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelThumbnailLoadThread)
public:
    explicit kelThumbnailLoadThread(QList<kelMediaInfo*>* mediaInfoList);
    // Asks the thread to stop and joins it; an item under way is finished first.
    ~kelThumbnailLoadThread() override;

    // Main thread: ask the thread to end between two items; returns at once.
    void stop();

protected:
    void run() override;

private:
    void LoadAll();

    QList<kelMediaInfo*>* mMediaInfoList;
    std::atomic<bool> mStop;
    // Set as run() returns, read after the join: states the join's ordering
    // in the language's own terms (QThread::wait() orders through Qt's
    // internal futexes, which a thread checker does not see).
    std::atomic<bool> mRunEnded;
};

#endif // KELTHUMBNAILLOADTHREAD_H
