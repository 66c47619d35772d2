#include "kelmediainfo.h"

#include <QDir>
#include <QFont>
#include <QPainter>

#include "kelbasedrawer.h"
#include "../../common/kelpicturetypes.h"
#include "kelpicturetitle.h"
#include "kelpicturereader.h"
#include "kelthumbnailcache.h"
#include "kelvideoframereader.h"
#include "kellog.h"

namespace {
// The shared cache's one line about a folder it cannot write goes into the
// player's log under the cache's own name. Set where the cache is used, so
// that every program and test that loads thumbnails logs it alike.
void ReportToLog(const QString& message)
{
    static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("kelThumbnailCache");
    LOG4CXX_INFO(logger, kelLog::Text(message));
}
[[maybe_unused]] const bool kReporterSet = (kelThumbnailCache::SetReporter(&ReportToLog), true);
} // namespace

std::atomic<unsigned> kelMediaInfo::mReadyGeneration{0};

kelMediaInfo::kelMediaInfo()
    : QObject(nullptr), mMediaType(MediaUnknown), mTextSize(-1, -1), mTextVersion(0), mCaptionFromName(false),
      mTitleRead(false), mThumbnailReady(false), mThumbnailSize(-1, -1), mThumbnailLoadedOnce(false),
      mThumbnailPending(false), mDistinctReady(false), mDistinctSize(-1, -1)
{
}

int kelMediaInfo::GuessMediaType(const QString& fileName)
{
    if (kelPictureTypes::IsPictureName(fileName))
        return MediaImage;
    if (kelPictureTypes::IsVideoName(fileName))
        return MediaVideo;
    return MediaUnknown;
}

bool kelMediaInfo::LoadFromXml(const QDomElement& element)
{
    mCaption = element.attribute("caption");
    mFileName = element.attribute("filename");
    mMediaType = GuessMediaType(mFileName);
    LoadTextTexture();
    return true;
}

bool kelMediaInfo::LoadFromFileInfo(const QFileInfo& info)
{
    mCaption = info.baseName();
    mFileName = info.filePath();
    mMediaType = GuessMediaType(mFileName);
    mCaptionFromName = true;
    LoadTextTexture();
    return true;
}

void kelMediaInfo::LoadTextTexture()
{
    std::lock_guard<std::mutex> lock(mCaptionMutex);
    mTextImage = MakeTextTexture(mCaption, mTextSize);
    NoteReady();
}

QString kelMediaInfo::GetCaption() const
{
    std::lock_guard<std::mutex> lock(mCaptionMutex);
    return mCaption;
}

// The file is read and the texture drawn without the lock, so the render
// thread, which takes it to copy the texture, never waits for a disk.
bool kelMediaInfo::LoadTitleCaption()
{
    if (!mCaptionFromName || mMediaType == MediaUnknown || mTitleRead.exchange(true))
        return false;
    const QString text = ReadTitle();
    if (text.isEmpty())
        return false;
    QSize size(-1, -1);
    const QImage image = MakeTextTexture(text, size);
    {
        std::lock_guard<std::mutex> lock(mCaptionMutex);
        if (mCaption == text)
            return false;
        mCaption = text;
        mTextImage = image;
        mTextSize = size;
    }
    mTextVersion.fetch_add(1, std::memory_order_release);
    NoteReady();
    return true;
}

// A picture's title from its metadata, a video's from its container. A video
// that cannot be opened says nothing here: its frame's load reports it once.
QString kelMediaInfo::ReadTitle() const
{
    if (mMediaType == MediaVideo) {
        kelVideoFrameReader video(ReadableFileName());
        return video.ReadTitle() ? video.Title() : QString();
    }
    kelPictureTitle title(ReadableFileName());
    if (!title.Read()) {
        if (!title.Problem().isEmpty())
            KEL_WARN(QString("Cannot read the title of %1: %2").arg(mFileName, title.Problem()));
        return QString();
    }
    return title.Title();
}

