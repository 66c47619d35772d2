#include "kelthumbnailcache.h"
#include "kelfitsize.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

Q_LOGGING_CATEGORY(lcThumbnailCache, "kelThumbnailCache")

namespace {
void QtReport(const QString& message)
{
    qCInfo(lcThumbnailCache).noquote() << message;
}

std::atomic<kelThumbnailCache::Reporter> gReporter{&QtReport};

const char* const kUriKey = "Thumb::URI";
const char* const kMTimeKey = "Thumb::MTime";
const char* const kSizeKey = "Thumb::Size";
const char* const kWidthKey = "Thumb::Image::Width";
const char* const kHeightKey = "Thumb::Image::Height";
// Our own addition: a picture rewritten within the same second (and to the
// same length) is told apart where the file system keeps finer times. Entries
// of other programs go without it.
const char* const kMTimeNsKey = "X-Kelvora::MTime-NSec";

// Entries written by other programs may leave the picture's size out, or give
// it as stored rather than upright; it is used only where it agrees with the
// entry's own shape.
QSize PictureSizeOf(const QImage& entry, const QSize& entrySize)
{
    const QSize given(entry.text(kWidthKey).toInt(), entry.text(kHeightKey).toInt());
    if (given.isEmpty() || given.width() < entrySize.width() || given.height() < entrySize.height())
        return entrySize;
    const double a = double(given.width()) / given.height();
    const double b = double(entrySize.width()) / entrySize.height();
    const double tolerance = 1.0 / qMin(entrySize.width(), entrySize.height()) + 0.01;
    return qAbs(a - b) / b <= tolerance ? given : entrySize;
}

quint32 Crc32(const QByteArray& bytes)
{
    static quint32 table[256];
    static const bool made = [] {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return true;
    }();
    Q_UNUSED(made);
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void AppendUInt32(QByteArray& out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

// The toolkit's writer would put long values into compressed zTXt chunks;
// the keys go into plain tEXt chunks right after the header chunk instead,
// where every reader of the shared cache finds them before the image data.
QByteArray WithTextChunks(const QByteArray& png, const QList<QPair<QByteArray, QByteArray>>& texts)
{
    const int afterHeader = 8 + 4 + 4 + 13 + 4; // signature, IHDR
    if (png.size() < afterHeader || png.mid(12, 4) != "IHDR")
        return QByteArray();
    QByteArray chunks;
    for (const auto& text : texts) {
        const QByteArray body = QByteArray("tEXt") + text.first + '\0' + text.second;
        AppendUInt32(chunks, quint32(body.size() - 4));
        chunks += body;
        AppendUInt32(chunks, Crc32(body));
    }
    return png.left(afterHeader) + chunks + png.mid(afterHeader);
}
} // namespace

void kelThumbnailCache::SetReporter(Reporter reporter)
{
    gReporter.store(reporter ? reporter : &QtReport);
}

QSize kelThumbnailCache::FitSize(const QSize& size, const QSize& box)
{
    return kelFitSize(size, box);
}

kelThumbnailCache::kelThumbnailCache() : mFoldersMade(false), mWriteFailed(false)
{
#ifndef Q_OS_WIN
    const QString cacheHome = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cacheHome.isEmpty() && QDir::isAbsolutePath(cacheHome))
        mFolder = QDir(cacheHome).filePath("thumbnails/large");
#endif
}

kelThumbnailCache::kelThumbnailCache(const QString& thumbnailsFolder) : mFoldersMade(false), mWriteFailed(false)
{
#ifndef Q_OS_WIN
    if (!thumbnailsFolder.isEmpty())
        mFolder = QDir(thumbnailsFolder).filePath("large");
#else
    // Windows desktops keep no shared thumbnail cache of this kind.
    Q_UNUSED(thumbnailsFolder);
#endif
}

bool kelThumbnailCache::Covers(const QSize& box) const
{
    return Enabled() && box.width() <= EntryBox().width() && box.height() <= EntryBox().height();
}

kelThumbnailCache::Source kelThumbnailCache::Describe(const QString& fileName)
{
    Source source{QString(), 0, 0, 0, false};
#ifndef Q_OS_WIN
    const QString path = QFileInfo(fileName).absoluteFilePath();
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return source;
    source.uri = QString::fromLatin1(QUrl::fromLocalFile(QDir::cleanPath(path)).toEncoded());
    source.mtime = qint64(st.st_mtim.tv_sec);
    source.mtimeNs = qint64(st.st_mtim.tv_nsec);
    source.size = qint64(st.st_size);
    source.valid = true;
#else
    Q_UNUSED(fileName);
#endif
    return source;
}

QString kelThumbnailCache::EntryName(const QString& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) + ".png";
}

