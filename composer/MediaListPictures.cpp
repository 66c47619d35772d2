#include "MediaListPictures.h"

#include "MediaInfo.h"
#include "MediaListView.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTimer>

Q_LOGGING_CATEGORY(lcListPictures, "composer.mainform")

TMediaListPictures::TMediaListPictures(TMediaListView* view, QObject* parent)
    : QObject(parent), FView(view), FThread(IconBox())
{
    // Queued, so that DoItemRead runs in this object's thread and not in the one that reads; the
    // hashes therefore need no lock.
    connect(&FThread, &TItemReadThread::OnItemRead, this, &TMediaListPictures::DoItemRead, Qt::QueuedConnection);
}

TMediaListPictures::~TMediaListPictures()
{
    FThread.Stop();
}

void TMediaListPictures::Decorate(int row, const QString& fileName)
{
    QTableWidgetItem* cell = FView->item(row, 0);
    if (!cell)
        return;
    const auto known = FPictures.constFind(fileName);
    // Failed readings are stored as well, so a file with a problem gets its placeholder here and
    // is not read again.
    if (known != FPictures.constEnd()) {
        cell->setIcon(known->Icon);
        const QString tip = known->Problem.isEmpty() ? fileName : fileName + QStringLiteral("\n") + known->Problem;
        cell->setToolTip(tip);
        if (QTableWidgetItem* name = FView->item(row, 1))
            name->setToolTip(tip);
        return;
    }
    cell->setIcon(QIcon());
    cell->setToolTip(fileName);
    if (!FAsked.contains(fileName)) {
        TItemReadRequest request;
        request.FileName = fileName;
        Ask(request);
    }
}

void TMediaListPictures::AskTitle(TMediaInfo* item, const QString& fallback)
{
    TItemReadRequest request;
    request.Ticket = FNextTicket++;
    request.FileName = item->FileName();
    // Best called before Decorate for a new file: once Decorate has put the name into FAsked, this
    // request asks for the title alone and the file is read twice.
    request.WantTitle = true;
    // One reading of the file gives both, unless its thumbnail is known.
    request.WantThumbnail = !FPictures.contains(request.FileName) && !FAsked.contains(request.FileName);
    FTitles.insert(request.Ticket, TTitleAsk{item, fallback});
    Ask(request);
}

void TMediaListPictures::Ask(const TItemReadRequest& request)
{
    if (request.WantThumbnail)
        FAsked.insert(request.FileName);
    // Only the first request into an empty batch sets the timer. It fires when control is back in
    // the event loop, so 200 rows added in one go reach the thread in a single Enqueue.
    if (FBatch.isEmpty())
        QTimer::singleShot(0, this, [this]() { Flush(); });
    FBatch << request;
}

void TMediaListPictures::Flush()
{
    FThread.Enqueue(FBatch);
    FBatch.clear();
}

void TMediaListPictures::Forget()
{
    FThread.DropWaiting();
    // A timer already set still fires; Flush then hands over whatever the batch holds by that
    // time, perhaps nothing.
    FBatch.clear();
    // A title that arrives later finds no ticket, so no item pointer of the old document is passed
    // on.
    FTitles.clear();
    // A request already begun still answers; the rest are asked again when
    // rows name their files.
    FAsked.clear();
    if (FThread.Pending() == 0)
        emit OnAllRead();
}

QString TMediaListPictures::Problem(const QString& fileName) const
{
    return FPictures.value(fileName).Problem;
}

QSize TMediaListPictures::PictureSize(const QString& fileName) const
{
    return FPictures.value(fileName).Size;
}

void TMediaListPictures::DoItemRead(const TItemReadResult& result)
{
    if (result.ThumbnailRead) {
        TPicture picture;
        picture.Problem = result.ThumbnailProblem;
        picture.Size = result.PictureSize;
        picture.Icon = result.Thumbnail.isNull() ? Placeholder() : QIcon(QPixmap::fromImage(result.Thumbnail));
        // Stored before ShowOnRows, because Decorate looks the name up again and would otherwise
        // ask for the file once more.
        FPictures.insert(result.FileName, picture);
        FAsked.remove(result.FileName);
        ShowOnRows(result.FileName);
    }
    if (result.TitleRead) {
        const auto ask = FTitles.find(result.Ticket);
        if (ask != FTitles.end()) {
            // Copied first: erasing the entry invalidates the iterator, and the signal is sent
            // after that.
            const TTitleAsk title = *ask;
            FTitles.erase(ask);
            if (!result.TitleProblem.isEmpty())
                qCWarning(lcListPictures).noquote().nospace()
                    << "Cannot read the title of " << result.FileName << ": " << result.TitleProblem;
            if (!result.Title.isEmpty())
                emit OnTitleRead(title.Item, title.Fallback, result.FileName, result.Title);
        }
    }
    if (FAsked.isEmpty() && FTitles.isEmpty() && FBatch.isEmpty())
        emit OnAllRead();
}

void TMediaListPictures::ShowOnRows(const QString& fileName)
{
    const QSignalBlocker blocker(FView);
    for (int row = 0; row < FView->rowCount(); ++row) {
        // By the name stored, never by the text shown (Windows shows backslashes).
        const QTableWidgetItem* name = FView->item(row, 1);
        if (name && name->data(KFileNameRole).toString() == fileName)
            Decorate(row, fileName);
    }
}

// A grey frame with a cross: the file gave no picture (its tooltip says why).
QIcon TMediaListPictures::Placeholder()
{
    static const QIcon icon = [] {
        const QSize box = IconBox();
        QPixmap pixmap(box);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred in the box: 86 x 64 gives the corner (15, 10), leaving 15 pixels at the sides
        // and 10 above and below.
        const QRect frame(box.width() / 2 - 28, box.height() / 2 - 22, 56, 44);
        painter.fillRect(frame, QColor(224, 224, 224));
        painter.setPen(QPen(QColor(150, 150, 150), 2));
        painter.drawRect(frame);
        painter.setPen(QPen(QColor(190, 40, 40), 3));
        painter.drawLine(frame.center() + QPoint(-10, -10), frame.center() + QPoint(10, 10));
        painter.drawLine(frame.center() + QPoint(10, -10), frame.center() + QPoint(-10, 10));
        return QIcon(pixmap);
    }();
    return icon;
}