QImage kelMediaInfo::MakeTextTexture(const QString& caption, QSize& size) const
{
    QImage text(CaptionBox(), QImage::Format_ARGB32);
    text.fill(Qt::transparent);
    {
        QPainter painter(&text);
        QFont font;
        font.setPixelSize(20);
        font.setWeight(75);
        painter.setFont(font);
        painter.setPen(QColor(192, 192, 192));
        painter.drawText(QRect(0, 0, 256, 32), Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
    return kelBaseDrawer::CreateTexture(text, CaptionBox(), size);
}

// Packages made for Windows name their pictures with backslashes; where such a
// relative name does not exist as written, read it with slashes instead.
QString kelMediaInfo::ReadableFileName() const
{
#ifdef Q_OS_WIN
    return mFileName;
#else
    if (!mFileName.contains('\\') || !QDir::isRelativePath(mFileName) || QFileInfo::exists(mFileName))
        return mFileName;
    return QString(mFileName).replace('\\', '/');
#endif
}

// Loader threads. A file that failed is not read again until it changes: the
// wall asks for a focused item's picture on every focus, and a broken file
// would otherwise be decoded (and logged) each time, by both loader threads.
// The stamp is taken before the read, so a file that changes while it is read
// is tried again.
bool kelMediaInfo::Decode(const QSize& box, QImage& image, QSize& uprightSize)
{
    const QString stamp = kelPictureReader::FileStamp(ReadableFileName());
    {
        std::lock_guard<std::mutex> lock(mFailureMutex);
        if (!mFailedStamp.isEmpty() && mFailedStamp == stamp)
            return false;
    }
    QString error, problem;
    if (ReadFile(box, image, uprightSize, error, problem)) {
        if (!problem.isEmpty())
            WarnFilm(QString("The film %1 has a fault: %2.").arg(mFileName, problem));
        return true;
    }
    {
        // Both loader threads may have read the same broken file at once:
        // one warning is enough.
        std::lock_guard<std::mutex> lock(mFailureMutex);
        if (mFailedStamp == stamp)
            return false;
        mFailedStamp = stamp;
    }
    if (mMediaType == MediaVideo) {
        WarnFilm(QString("Error when load image, %1. The film cannot be shown: %2.").arg(mFileName, error));
        return false;
    }
    KEL_WARN(QString("Error when load image, %1.").arg(mFileName));
    KEL_INFO(QString("%1: %2").arg(mFileName, error));
    return false;
}

void kelMediaInfo::WarnFilm(const QString& text)
{
    const QString stamp = kelPictureReader::FileStamp(ReadableFileName());
    bool told = false;
    {
        std::lock_guard<std::mutex> lock(mFailureMutex);
        told = mFilmWarnedStamp == stamp;
        mFilmWarnedStamp = stamp;
    }
    if (told)
        KEL_INFO(text);
    else
        KEL_WARN(text);
}

// A video stands on the wall as one of its frames.
bool kelMediaInfo::ReadFile(const QSize& box, QImage& image, QSize& uprightSize, QString& error,
                            QString& problem) const
{
    if (mMediaType == MediaVideo) {
        kelVideoFrameReader video(ReadableFileName());
        const bool read = video.Read(box);
        image = video.Image();
        uprightSize = video.UprightSize();
        error = video.Error();
        problem = video.Problem();
        return read;
    }
    kelPictureReader picture(ReadableFileName());
    const bool read = picture.Read(box);
    image = picture.Image();
    uprightSize = picture.UprightSize();
    error = picture.Error();
    return read;
}

// Thumbnail thread.
bool kelMediaInfo::LoadThumbnailTexture(QThread* caller)
{
    return LoadThumbnailTexture(caller, nullptr) != ThumbnailFailed;
}

kelMediaInfo::ThumbnailLoad kelMediaInfo::LoadThumbnailTexture(QThread* /*caller*/, kelThumbnailCache* cache)
{
    kelThumbnailCache::Entry toWrite;
    const ThumbnailLoad load = PrepareThumbnail(cache, toWrite);
    PublishThumbnail();
    if (cache && !toWrite.image.isNull())
        cache->Write(toWrite);
    return load;
}

kelMediaInfo::ThumbnailLoad kelMediaInfo::PrepareThumbnail(const kelThumbnailCache* cache,
                                                           kelThumbnailCache::Entry& toWrite)
{
    toWrite.image = QImage();
    if (mThumbnailReady.load(std::memory_order_acquire))
        return ThumbnailWasReady;
    std::lock_guard<std::mutex> lock(mThumbnailMutex);
    // A distinct load or another worker may have prepared it while this thread
    // waited for the mutex; decoding now would keep a render thread that saw
    // the flag waiting.
    if (mThumbnailReady.load(std::memory_order_relaxed) || mThumbnailPending)
        return ThumbnailWasReady;
    // A video's entry holds a frame of it, as file managers make them; the
    // wall draws its mark over it.
    if (cache && mMediaType != MediaUnknown && cache->Covers(ThumbnailBox()))
        return PrepareCachedThumbnail(*cache, toWrite);
    QImage image;
    QSize uprightSize;
    if (!Decode(ThumbnailBox(), image, uprightSize))
        return ThumbnailFailed;
    SetThumbnail(image, uprightSize);
    return ThumbnailDecoded;
}

// The file is described before it is read, so that a picture changed while
// it is decoded gets an entry with the older time and is read again next time.
kelMediaInfo::ThumbnailLoad kelMediaInfo::PrepareCachedThumbnail(const kelThumbnailCache& cache,
                                                                 kelThumbnailCache::Entry& toWrite)
{
    const kelThumbnailCache::Source source = kelThumbnailCache::Describe(ReadableFileName());
    QImage entry;
    QSize pictureSize;
    if (cache.Read(source, entry, pictureSize)) {
        SetThumbnail(entry, pictureSize);
        return ThumbnailFromCache;
    }
    QImage image;
    QSize uprightSize;
    if (!Decode(kelThumbnailCache::EntryBox(), image, uprightSize))
        return ThumbnailFailed;
    entry = kelThumbnailCache::MakeEntry(image, uprightSize);
    toWrite.source = source;
    toWrite.image = entry;
    toWrite.pictureSize = uprightSize;
    // Made from the entry, so that this start and the next show the same.
    SetThumbnail(entry, uprightSize);
    return ThumbnailDecoded;
}

void kelMediaInfo::SetThumbnail(const QImage& picture, const QSize& uprightSize)
{
    mThumbnailSize = kelBaseDrawer::FitSize(uprightSize, ThumbnailBox());
    mThumbnailImage = kelBaseDrawer::StretchTexture(picture, mThumbnailSize);
    mThumbnailLoadedOnce = true;
    mThumbnailPending = true;
}

void kelMediaInfo::PublishThumbnail()
{
    std::lock_guard<std::mutex> lock(mThumbnailMutex);
    PublishThumbnailLocked();
}

void kelMediaInfo::PublishThumbnailLocked()
{
    if (!mThumbnailPending)
        return;
    mThumbnailPending = false;
    mThumbnailReady.store(true, std::memory_order_release);
    NoteReady();
}

// Distinct image thread. When the request comes before the thumbnail thread
// reached the item, the one decode also gives the thumbnail.
bool kelMediaInfo::LoadDistinctTexture(QThread* /*caller*/)
{
    if (mDistinctReady.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> lock(mDistinctMutex);
    if (mDistinctReady.load(std::memory_order_relaxed))
        return true;
    QImage image;
    QSize uprightSize;
    if (!Decode(DistinctBox(), image, uprightSize))
        return false;
    const QSize distinctSize = kelBaseDrawer::FitSize(uprightSize, DistinctBox());
    const QImage distinctImage = kelBaseDrawer::StretchTexture(image, distinctSize);
    {
        // May wait for a thumbnail decode of this item in the other loader
        // thread. The distinct flag is not published yet, so the render
        // thread cannot be caught behind that wait on mDistinctMutex.
        std::lock_guard<std::mutex> thumbnailLock(mThumbnailMutex);
        // A thumbnail kept back for its turn shows now: this is the focus.
        PublishThumbnailLocked();
        if (!mThumbnailReady.load(std::memory_order_relaxed) && !mThumbnailLoadedOnce) {
            mThumbnailSize = kelBaseDrawer::FitSize(uprightSize, ThumbnailBox());
            mThumbnailImage = kelBaseDrawer::StretchTexture(image, mThumbnailSize);
            mThumbnailLoadedOnce = true;
            mThumbnailReady.store(true, std::memory_order_release);
        }
    }
    mDistinctImage = distinctImage;
    mDistinctSize = distinctSize;
    mDistinctReady.store(true, std::memory_order_release);
    NoteReady();
    return true;
}

bool kelMediaInfo::GetThumbnailTexture(QImage& image, QSize& size)
{
    if (!mThumbnailReady.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(mThumbnailMutex);
    image = mThumbnailImage;
    size = mThumbnailSize;
    return true;
}

bool kelMediaInfo::GetDistinctTexture(QImage& image, QSize& size)
{
    if (!mDistinctReady.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(mDistinctMutex);
    image = mDistinctImage;
    size = mDistinctSize;
    return true;
}

bool kelMediaInfo::GetTextTexture(QImage& image, QSize& size)
{
    std::lock_guard<std::mutex> lock(mCaptionMutex);
    image = mTextImage;
    size = mTextSize;
    return true;
}

void kelMediaInfo::FreeTextTexture()
{
    std::lock_guard<std::mutex> lock(mCaptionMutex);
    mTextImage = QImage();
}

// With the flag clear there is nothing to drop (the image is set only together
// with the flag), and a load may hold the mutex: return without waiting.
void kelMediaInfo::FreeThumbnailTexture()
{
    if (!mThumbnailReady.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mThumbnailMutex);
    mThumbnailImage = QImage();
    mThumbnailReady.store(false, std::memory_order_release);
}

void kelMediaInfo::FreeDistinctTexture()
{
    if (!mDistinctReady.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mDistinctMutex);
    mDistinctImage = QImage();
    mDistinctReady.store(false, std::memory_order_release);
}
