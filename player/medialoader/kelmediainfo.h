#ifndef KELMEDIAINFO_H
#define KELMEDIAINFO_H

#include <QDomElement>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>

#include "kellog.h"

class QThread;

// One entry of the wall: a picture or video file with its caption.
//
// Three threads meet here. The main thread fills the strings, the type and the
// caption texture before any other thread starts. The loader threads prepare
// the thumbnail and the distinct (display-resolution) image under the item's
// mutexes; the render thread takes each prepared image once and frees it.
// The ready flags are atomic so that the render thread can see "nothing
// waiting" without a lock: a decode holds the mutex for a long time, and the
// render thread must never wait for one.
// Lock order: mDistinctMutex before mThumbnailMutex.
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

    // Loader threads.
    bool LoadThumbnailTexture(QThread* caller);
    bool LoadDistinctTexture(QThread* caller);

    // Render thread.
    bool GetThumbnailTexture(QImage& image, QSize& size);
    bool GetDistinctTexture(QImage& image, QSize& size);
    bool GetTextTexture(QImage& image, QSize& size);
    void FreeThumbnailTexture();
    void FreeDistinctTexture();

    // Any thread.
    int GetMediaType() const { return mMediaType; }
    QString GetCaption() const { return mCaption; }
    QString GetFileName() const { return mFileName; }

private:
    int mMediaType;
    QString mCaption;
    QString mFileName;
    QImage mTextImage;
    QSize mTextSize;

    std::atomic<bool> mThumbnailReady;
    QImage mThumbnailImage;
    QSize mThumbnailSize;
    QMutex mThumbnailMutex;
    bool mThumbnailLoadedOnce;

    std::atomic<bool> mDistinctReady;
    QImage mDistinctImage;
    QSize mDistinctSize;
    QMutex mDistinctMutex;
};

#endif // KELMEDIAINFO_H
