// Thread: the window thread (reads the pictures' metadata for dates).
#ifndef ITEMSORT_H
#define ITEMSORT_H

#include <QDateTime>
#include <QString>

#include <vector>

class TMediaInfoList;

// The order of a list sorted once by a key (the list is not kept sorted).
// Equal keys keep their order; descending reverses the keys, not the ties.
class TItemSort
{
public:
    enum TKey { skFileName, skDateTaken, skCaption };

    // The old indexes in their sorted order.
    static std::vector<int> Sorted(const TMediaInfoList& list, TKey key, bool descending);

    // When a picture was taken: its EXIF or XMP date, else the file's
    // modification time; invalid for a file that is not there. Such items
    // go last in either direction.
    static QDateTime DateTaken(const QString& fileName);
};

#endif // ITEMSORT_H
