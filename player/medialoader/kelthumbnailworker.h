#ifndef KELTHUMBNAILWORKER_H
#define KELTHUMBNAILWORKER_H

#include <QThread>

class kelThumbnailLoadThread;

// Its own thread (run), started and joined by the thumbnail thread.
//
// One more thumbnail worker beside the thumbnail thread itself: runs the
// thread's work loop as an extra worker (of the same pass, under the same
// name in the log).
class kelThumbnailWorker : public QThread
{
    Q_OBJECT
public:
    explicit kelThumbnailWorker(kelThumbnailLoadThread* owner);

protected:
    void run() override;

private:
    kelThumbnailLoadThread* mOwner;
};

#endif // KELTHUMBNAILWORKER_H
