// Thread: the window thread.
#ifndef MEDIALISTEDITOR_H
#define MEDIALISTEDITOR_H

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TMediaFileManager;
class TMediaInfo;
class TMediaInfoList;
class TMediaListView;

// Items taken out of the list with the indexes they had, ascending.
using TTakenItems = std::vector<std::pair<int, std::unique_ptr<TMediaInfo>>>;

// Changes the document and the window's rows together, so that row i always
// stands for item i: the undo steps and the window's commands change the list
// only through here.
class TMediaListEditor
{
public:
    // Fills a row's cells for its item (caption, file name, picture).
    using TRowFiller = std::function<void(int row, TMediaInfo* item)>;

    TMediaListEditor(TMediaFileManager* manager, TMediaListView* view, TRowFiller fillRow);

    TMediaInfoList* List() const;
    TMediaListView* View() const { return FView; }

    // Puts items in at their indexes, ascending (each index counts the items
    // put in before it), and selects them.
    void InsertItems(TTakenItems& items);
    // Takes the items of rows out, rows included.
    TTakenItems TakeItems(QList<int> rows);
    // Rows and items in order, the given items selected.
    void SetOrder(const std::vector<TMediaInfo*>& order, const QList<TMediaInfo*>& selected);
    void SetCaption(TMediaInfo* item, const QString& caption);
    void SelectItems(const QList<TMediaInfo*>& items);
    void MarkModified();
    // The row of item, -1 when it is not in the list.
    int RowOf(const TMediaInfo* item) const;

private:
    TMediaFileManager* FManager;
    TMediaListView* FView;
    TRowFiller FFillRow;
};

#endif // MEDIALISTEDITOR_H
