#include "kelmediainfo.h"

#include <QFont>
#include <QImageReader>
#include <QPainter>

#include "kelbasedrawer.h"

namespace {
const QSize kCaptionBox(256, 32);
const QSize kThumbnailBox(200, 150);
const QSize kDistinctBox(640, 480);
} // namespace

kelMediaInfo::kelMediaInfo()
    : QObject(nullptr), mMediaType(MediaUnknown), mTextSize(-1, -1), mThumbnailReady(false),
      mThumbnailSize(-1, -1), mThumbnailLoadedOnce(false), mDistinctReady(false), mDistinctSize(-1, -1)
{
}

int kelMediaInfo::GuessMediaType(const QString& fileName)
{
    const int dot = fileName.lastIndexOf('.');
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (QString("bmp,jpg,jpeg,png,gif").split(',').contains(ext))
        return MediaImage;
    if (QString("avi,mpg,mpeg,wmv,rm,rmvb,vob").split(',').contains(ext))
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
    LoadTextTexture();
    return true;
}

void kelMediaInfo::LoadTextTexture()
{
    QImage text(kCaptionBox, QImage::Format_ARGB32);
    text.fill(Qt::transparent);
    {
        QPainter painter(&text);
        QFont font;
        font.setPixelSize(20);
        font.setWeight(75);
        painter.setFont(font);
        painter.setPen(QColor(192, 192, 192));
        painter.drawText(QRect(0, 0, 256, 32), Qt::AlignCenter | Qt::TextSingleLine, mCaption);
    }
    mTextImage = kelBaseDrawer::CreateTexture(text, kCaptionBox, mTextSize);
}

// Placeholder decoding; the loader threads' fast path replaces it.
static bool DecodePicture(const QString& fileName, QImage& picture)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    return reader.read(&picture);
}

bool kelMediaInfo::LoadThumbnailTexture(QThread* /*caller*/)
{
    if (mThumbnailReady.load(std::memory_order_acquire))
        return true;
    QMutexLocker lock(&mThumbnailMutex);
    QImage picture;
    if (!DecodePicture(mFileName, picture)) {
        KEL_WARN(QString("Error when load image, %1.").arg(mFileName));
        return false;
    }
    mThumbnailImage = kelBaseDrawer::CreateTexture(picture, kThumbnailBox, mThumbnailSize);
    mThumbnailLoadedOnce = true;
    mThumbnailReady.store(true, std::memory_order_release);
    return true;
}

bool kelMediaInfo::LoadDistinctTexture(QThread* /*caller*/)
{
    if (mDistinctReady.load(std::memory_order_acquire))
        return true;
    QMutexLocker lock(&mDistinctMutex);
    QImage picture;
    if (!DecodePicture(mFileName, picture)) {
        KEL_WARN(QString("Error when load image, %1.").arg(mFileName));
        return false;
    }
    mDistinctImage = kelBaseDrawer::CreateTexture(picture, kDistinctBox, mDistinctSize);
    mDistinctReady.store(true, std::memory_order_release);

    QMutexLocker thumbLock(&mThumbnailMutex);
    if (!mThumbnailReady.load(std::memory_order_acquire) && !mThumbnailLoadedOnce) {
        mThumbnailImage = kelBaseDrawer::CreateTexture(picture, kThumbnailBox, mThumbnailSize);
        mThumbnailLoadedOnce = true;
        mThumbnailReady.store(true, std::memory_order_release);
    }
    return true;
}

bool kelMediaInfo::GetThumbnailTexture(QImage& image, QSize& size)
{
    if (!mThumbnailReady.load(std::memory_order_acquire))
        return false;
    QMutexLocker lock(&mThumbnailMutex);
    image = mThumbnailImage;
    size = mThumbnailSize;
    return true;
}

bool kelMediaInfo::GetDistinctTexture(QImage& image, QSize& size)
{
    if (!mDistinctReady.load(std::memory_order_acquire))
        return false;
    QMutexLocker lock(&mDistinctMutex);
    image = mDistinctImage;
    size = mDistinctSize;
    return true;
}

bool kelMediaInfo::GetTextTexture(QImage& image, QSize& size)
{
    image = mTextImage;
    size = mTextSize;
    return true;
}

void kelMediaInfo::FreeThumbnailTexture()
{
    QMutexLocker lock(&mThumbnailMutex);
    mThumbnailImage = QImage();
    mThumbnailReady.store(false, std::memory_order_release);
}

void kelMediaInfo::FreeDistinctTexture()
{
    QMutexLocker lock(&mDistinctMutex);
    mDistinctImage = QImage();
    mDistinctReady.store(false, std::memory_order_release);
}
