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
#include "kelthumbnailcache.h"

class QThread;
class kelPictureReader;

// One entry of the wall: a picture or video file with its caption.
//
// Three threads meet here. The main thread fills the strings, the type and the
// caption texture before any other thread starts. The loader threads prepare
// the thumbnail and the distinct (display-resolution) image under the item's
// mutexes; the render thread takes each prepared image once and frees it.
// An item named by a folder run may later take the picture's own title as its
// caption: the thumbnail thread reads it and replaces the caption and its
// texture under mCaptionMutex, held only for copies, and counts the change in
// mTextVersion so that the render thread uploads the new texture.
//
// The render thread must never wait for a decode. Its fast path reads only the
// atomic ready flags. A flag is published (under its mutex, as the last step
// of a load) only when nothing long is left to do under that mutex, and a load
// re-tests its flag once it holds the mutex, so a set flag always means "the
// mutex is free or held for a short copy". Thumbnail workers may prepare a
// thumbnail and keep it back (mThumbnailPending) until the pass shows it in
// list order; publishing it takes mThumbnailMutex for the flag alone.
// Lock order: mDistinctMutex before mThumbnailMutex; mFailureMutex and
// mCaptionMutex are taken alone, for a copy.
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

    // Thumbnail thread, once per item: an item whose caption is its file's
    // name takes the picture's own title (a video's container title)
    // instead, when it has one. True when
    // the caption changed.
    bool LoadTitleCaption();

    // How a thumbnail load went.
    enum ThumbnailLoad { ThumbnailWasReady, ThumbnailFromCache, ThumbnailDecoded, ThumbnailFailed };

    // Loader threads (caller is the calling thread; not used by the item).
    bool LoadThumbnailTexture(QThread* caller);
    // The thumbnail thread: as above, through the thumbnail cache when it
    // covers the thumbnail box (a picture's entry is read instead of the
    // picture, and written after a decode). cache may be null.
    ThumbnailLoad LoadThumbnailTexture(QThread* caller, kelThumbnailCache* cache);
    // Thumbnail workers: the same preparation, but the thumbnail is kept back
    // until PublishThumbnail (so that several workers show thumbnails in list
    // order), and an entry to store is handed to the caller in toWrite (its
    // image null when there is none) instead of being written here. Of
    // several threads preparing one item, one decodes; the others find it
    // prepared (ThumbnailWasReady).
    ThumbnailLoad PrepareThumbnail(const kelThumbnailCache* cache, kelThumbnailCache::Entry& toWrite);
    // Any loader thread: shows a thumbnail kept back by PrepareThumbnail to
    // the render thread; nothing when none is kept back.
    void PublishThumbnail();
    bool LoadDistinctTexture(QThread* caller);

    // Render thread. Get hands out the waiting image (false when none waits,
    // without taking a lock); Free drops it.
    bool GetThumbnailTexture(QImage& image, QSize& size);
    bool GetDistinctTexture(QImage& image, QSize& size);
    bool GetTextTexture(QImage& image, QSize& size);
    // Grows by one each time the caption texture is replaced; the render
    // thread compares it with the one it uploaded. No lock.
    int GetTextVersion() const { return mTextVersion.load(std::memory_order_acquire); }
    // Any thread: moves on after every thumbnail, picture or caption of any
    // item is made ready for the render thread, so a frame that read the same
    // count before it painted has nothing new to take.
    static unsigned GetReadyGeneration() { return mReadyGeneration.load(std::memory_order_acquire); }
    void FreeThumbnailTexture();
    void FreeDistinctTexture();
    // Render thread, once the item has left the wall: drops the caption's
    // texture image (a copy under mCaptionMutex).
    void FreeTextTexture();

    // Any thread.
    int GetMediaType() const { return mMediaType; }
    QString GetCaption() const;
    QString GetFileName() const { return mFileName; }
    // The name to open the file by (a package written on Windows may use
    // backslashes).
    QString ReadableFileName() const;

    // Any thread: what is wrong with a film, told once a file: at WARN the
    // first time for the file as it is (told again once it changes), at
    // INFO after that. text names the file.
    void WarnFilm(const QString& text);

    // Boxes of the prepared images.
    static QSize CaptionBox() { return QSize(256, 32); }
    static QSize ThumbnailBox() { return QSize(200, 150); }
    static QSize DistinctBox() { return QSize(640, 480); }

private:
    // Loader threads: reads the file for box unless it failed before and has
    // not changed since; logs a new failure. image may be smaller than the
    // whole picture (or video frame) of uprightSize.
    bool Decode(const QSize& box, QImage& image, QSize& uprightSize);
    // problem: what is wrong with a film that was read all the same.
    bool ReadFile(const QSize& box, QImage& image, QSize& uprightSize, QString& error, QString& problem) const;
    // Thumbnail thread: the file's own title; empty when it has none.
    QString ReadTitle() const;
    // Thumbnail thread, mThumbnailMutex held: the thumbnail from the cache's
    // entry, or from a decode whose new entry is left in toWrite.
    ThumbnailLoad PrepareCachedThumbnail(const kelThumbnailCache& cache, kelThumbnailCache::Entry& toWrite);
    // mThumbnailMutex held: prepares the thumbnail made from picture (which
    // may be smaller than the whole picture of uprightSize) and keeps it back.
    void SetThumbnail(const QImage& picture, const QSize& uprightSize);
    // mThumbnailMutex held: shows the thumbnail kept back, if any.
    void PublishThumbnailLocked();

    // After a ready flag or the caption version was published.
    static void NoteReady() { mReadyGeneration.fetch_add(1, std::memory_order_release); }

    // Any thread, no lock: the caption texture of caption.
    QImage MakeTextTexture(const QString& caption, QSize& size) const;

    int mMediaType;
    QString mFileName;

    // The caption and its texture. Written by the main thread while the list
    // is built, later only by LoadTitleCaption; read by any thread.
    QString mCaption;
    QImage mTextImage;
    QSize mTextSize;
    std::atomic<int> mTextVersion;
    mutable std::mutex mCaptionMutex;
    // Set by LoadFromFileInfo: the caption is the file's name, which the
    // picture's own title may replace. A package's caption is the user's.
    bool mCaptionFromName;
    std::atomic<bool> mTitleRead;

    std::atomic<bool> mThumbnailReady;
    QImage mThumbnailImage;
    QSize mThumbnailSize;
    std::mutex mThumbnailMutex;
    bool mThumbnailLoadedOnce;
    // Prepared and kept back: mThumbnailImage holds it, the flag is not set yet.
    bool mThumbnailPending;

    std::atomic<bool> mDistinctReady;
    QImage mDistinctImage;
    QSize mDistinctSize;
    std::mutex mDistinctMutex;

    // Stamp of the file when it last failed to load (empty: no failure). A
    // leaf lock, held only for the copy, by either loader thread.
    QString mFailedStamp;
    // Stamp of the file when a film's fault was last told (under the same lock).
    QString mFilmWarnedStamp;
    std::mutex mFailureMutex;

    static std::atomic<unsigned> mReadyGeneration;
};

#endif // KELMEDIAINFO_H
