#include "kelpicturereader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QScopedPointer>

#include "kelbasedrawer.h"
#include "kelpictureguard.h"
#include "kelregularfile.h"
#include "kelsegmentdevice.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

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

} // namespace

kelPictureReader::kelPictureReader(const QString& fileName) : QObject(nullptr), mFileName(fileName) {}

qint64 kelPictureReader::MaxDecodePixels()
{
    return kelPictureGuard::DefaultMaxPixels();
}

bool kelPictureReader::Fail(const QString& error)
{
    mError = error;
    mImage = QImage();
    return false;
}

QString kelPictureReader::FileStamp(const QString& fileName)
{
#ifdef Q_OS_WIN
    const QFileInfo info(fileName);
    if (!info.exists())
        return "missing";
    return QString("%1:%2:%3:%4")
        .arg(info.isFile() ? "file" : "other")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
#else
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return QString("missing:%1").arg(errno);
    return QString("%1:%2:%3:%4.%5:%6.%7")
        .arg(st.st_mode)
        .arg(qint64(st.st_size))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
#endif
}

bool kelPictureReader::Open(QFile& file)
{
    QString error;
    return kelRegularFile::Open(mFileName, file, error) || Fail(error);
}

bool kelPictureReader::Read(const QSize& box)
{
    mImage = QImage();
    mUprightSize = QSize();
    mError.clear();

    QFile file;
    if (!Open(file))
        return false;
    kelPictureGuard guard(MaxDecodePixels());
    if (!guard.Inspect(&file))
        return Fail(guard.Error());
    QScopedPointer<kelSegmentDevice> view;
    QIODevice* device = &file;
    if (!guard.Ranges().isEmpty()) {
        view.reset(new kelSegmentDevice(&file, guard.Ranges(), guard.Trailer()));
        view->open(QIODevice::ReadOnly);
        device = view.data();
    } else if (!file.seek(0)) {
        return Fail(file.errorString());
    }

    // The format is the one the bytes show, never a guess by name or by
    // asking every decoder in turn.
    QImageReader reader(device, guard.Format());
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize readerSize = reader.size();
    const bool sizeKnown = readerSize.isValid();
    const QSize stored = sizeKnown ? readerSize : guard.Size();
    // size() reports the stored size, and a scaled size is applied before
    // the rotation: work on the upright size, hand the decoder the size
    // turned back.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    // The fitted size, not the texture's power-of-two size: the decoder's
    // reduction (by M/8) is then the smallest that still covers the box, and
    // what is left to scale smoothly is smallest too. Stretching the result
    // to the texture size is a cheap nearest-pixel copy.
    const QSize fittedSize = kelBaseDrawer::FitSize(upright, box);
    // Worth it only where the decoder itself can shrink (by 1/2 at least);
    // below that it would decode in full and scale smoothly, which costs more
    // than the plain stretch.
    const bool reduce = guard.Format() == "jpeg" && !fittedSize.isEmpty() &&
                        upright.width() >= 2 * fittedSize.width() && upright.height() >= 2 * fittedSize.height();
    const QSize decodeSize = reduce ? (turned ? fittedSize.transposed() : fittedSize) : stored;
    if (DecodeBufferPixels(stored, decodeSize, reduce) > MaxDecodePixels())
        return Fail(QString("the picture is too large (%1 x %2)").arg(stored.width()).arg(stored.height()));
    if (reduce)
        reader.setScaledSize(decodeSize);
    mUprightSize = upright;
    if (!reader.read(&mImage))
        return Fail(reader.errorString());
    if (!sizeKnown)
        mUprightSize = mImage.size();
    return true;
}
