#ifndef KELMEDIAINFO_H
#define KELMEDIAINFO_H

#include <QDomElement>
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <mutex>

#include "kellog.h"

class QThread;
class kelPictureReader;
class kelThumbnailCache;

// One entry of the wall: a picture or video file with its caption.
//
// Three threads meet here. The main thread fills the strings, the type and the
// caption texture before any other thread starts. The loader threads prepare
// the thumbnail and the distinct (display-resolution) image under the item's
// mutexes; the render thread takes each prepared image once and frees it.
//
// The render thread must never wait for a decode. Its fast path reads only the
// atomic ready flags. A flag is published (under its mutex, as the last step
// of a load) only when nothing long is left to do under that mutex, and a load
// re-tests its flag once it holds the mutex, so a set flag always means "the
// mutex is free or held for a short copy".
// Lock order: mDistinctMutex before mThumbnailMutex; mFailureMutex is taken
// alone, for a copy.
class kelMediaInfo : public QObject
{
    Q_OBJECT
    KEL_CLASS_LOGGER(kelMediaInfo)
public:
    enum MediaType { MediaUnknown = 0, MediaImage = 1, MediaVideo = 2 };

    kelMediaInfo();

    static int GuessMediaType(const QString& fileName);

    // Main thread, while the list is built.
    bool LoadFromXml(const QDomElement& element);
    bool LoadFromFileInfo(const QFileInfo& info);
    void LoadTextTexture();

    // How a thumbnail load went.
    enum ThumbnailLoad { ThumbnailWasReady, ThumbnailFromCache, ThumbnailDecoded, ThumbnailFailed };

    // Loader threads (caller is the calling thread; not used by the item).
    bool LoadThumbnailTexture(QThread* caller);
    // The thumbnail thread: as above, through the thumbnail cache when it
    // covers the thumbnail box (a picture's entry is read instead of the
    // picture, and written after a decode). cache may be null.
    ThumbnailLoad LoadThumbnailTexture(QThread* caller, kelThumbnailCache* cache);
    bool LoadDistinctTexture(QThread* caller);

    // Render thread. Get hands out the waiting image (false when none waits,
    // without taking a lock); Free drops it.
    bool GetThumbnailTexture(QImage& image, QSize& size);
    bool GetDistinctTexture(QImage& image, QSize& size);
    bool GetTextTexture(QImage& image, QSize& size);
    void FreeThumbnailTexture();
    void FreeDistinctTexture();

    // Any thread.
    int GetMediaType() const { return mMediaType; }
    QString GetCaption() const { return mCaption; }
    QString GetFileName() const { return mFileName; }

    // Boxes of the prepared images.
    static QSize CaptionBox() { return QSize(256, 32); }
    static QSize ThumbnailBox() { return QSize(200, 150); }
    static QSize DistinctBox() { return QSize(640, 480); }

private:
    QString ReadableFileName() const;
    // Loader threads: reads the file for box unless it failed before and has
    // not changed since; logs a new failure.
    bool Decode(kelPictureReader& picture, const QSize& box);
    // Thumbnail thread, mThumbnailMutex held: the thumbnail from a
    // decode that the cache also keeps.
    ThumbnailLoad LoadCachedThumbnail(kelThumbnailCache& cache);
    // mThumbnailMutex held: publishes the thumbnail made from picture (which
    // may be smaller than the whole picture of uprightSize).
    void SetThumbnail(const QImage& picture, const QSize& uprightSize);

    int mMediaType;
    QString mCaption;
    QString mFileName;
    QImage mTextImage;
    QSize mTextSize;

    std::atomic<bool> mThumbnailReady;
    QImage mThumbnailImage;
    QSize mThumbnailSize;
    std::mutex mThumbnailMutex;
    bool mThumbnailLoadedOnce;

    std::atomic<bool> mDistinctReady;
    QImage mDistinctImage;
    QSize mDistinctSize;
    std::mutex mDistinctMutex;

    // Stamp of the file when it last failed to load (empty: no failure). A
    // leaf lock, held only for the copy, by either loader thread.
    QString mFailedStamp;
    std::mutex mFailureMutex;
};

#endif // KELMEDIAINFO_H
