#include "ItemSort.h"

#include "MediaInfo.h"
#include "MediaInfoList.h"
#include "../common/kelpicturetypes.h"
#include "kelpicturetitle.h"

#include <QCollator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace {

// Names and captions as people read them: letter case aside, and runs of
// digits by their value ("img2" before "img10"), the rest by the user's
// language. Done here rather than by the collator's numeric mode, which
// builds of the toolkit without ICU ignore.
int ReadingCompare(const QCollator& collator, const QString& a, const QString& b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit(), digitB = b[j].isDigit();
        int ei = i, ej = j;
        while (ei < a.size() && a[ei].isDigit() == digitA)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == digitB)
            ++ej;
        const QString runA = a.mid(i, ei - i), runB = b.mid(j, ej - j);
        int c = 0;
        if (digitA && digitB) {
            // By value: without the leading zeros, the longer run is larger.
            const QString valueA = runA.mid(runA.indexOf(QRegularExpression(QStringLiteral("[^0]|$"))));
            const QString valueB = runB.mid(runB.indexOf(QRegularExpression(QStringLiteral("[^0]|$"))));
            c = valueA.size() != valueB.size() ? (valueA.size() < valueB.size() ? -1 : 1) : valueA.compare(valueB);
        } else {
            c = collator.compare(runA, runB);
        }
        if (c != 0)
            return c;
        i = ei;
        j = ej;
    }
    return (a.size() - i) - (b.size() - j);
}

// The item's file name without its folders; paths of either system.
QString BareName(const QString& path)
{
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

QDateTime TItemSort::DateTaken(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return QDateTime();
    if (kelPictureTypes::IsPictureName(info.fileName())) {
        kelPictureTitle metadata(fileName);
        metadata.Read();
        if (metadata.Taken().isValid())
            return metadata.Taken();
    }
    // The file's clock time, to compare with the metadata's clock times.
    QDateTime modified = info.lastModified();
    modified = QDateTime(modified.date(), modified.time(), Qt::UTC);
    return modified;
}

std::vector<int> TItemSort::Sorted(const TMediaInfoList& list, TKey key, bool descending)
{
    const int count = list.Count();
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    if (key == skDateTaken) {
        std::vector<QDateTime> dates;
        dates.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            dates.push_back(DateTaken(list.Items(i)->FileName()));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const QDateTime& x = dates[size_t(a)];
            const QDateTime& y = dates[size_t(b)];
            if (!x.isValid() || !y.isValid())
                return x.isValid() && !y.isValid();
            return descending ? y < x : x < y;
        });
        return order;
    }
    std::vector<QString> texts;
    texts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const TMediaInfo* item = list.Items(i);
        texts.push_back(key == skCaption ? item->Caption() : BareName(item->FileName()));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = ReadingCompare(collator, texts[size_t(a)], texts[size_t(b)]);
        return descending ? c > 0 : c < 0;
    });
    return order;
}
