// Thread: created, fed and stopped by the window thread; its run() reads the
// files in its own thread and hands each result back through OnItemRead,
// which is delivered on the window thread.
#ifndef ITEMREADTHREAD_H
#define ITEMREADTHREAD_H

#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QThread>
#include <QWaitCondition>

class QImageReader;
class kelThumbnailCache;

// What the window asks of one file: its own title (for a row just added,
// whose caption is the file name until then) and its thumbnail.
struct TItemReadRequest
{
    quint64 Ticket = 0; // the asker's own mark, handed back unchanged
    QString FileName;
    bool WantTitle = false;
    bool WantThumbnail = true;
};

struct TItemReadResult
{
    quint64 Ticket = 0;
    QString FileName;
    bool TitleRead = false;
    QString Title;        // empty: the picture carries none
    QString TitleProblem; // the metadata could not be read
    bool ThumbnailRead = false;
    QImage Thumbnail;         // fitted into the icon box (a film's with its mark); null when the file gave none
    QSize PictureSize;        // the whole picture, upright
    QString ThumbnailProblem; // why there is no thumbnail, for the row's tooltip
    bool FromCache = false;   // the entry was found in the shared cache
};
Q_DECLARE_METATYPE(TItemReadResult)

// Reads titles and thumbnails off the window thread, one file at a time in
// the order asked. Thumbnails come from the desktop's shared thumbnail cache
// that the player fills and reads; a picture without a current entry is
// decoded (at reduced size where its type allows), and its entry written, so
// that the next opening of a project, in the composer or the player, finds it.
// A film's thumbnail is the frame the player's wall shows for it (the same
// reader, kelVideoFrameReader), with the film mark.
class TItemReadThread : public QThread
{
    Q_OBJECT
public:
    // iconBox: what the thumbnails handed back are fitted into.
    explicit TItemReadThread(const QSize& iconBox, QObject* parent = nullptr);
    // Stops and joins the thread.
    ~TItemReadThread() override;

    // Queues requests behind those waiting; starts the thread on first use.
    void Enqueue(const QList<TItemReadRequest>& requests);
    // Drops the requests not yet begun (a new document replaces the list).
    void DropWaiting();
    // Requests queued or being read.
    int Pending() const;
    void Stop();

    // The thumbnail part of a reading, on the calling thread (benchmarks);
    // cache belongs to that thread.
    static void ReadThumbnail(const QString& fileName, const QSize& iconBox, kelThumbnailCache& cache,
                              TItemReadResult& result);

    // Pictures beyond this many pixels are not decoded for a thumbnail (the
    // player refuses them too).
    static constexpr qint64 MaxPixels = 64LL * 1024 * 1024;

    // Why reader does not read its picture: for a file it cannot open, the
    // system's reason ("Permission denied", where the reader says only "File
    // not found"); else the reader's own. Any thread.
    static QString ReadProblem(const QImageReader& reader);

signals:
    void OnItemRead(const TItemReadResult& result);

protected:
    void run() override;

private:
    TItemReadResult Read(const TItemReadRequest& request, kelThumbnailCache& cache) const;

    const QSize FIconBox;
    mutable QMutex FMutex;
    QWaitCondition FWake;
    QList<TItemReadRequest> FQueue;
    int FBusy = 0;
    bool FStopping = false;
};

#endif // ITEMREADTHREAD_H
