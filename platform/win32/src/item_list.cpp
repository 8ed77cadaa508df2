/*
 * Implements the ItemList operations over a vector of UTF-16 lines and a selection index, keeping
 * that index on the same line as lines are inserted and removed. Indices arrive as unsigned
 * WPARAM, so a -1 becomes a huge value that validIndex rejects. Only insertItem takes a signed
 * index, where any negative value means append.
 */
#include "item_list.h"

#include <algorithm>

namespace kfx::win32::detail {

LRESULT ItemList::insertItem(int index, std::u16string item) {
    // Any negative index appends, not only -1.
    if (index < 0) index = static_cast<int>(items.size());
    if (index > int(items.size())) return -1;
    items.insert(items.begin() + index, std::move(item));
    // A selection at or after the insertion point shifts down one. For example, selection 2 with
    // an insert at 1 becomes 3. A selection of -1 never moves.
    if (selection >= index) ++selection;
    return index;
}

LRESULT ItemList::eraseItem(WPARAM index) {
    if (!validIndex(index)) return -1;
    items.erase(items.begin() + std::ptrdiff_t(index));
    // Removing the selected line leaves no selection; removing a line above it shifts it up by
    // one.
    if (selection == int(index))
        selection = -1;
    else if (selection > int(index))
        --selection;
    return static_cast<LRESULT>(items.size());
}

void ItemList::clearItems() {
    items.clear();
    selection = -1;
}

LRESULT ItemList::selectItem(WPARAM index) {
    selection = validIndex(index) ? int(index) : -1;
    return selection;
}

LRESULT ItemList::copyItem(WPARAM index, LPARAM buffer) const {
    // The length returned excludes the terminating null that is written after the text.
    if (!validIndex(index) || !buffer) return -1;
    LPWSTR out = reinterpret_cast<LPWSTR>(buffer);
    std::copy(items[index].begin(), items[index].end(), out);
    out[items[index].size()] = u'\0';
    return static_cast<LRESULT>(items[index].size());
}

LRESULT ItemList::itemLength(WPARAM index) const {
    return validIndex(index) ? LRESULT(items[index].size()) : -1;
}

} // namespace kfx::win32::detail
