// Thread: the window thread; the files are read in its TItemReadThread.
#ifndef MEDIALISTPICTURES_H
#define MEDIALISTPICTURES_H

#include "ItemReadThread.h"

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

class TMediaInfo;
class TMediaListView;

// The pictures of the item list: each row shows its file's thumbnail before
// the caption, or a placeholder whose tooltip says why there is none. Rows
// appear at once; the thumbnails (and the titles of rows just added) are read
// by one worker thread and fill in as they come. A file's thumbnail is read
// once for every row that names it.
class TMediaListPictures : public QObject
{
    Q_OBJECT
public:
    // What a row's picture is fitted into; the row height follows.
    static QSize IconBox() { return QSize(86, 64); }
    // Where a row's file-name cell keeps the file name as the item stores it
    // (its text is the name as shown, with backslashes on Windows).
    static const int KFileNameRole = Qt::UserRole + 1;

    explicit TMediaListPictures(TMediaListView* view, QObject* parent = nullptr);
    ~TMediaListPictures() override;

    // Shows what is known of the row's picture, and asks for it when nothing is.
    void Decorate(int row, const QString& fileName);
    // Asks for the title of an item just added, whose caption is fallback
    // until the title is read.
    void AskTitle(TMediaInfo* item, const QString& fallback);
    // A new document: the titles asked for and the requests not yet begun are
    // dropped (the thumbnails already read are kept).
    void Forget();

    // Files asked for and not answered yet.
    int Pending() const { return FAsked.size(); }
    // Why a file has no thumbnail ("" when it has one or is not read yet).
    QString Problem(const QString& fileName) const;
    // The whole picture's size, upright; invalid when not known.
    QSize PictureSize(const QString& fileName) const;

signals:
    // A title read for an item added earlier (still to be checked by the
    // receiver: the item may have left the list or been renamed meanwhile).
    void OnTitleRead(TMediaInfo* item, const QString& fallback, const QString& fileName, const QString& title);
    // Every file asked for is answered.
    void OnAllRead();

private:
    struct TPicture
    {
        QIcon Icon;
        QString Problem;
        QSize Size;
    };
    struct TTitleAsk
    {
        TMediaInfo* Item;
        QString Fallback;
    };

    void Ask(const TItemReadRequest& request);
    void Flush();
    void DoItemRead(const TItemReadResult& result);
    void ShowOnRows(const QString& fileName);
    static QIcon Placeholder();

    TMediaListView* FView;
    TItemReadThread FThread;
    QHash<QString, TPicture> FPictures;
    QSet<QString> FAsked; // thumbnails asked for, by file name
    QHash<quint64, TTitleAsk> FTitles;
    QList<TItemReadRequest> FBatch; // handed to the thread when the window is idle
    quint64 FNextTicket = 1;
};

#endif // MEDIALISTPICTURES_H
