// The lines of a list box or of a combo box's list and the one selected, kept alike by both controls; each
// answers its own messages (LB_..., CB_...) with these, whose error (-1) and success (0) values they share.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kfx::win32::detail {

struct ItemList {
    std::vector<std::u16string> items;
    int selection = -1; // none

    bool validIndex(WPARAM index) const { return index < items.size(); }
    // Puts `item` at `index` (the end when -1), the selection moving with its line; the index, or -1 when
    // `index` lies past the end.
    LRESULT insertItem(int index, std::u16string item);
    // Removes line `index`; the lines left, or -1 when there is no such line. A removed selection is lost.
    LRESULT eraseItem(WPARAM index);
    void clearItems();
    // Selects line `index`, or none when there is no such line (-1 asks for none); the selection.
    LRESULT selectItem(WPARAM index);
    // Line `index` and its terminating null copied to `buffer`; its length, or -1.
    LRESULT copyItem(WPARAM index, LPARAM buffer) const;
    LRESULT itemLength(WPARAM index) const;
};

} // namespace kfx::win32::detail