QString kelThumbnailCache::EntryPath(const Source& source) const
{
    return QDir(mFolder).filePath(EntryName(source.uri));
}

bool kelThumbnailCache::Read(const Source& source, QImage& thumbnail, QSize& pictureSize) const
{
    if (!Enabled() || !source.valid)
        return false;
    const QString path = EntryPath(source);
    // Only a plain file: a pipe put in its place must not block the thread.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isEmpty() || size.width() > EntryBox().width() || size.height() > EntryBox().height())
        return false;
    // The toolkit's reader lists text keys by splitting at ':', which the
    // keys here contain; the decoded image has them whole. An entry is at
    // most 256 x 256, so reading it before checking costs little.
    QImage image;
    if (!reader.read(&image) || image.size() != size)
        return false;
    if (image.text(kUriKey) != source.uri)
        return false;
    bool ok = false;
    if (image.text(kMTimeKey).toLongLong(&ok) != source.mtime || !ok)
        return false;
    const QString sizeText = image.text(kSizeKey);
    if (!sizeText.isEmpty() && sizeText.toLongLong() != source.size)
        return false;
    const QString nsText = image.text(kMTimeNsKey);
    if (!nsText.isEmpty() && nsText.toLongLong() != source.mtimeNs)
        return false;
    pictureSize = PictureSizeOf(image, size);
    thumbnail = image;
    return true;
}

QImage kelThumbnailCache::MakeEntry(const QImage& picture, const QSize& uprightSize)
{
    if (picture.isNull() || uprightSize.isEmpty())
        return QImage();
    const bool fits = uprightSize.width() <= EntryBox().width() && uprightSize.height() <= EntryBox().height();
    const QSize entrySize = fits ? uprightSize : FitSize(uprightSize, EntryBox());
    QImage entry = picture.size() == entrySize
                       ? picture
                       : picture.scaled(entrySize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage::Format format = entry.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return entry.format() == format ? entry : entry.convertToFormat(format);
}

bool kelThumbnailCache::MakeFolders()
{
#ifndef Q_OS_WIN
    if (mFoldersMade)
        return true;
    // Each missing level is made private; existing ones are left as they are.
    const QStringList parts = QDir::cleanPath(mFolder).split('/', Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += '/' + part;
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    mFoldersMade = QFileInfo(mFolder).isDir();
    if (!mFoldersMade)
        errno = ENOTDIR;
    return mFoldersMade;
#else
    return false;
#endif
}

bool kelThumbnailCache::Write(const Source& source, const QImage& thumbnail, const QSize& pictureSize)
{
    if (!Enabled() || !source.valid || thumbnail.isNull() || mWriteFailed)
        return false;
    QString error;
    const QString path = EntryPath(source);
    if (!MakeFolders()) {
        error = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        QTemporaryFile file(QDir(mFolder).filePath("kelvora-XXXXXX.png"));
        if (!file.open()) {
            error = file.errorString();
        } else {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            // zlib's fastest level (the toolkit maps quality 80 to it): a
            // photograph's entry comes out as small as at the default level
            // in a quarter of the time.
            writer.setQuality(80);
            // A view of the pixels alone: text that the picture's own file
            // carried does not belong in the entry.
            const QImage pixels(thumbnail.constBits(), thumbnail.width(), thumbnail.height(), thumbnail.bytesPerLine(),
                                thumbnail.format());
            const QByteArray bytes = writer.write(pixels)
                                         ? WithTextChunks(png, {{kUriKey, source.uri.toLatin1()},
                                                                {kMTimeKey, QByteArray::number(source.mtime)},
                                                                {kSizeKey, QByteArray::number(source.size)},
                                                                {kMTimeNsKey, QByteArray::number(source.mtimeNs)},
                                                                {kWidthKey, QByteArray::number(pictureSize.width())},
                                                                {kHeightKey, QByteArray::number(pictureSize.height())},
                                                                {"Software", "kelvora"}})
                                         : QByteArray();
            if (bytes.isEmpty()) {
                error = writer.errorString();
            } else if (file.write(bytes) != bytes.size() || !file.flush()) {
                error = file.errorString();
            } else if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) !=
                       0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
            } else {
                file.setAutoRemove(false);
                return true;
            }
        }
    }
    mWriteFailed = true;
    gReporter.load()(
        QString("Thumbnail cache %1 not written (%2); thumbnails are made from the pictures").arg(mFolder, error));
    return false;
}
