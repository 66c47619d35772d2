/*
 * Reads titles and thumbnails in a worker thread fed through a queue. Enqueue, DropWaiting,
 * Pending and Stop share FQueue, FBusy and FStopping with run() under FMutex, and FWake tells
 * run() of new work or of the end. run() takes one request at a time, lets Read fill a result
 * without holding the lock, and emits it. ReadThumbnail tries the cache first and decodes only on
 * a miss. Once Stop has been called, no further requests are accepted.
 */
#include "ItemReadThread.h"

#include "../common/kelfilmmark.h"
#include "../common/kelpicturetypes.h"
#include "kelpicturetitle.h"
#include "kelthumbnailcache.h"
#include "kelvideoframereader.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcItemRead, "composer.itemread")

namespace {

// Registered once for the queued hand-over to the window thread.
const int KResultType = qRegisterMetaType<TItemReadResult>("TItemReadResult");

// Orientations that turn the picture by a quarter swap its sides.
bool SwapsSides(QImageIOHandler::Transformations transformation)
{
    // Qt builds its transformations from flags, so this one bit is set for the 90 and 270 degree
    // turns, mirrored or not, and clear for a half turn.
    return transformation & QImageIOHandler::TransformationRotate90;
}

// The picture decoded no larger than the cache's entry box, upright; false
// with problem set when it cannot be.
bool DecodeForEntry(const QString& fileName, QImage& picture, QSize& uprightSize, QString& problem)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!reader.canRead() || !stored.isValid()) {
        problem = QObject::tr("The picture does not decode (%1)").arg(TItemReadThread::ReadProblem(reader));
        return false;
    }
    // Widened to 64 bits before multiplying: 50000 x 50000 would overflow an int. A picture of
    // 8192 x 8192 is exactly at the limit and still decodes.
    if (qint64(stored.width()) * stored.height() > TItemReadThread::MaxPixels) {
        problem = QObject::tr("The picture is too large to show (%1 x %2 pixels)").arg(stored.width()).arg(stored.height());
        return false;
    }
    // Qt scales before it turns the picture, so the scaled size has to be given in stored sides.
    // For a picture stored as 4000 x 3000 and turned by a quarter, uprightSize is 3000 x 4000, and
    // the box is turned to match the stored sides.
    const bool swap = SwapsSides(reader.transformation());
    uprightSize = swap ? stored.transposed() : stored;
    const QSize box = kelThumbnailCache::EntryBox();
    if (stored.width() > box.width() || stored.height() > box.height())
        reader.setScaledSize(kelThumbnailCache::FitSize(stored, swap ? box.transposed() : box));
    if (!reader.read(&picture)) {
        problem = QObject::tr("The picture does not decode (%1)").arg(TItemReadThread::ReadProblem(reader));
        return false;
    }
    return true;
}

// A film's frame, the one the player's wall shows, no larger than the
// cache's entry box; false with problem set when it cannot be read.
bool DecodeFilmForEntry(const QString& fileName, QImage& frame, QSize& uprightSize, QString& problem)
{
    kelVideoFrameReader reader(fileName);
    if (!reader.Read(kelThumbnailCache::EntryBox())) {
        problem = QObject::tr("The film cannot be read (%1)").arg(reader.Error());
        return false;
    }
    frame = reader.Image();
    uprightSize = reader.UprightSize();
    return true;
}

} // namespace

QString TItemReadThread::ReadProblem(const QImageReader& reader)
{
    // Only these two errors are worth a second try at opening the file; a picture that opens but
    // is damaged keeps the reader's own message. A reader without a file name has nothing to open.
    if (reader.error() == QImageReader::FileNotFoundError || reader.error() == QImageReader::DeviceError) {
        QFile file(reader.fileName());
        if (!reader.fileName().isEmpty() && !file.open(QIODevice::ReadOnly))
            return file.errorString();
    }
    return reader.errorString();
}

TItemReadThread::TItemReadThread(const QSize& iconBox, QObject* parent) : QThread(parent), FIconBox(iconBox)
{
    Q_UNUSED(KResultType);
    setObjectName(QStringLiteral("ItemReadThread"));
}

TItemReadThread::~TItemReadThread()
{
    Stop();
}

void TItemReadThread::Enqueue(const QList<TItemReadRequest>& requests)
{
    if (requests.isEmpty())
        return;
    {
        // FStopping is tested under the same lock that Stop sets it under, so no request can slip
        // in behind the clearing of the queue, and the thread is not started again after its end.
        QMutexLocker lock(&FMutex);
        if (FStopping)
            return;
        FQueue += requests;
    }
    FWake.wakeOne();
    if (!isRunning())
        start(QThread::LowPriority);
}

