#pragma once
// Moving an entry of a list from a to b: the entry is taken out and inserted at b, so that it ends at
// index b and the entries between shift by one place towards a. Whatever the entry holds (a report's
// query list, a log's record) moves with it. The up and down buttons and the drag reordering of every
// list use this one rule.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace vantrel {

// False (and nothing moved) when a or b is not an index of the list.
template <class T>
bool moveEntry(std::vector<T> &list, ptrdiff_t from, ptrdiff_t to)
{
    const auto n = ptrdiff_t(list.size());
    if (from < 0 || to < 0 || from >= n || to >= n)
        return false;
    const auto at = [&](ptrdiff_t i) { return list.begin() + i; };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else if (to < from)
        std::rotate(at(to), at(from), at(from + 1));
    return true;
}

// Where an index of the list (-1 for none) stands after entry `from` moved to `to`: a selection
// follows the entry it stood on.
template <class I>
I followMove(I index, I from, I to)
{
    if (index < 0)
        return index;
    if (index == from)
        return to;
    if (from < to && index > from && index <= to)
        return index - 1;
    if (to < from && index >= to && index < from)
        return index + 1;
    return index;
}

} // namespace vantrel
