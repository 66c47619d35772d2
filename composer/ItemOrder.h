// Thread: any (plain computations).
#ifndef ITEMORDER_H
#define ITEMORDER_H

#include <QList>

#include <vector>

// New orders of a list of count rows with some rows selected, as the old
// indexes in their new order. Selected rows keep their order among
// themselves; a move that cannot go further leaves the order as it is.
class TItemOrder
{
public:
    enum TMove { mvUp, mvDown, mvTop, mvBottom };

    static std::vector<int> Identity(int count);
    static std::vector<int> Moved(int count, const QList<int>& selected, TMove move);
    // The selected rows together before target (an index of the old order;
    // count: after the last row), as a drag drops them.
    static std::vector<int> MovedBefore(int count, const QList<int>& selected, int target);
    static bool IsIdentity(const std::vector<int>& order);
};

#endif // ITEMORDER_H