void TItemReadThread::DropWaiting()
{
    QMutexLocker lock(&FMutex);
    FQueue.clear();
}

int TItemReadThread::Pending() const
{
    QMutexLocker lock(&FMutex);
    // FBusy counts the request already taken from the queue, so 0 means that nothing waits and
    // nothing is being read.
    return FQueue.size() + FBusy;
}

// May be called more than once, as the destructor does after an earlier Stop. A reading under way
// is not broken off: wait() lasts until it is finished. For a thread that was never started it
// returns at once.
void TItemReadThread::Stop()
{
    {
        QMutexLocker lock(&FMutex);
        FStopping = true;
        FQueue.clear();
    }
    FWake.wakeAll();
    wait();
}

void TItemReadThread::run()
{
    // Made here and not in the constructor, so that the cache object belongs to the thread that
    // uses it.
    kelThumbnailCache cache;
    for (;;) {
        TItemReadRequest request;
        {
            QMutexLocker lock(&FMutex);
            // A loop, since a wait can end without work: DropWaiting may have emptied the queue
            // again before this thread got the lock.
            while (FQueue.isEmpty() && !FStopping)
                FWake.wait(&FMutex);
            if (FStopping)
                return;
            request = FQueue.takeFirst();
            FBusy = 1;
        }
        // Runs without the lock, so that the window thread can queue or drop requests during a
        // slow decode.
        const TItemReadResult result = Read(request, cache);
        emit OnItemRead(result);
        // Cleared only after the signal is emitted, so Pending does not reach 0 before the last
        // result is on its way.
        QMutexLocker lock(&FMutex);
        FBusy = 0;
    }
}

TItemReadResult TItemReadThread::Read(const TItemReadRequest& request, kelThumbnailCache& cache) const
{
    TItemReadResult result;
    result.Ticket = request.Ticket;
    result.FileName = request.FileName;
    const bool picture = kelPictureTypes::IsPictureName(QFileInfo(request.FileName).fileName());
    if (request.WantTitle && picture) {
        kelPictureTitle title(request.FileName);
        title.Read();
        result.Title = title.Title();
        result.TitleProblem = title.Problem();
    }
    // Set for a film as well, whose title stays empty: the asker learns that the question was
    // dealt with.
    result.TitleRead = request.WantTitle;
    if (request.WantThumbnail)
        ReadThumbnail(request.FileName, FIconBox, cache, result);
    return result;
}

void TItemReadThread::ReadThumbnail(const QString& fileName, const QSize& iconBox, kelThumbnailCache& cache,
                                    TItemReadResult& result)
{
    result.ThumbnailRead = true;
    const QFileInfo info(fileName);
    if (!info.exists()) {
        result.ThumbnailProblem = QObject::tr("The file is missing");
        return;
    }
    if (!info.isFile()) {
        result.ThumbnailProblem = QObject::tr("This is not a file");
        return;
    }
    const bool film = kelPictureTypes::IsVideoName(info.fileName());
    if (!film && !kelPictureTypes::IsPictureName(info.fileName())) {
        result.ThumbnailProblem = QObject::tr("Not a picture type the player shows");
        return;
    }
    // Described before it is read: a picture changed meanwhile gets an entry
    // with the older time and is read again next time.
    const kelThumbnailCache::Source source = kelThumbnailCache::Describe(fileName);
    QImage entry;
    QSize uprightSize;
    if (cache.Read(source, entry, uprightSize)) {
        result.FromCache = true;
    } else {
        QImage decoded;
        const bool read = film ? DecodeFilmForEntry(fileName, decoded, uprightSize, result.ThumbnailProblem)
                               : DecodeForEntry(fileName, decoded, uprightSize, result.ThumbnailProblem);
        // A failed reading writes no entry, so the file is tried again at the next request, and
        // PictureSize stays unset.
        if (!read) {
            qCInfo(lcItemRead).noquote() << "No thumbnail for" << fileName << ":" << result.ThumbnailProblem;
            return;
        }
        entry = kelThumbnailCache::MakeEntry(decoded, uprightSize);
        cache.Write(source, entry, uprightSize);
    }
    result.PictureSize = uprightSize;
    // An entry that already fits is handed back as it is; only a larger one is scaled down.
    const QSize fitted = kelThumbnailCache::FitSize(entry.size(), iconBox);
    result.Thumbnail = fitted.width() < entry.width() || fitted.height() < entry.height()
                           ? entry.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           : entry;
    // The entry is the frame alone, as the player keeps it; the mark is the list's.
    if (film)
        kelDrawFilmMark(result.Thumbnail);
}
