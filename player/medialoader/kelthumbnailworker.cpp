/*
 * Lends one more thread to the owner's Work loop and ends when that returns.
 */
#include "kelthumbnailworker.h"

#include "kelthumbnailloadthread.h"

kelThumbnailWorker::kelThumbnailWorker(kelThumbnailLoadThread* owner) : QThread(nullptr), mOwner(owner)
{
    setObjectName(owner->objectName());
}

void kelThumbnailWorker::run()
{
    kelLog::SetThreadName(objectName());
    mOwner->Work(true);
}
