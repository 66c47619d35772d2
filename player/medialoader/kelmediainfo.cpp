#include "kelmediainfo.h"

#include <QDir>
#include <QFont>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>

#include "kelbasedrawer.h"

namespace {

// Largest pixel buffer that one decode may allocate: 64 Mi pixels, 256 MB at
// 32 bits. A header can claim any size; a picture beyond this is refused
// before the decoder allocates anything.
const qint64 kMaxDecodePixels = qint64(64) * 1024 * 1024;

// A decoded picture, upright, and the size of the whole upright picture (the
// decode may be smaller when the picture is larger than its box).
struct DecodedPicture
{
    QImage image;
    QSize uprightSize;
    QString error;
};

// The JPEG decoder reduces by 1/2, 1/4 or 1/8 while it decodes and scales the
// rest smoothly; estimate the buffer of the reduced decode conservatively.
qint64 DecodeBufferPixels(const QSize& stored, const QSize& decodeSize, bool reduced)
{
    int divisor = 1;
    if (reduced) {
        while (divisor < 8 && (stored.width() / (divisor * 2)) >= decodeSize.width() &&
               (stored.height() / (divisor * 2)) >= decodeSize.height())
            divisor *= 2;
    }
    const qint64 w = (qint64(stored.width()) + divisor - 1) / divisor;
    const qint64 h = (qint64(stored.height()) + divisor - 1) / divisor;
    return w * h;
}

// Decodes fileName upright. When the picture is much larger than the box and
// the format can decode at reduced size, decodes straight at the texture size of
// the fitted size: the fitted size and the texture size stay exactly those of
// a full decode, at a fraction of its time and memory.
bool DecodePicture(const QString& fileName, const QSize& box, DecodedPicture& out)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // size() reports the stored size, and a scaled size is applied
        // before the rotation: work on the upright size, hand the decoder
        // the size turned back.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize textureSize = kelBaseDrawer::TextureSize(kelBaseDrawer::FitSize(upright, box));
        // Worth it only where the decoder itself can shrink (by 1/2 at
        // least); below that it would decode in full and scale smoothly,
        // which costs more than the plain stretch.
        const bool reduce = reader.format() == "jpeg" && !textureSize.isEmpty() &&
                            upright.width() >= 2 * textureSize.width() &&
                            upright.height() >= 2 * textureSize.height();
        const QSize decodeSize = reduce ? (turned ? textureSize.transposed() : textureSize) : stored;
        if (DecodeBufferPixels(stored, decodeSize, reduce) > kMaxDecodePixels) {
            out.error = QString("the picture is too large (%1 x %2)").arg(stored.width()).arg(stored.height());
            return false;
        }
        if (reduce)
            reader.setScaledSize(decodeSize);
        out.uprightSize = upright;
    }
    if (!reader.read(&out.image)) {
        out.error = reader.errorString();
        return false;
    }
    if (!stored.isValid())
        out.uprightSize = out.image.size();
    return true;
}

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
    QImage text(CaptionBox(), QImage::Format_ARGB32);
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
    mTextImage = kelBaseDrawer::CreateTexture(text, CaptionBox(), mTextSize);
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

// Thumbnail thread.
bool kelMediaInfo::LoadThumbnailTexture(QThread* /*caller*/)
{
    if (mThumbnailReady.load(std::memory_order_acquire))
        return true;
    std::lock_guard<std::mutex> lock(mThumbnailMutex);
    // A distinct load may have prepared it while this thread waited for the
    // mutex; decoding now would keep a render thread that saw the flag waiting.
    if (mThumbnailReady.load(std::memory_order_relaxed))
        return true;
    DecodedPicture picture;
    if (!DecodePicture(ReadableFileName(), ThumbnailBox(), picture)) {
        KEL_WARN(QString("Error when load image, %1.").arg(mFileName));
        KEL_INFO(QString("%1: %2").arg(mFileName, picture.error));
        return false;
    }
    mThumbnailSize = kelBaseDrawer::FitSize(picture.uprightSize, ThumbnailBox());
    mThumbnailImage = kelBaseDrawer::StretchTexture(picture.image, mThumbnailSize);
    mThumbnailLoadedOnce = true;
    mThumbnailReady.store(true, std::memory_order_release);
    return true;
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
    DecodedPicture picture;
    if (!DecodePicture(ReadableFileName(), DistinctBox(), picture)) {
        KEL_WARN(QString("Error when load image, %1.").arg(mFileName));
        KEL_INFO(QString("%1: %2").arg(mFileName, picture.error));
        return false;
    }
    const QSize distinctSize = kelBaseDrawer::FitSize(picture.uprightSize, DistinctBox());
    const QImage distinctImage = kelBaseDrawer::StretchTexture(picture.image, distinctSize);
    {
        // May wait for a thumbnail decode of this item in the other loader
        // thread. The distinct flag is not published yet, so the render
        // thread cannot be caught behind that wait on mDistinctMutex.
        std::lock_guard<std::mutex> thumbnailLock(mThumbnailMutex);
        if (!mThumbnailReady.load(std::memory_order_relaxed) && !mThumbnailLoadedOnce) {
            mThumbnailSize = kelBaseDrawer::FitSize(picture.uprightSize, ThumbnailBox());
            mThumbnailImage = kelBaseDrawer::StretchTexture(picture.image, mThumbnailSize);
            mThumbnailLoadedOnce = true;
            mThumbnailReady.store(true, std::memory_order_release);
        }
    }
    mDistinctImage = distinctImage;
    mDistinctSize = distinctSize;
    mDistinctReady.store(true, std::memory_order_release);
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
    image = mTextImage;
    size = mTextSize;
    return true;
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
