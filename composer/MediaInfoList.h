#ifndef MEDIAINFOLIST_H
#define MEDIAINFOLIST_H

#include "MediaInfo.h"
#include "TextEncoding.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TMediaInfoList;
using TMediaInfoListNotifyEvent = std::function<void(TMediaInfoList* sender)>;

// The document content: an ordered list of owned items, duplicates allowed,
// stored as a project document (.kmf):
//   [General]   InfoCount=<n>
//   [Info_<i>]  Caption=<caption>  FileName=<path>     for i = 0 .. n-1
// The file is a Windows INI file (see TProfileIni): saving updates it in
// place and keeps what it does not write, so sections of items beyond the
// new count stay in the file and are never read again.
class TMediaInfoList
{
public:
    // A file may promise more items than it stores sections for; the missing
    // ones load empty, but at most this many beyond the last stored section,
    // so that a count of two billion costs no more than a sane file.
    static constexpr int MaxUnstoredItems = 10000;

    TMediaInfoList();
    ~TMediaInfoList();
    TMediaInfoList(const TMediaInfoList&) = delete;
    TMediaInfoList& operator=(const TMediaInfoList&) = delete;

    int Count() const { return int(FItems.size()); }
    // Raises Exception for an index out of range.
    TMediaInfo* Items(int index) const;

    // Structural changes fire no OnChange; only the items' own changes do.
    TMediaInfo* Add();
    bool Delete(int index);
    void Clear();
    // The position of item, -1 when the list does not hold it.
    int IndexOf(const TMediaInfo* item) const;
    // Takes an item out without destroying it (an undo step keeps it), and
    // puts one back; index is clamped to the list. Take raises Exception for
    // an index out of range.
    std::unique_ptr<TMediaInfo> Take(int index);
    void Insert(int index, std::unique_ptr<TMediaInfo> item);
    // The items in the given order. order must hold every item of the list
    // once; anything else raises Exception and leaves the list as it was.
    void SetOrder(const std::vector<TMediaInfo*>& order);
    std::vector<TMediaInfo*> Order() const;

    // Appends the file's items to the list. A missing file or malformed
    // content reads as defaults; a name that exists but cannot be read raises
    // Exception naming it, and the list is then unchanged.
    void LoadFromFile(const QString& fileName);
    // Raises Exception naming the file when it cannot be written; the file is
    // then as it was.
    void SaveToFile(const QString& fileName) const;
    // Writes a fresh document holding no items.
    static void CreateEmptyFile(const QString& fileName);

    TMediaInfoListNotifyEvent OnChange;

private:
    TMediaInfo* Append();
    void ItemChanged(TMediaInfo* sender);

    std::vector<std::unique_ptr<TMediaInfo>> FItems;
    // The file last read and the encoding it was read in: saving into it
    // reads it the same way, even after the user switched to a language with
    // another code page, so that values read then compare equal and keep
    // their bytes.
    QString FReadFile;
    TTextEncoding FReadEncoding = TTextEncoding::Utf8WithBom();
};

#endif // MEDIAINFOLIST_H
