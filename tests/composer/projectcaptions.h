#ifndef PROJECTCAPTIONS_H
#define PROJECTCAPTIONS_H

#include <QStringList>
#include <QTableWidget>

#include "MediaInfo.h"
#include "MediaInfoList.h"

// The captions of a project as the composer would read them back from disk,
// of a list in memory, and of the window's item list, in order: what the
// composer tests compare after every change of the list.
inline QStringList ListCaptions(const TMediaInfoList& list)
{
    QStringList captions;
    for (int i = 0; i < list.Count(); ++i)
        captions << list.Items(i)->Caption();
    return captions;
}

inline QStringList SavedCaptions(const QString& path)
{
    TMediaInfoList list;
    list.LoadFromFile(path);
    return ListCaptions(list);
}

inline QStringList TableCaptions(const QTableWidget* table)
{
    QStringList captions;
    for (int row = 0; row < table->rowCount(); ++row)
        captions << table->item(row, 0)->text();
    return captions;
}

#endif
