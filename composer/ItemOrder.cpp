/*
 * Computes new row orders without touching the list itself: position i of a result holds the old
 * number of the row that belongs there. Selected rows keep their order among themselves in every
 * move, and so do the others.
 */
#include "ItemOrder.h"

#include <algorithm>
#include <numeric>

namespace {

// Row numbers outside the list are ignored, duplicates count once, and a negative count gives no
// marks.
std::vector<bool> Marks(int count, const QList<int>& selected)
{
    std::vector<bool> marks(size_t(std::max(count, 0)), false);
    for (int row : selected)
        if (row >= 0 && row < count)
            marks[size_t(row)] = true;
    return marks;
}

} // namespace

std::vector<int> TItemOrder::Identity(int count)
{
    std::vector<int> order(size_t(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

std::vector<int> TItemOrder::Moved(int count, const QList<int>& selected, TMove move)
{
    const std::vector<bool> marks = Marks(count, selected);
    std::vector<int> order = Identity(count);
    switch (move) {
    case mvUp:
        // Each selected row passes the unselected one above it; a block at
        // the top stays, and the rows below it still move up to it.
        for (int i = 1; i < count; ++i)
            if (marks[size_t(order[size_t(i)])] && !marks[size_t(order[size_t(i - 1)])])
                std::swap(order[size_t(i)], order[size_t(i - 1)]);
        break;
    case mvDown:
        // Runs from the bottom up so that a row moves one place only; from the top, it would be
        // carried on to the end. With rows 1 and 2 of 4 selected, the result is 0 3 1 2.
        for (int i = count - 2; i >= 0; --i)
            if (marks[size_t(order[size_t(i)])] && !marks[size_t(order[size_t(i + 1)])])
                std::swap(order[size_t(i)], order[size_t(i + 1)]);
        break;
    case mvTop:
        std::stable_partition(order.begin(), order.end(), [&](int row) { return marks[size_t(row)]; });
        break;
    case mvBottom:
        std::stable_partition(order.begin(), order.end(), [&](int row) { return !marks[size_t(row)]; });
        break;
    }
    return order;
}

std::vector<int> TItemOrder::MovedBefore(int count, const QList<int>& selected, int target)
{
    // The target is a row number of the old order: 5 rows, 0 and 3 selected, target 2 give 1 0 3 2
    // 4. A target of count or more puts the selection last.
    const std::vector<bool> marks = Marks(count, selected);
    std::vector<int> order;
    order.reserve(size_t(std::max(count, 0)));
    for (int row = 0; row < std::min(target, count); ++row)
        if (!marks[size_t(row)])
            order.push_back(row);
    for (int row = 0; row < count; ++row)
        if (marks[size_t(row)])
            order.push_back(row);
    for (int row = std::max(target, 0); row < count; ++row)
        if (!marks[size_t(row)])
            order.push_back(row);
    return order;
}

bool TItemOrder::IsIdentity(const std::vector<int>& order)
{
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != int(i))
            return false;
    return true;
}
