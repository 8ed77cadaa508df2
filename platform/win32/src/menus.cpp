// Popup menus: their items, and TrackPopupMenu(Ex) answered from the driver's script (by command or by
// item text) and recorded with the items it offered.
#include "window_system.h"

#include "platform/os/text.h"

#include <deque>
#include <optional>
#include <unordered_map>
#include <variant>

namespace kfx::win32::detail {
namespace {

// The items in append order, plus the handles of the menus attached as MF_POPUP items.
struct Menu {
    std::vector<MenuItem> items;
    std::vector<HMENU> submenus; // owned: destroyed with the menu
};

// Every live menu, keyed by its handle; liveMenuCount reports how many there are.
std::unordered_map<HMENU, Menu> menus;
// A counter that advances by 4 for each menu created, so handles are never reused within a run.
std::uintptr_t nextMenu = 0x70000;
// Scripted answers, each a command id or an item text; each TrackPopupMenuEx call consumes one.
std::deque<std::variant<UINT_PTR, std::string>> choices;
std::vector<PopupMenuCall> menuLog;

// On a miss, sets ERROR_INVALID_MENU_HANDLE and returns null.
Menu* checkMenu(HMENU handle) {
    const auto found = menus.find(handle);
    if (found != menus.end()) return &found->second;
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
}

bool choosable(const MenuItem& item) {
    // Popup entries are stored with id 0 and cannot be chosen themselves; their items are reached
    // through submenus.
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP));
}

// The command the script picks among the items offered (searched through submenus), or 0.
UINT_PTR scriptedChoice(const Menu& menu) {
    if (choices.empty()) return 0;
    const auto choice = choices.front();
    // The answer is consumed even when nothing matches, so a wrong answer yields 0 instead of
    // carrying over to the next popup.
    choices.pop_front();
    // Searches a menu's own items first, then its submenus depth-first, and the first match wins.
    // For example, "Open" on the top menu beats an "Open" in a submenu.
    const auto find = [&](auto&& self, const Menu& at) -> UINT_PTR {
        for (const MenuItem& item : at.items) {
            const bool matches = std::holds_alternative<UINT_PTR>(choice)
                                     ? item.id == std::get<UINT_PTR>(choice)
                                     : item.text == std::get<std::string>(choice);
            if (matches && choosable(item)) return item.id;
        }
        for (HMENU sub : at.submenus)
            if (const Menu* submenu = checkMenu(sub))
                if (UINT_PTR id = self(self, *submenu)) return id;
        return 0;
    };
    return find(find, menu);
}

void destroyMenu(HMENU handle) {
    const auto found = menus.find(handle);
    if (found == menus.end()) return;
    // Copied before the erase, because erasing destroys the Menu that owns the vector.
    const std::vector<HMENU> submenus = found->second.submenus;
    menus.erase(found);
    // Nested submenus go too; a handle already destroyed is skipped by the find check above.
    for (HMENU sub : submenus)
        destroyMenu(sub);
}

} // namespace

// Menus themselves are not destroyed here; only the script and the log are cleared.
void clearMenuScript() {
    choices.clear();
    menuLog.clear();
}

int liveMenuCount() {
    return static_cast<int>(menus.size());
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

void queuePopupMenuChoice(UINT_PTR command) {
    detail::choices.emplace_back(command);
}
void queuePopupMenuChoice(const std::string& itemText) {
    detail::choices.emplace_back(itemText);
}
const std::vector<PopupMenuCall>& popupMenuCalls() {
    return detail::menuLog;
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

HMENU WINAPI CreatePopupMenu() {
    const HMENU handle = reinterpret_cast<HMENU>(nextMenu);
    nextMenu += 4;
    menus.emplace(handle, Menu{});
    return handle;
}

BOOL WINAPI AppendMenuW(HMENU handle, UINT flags, UINT_PTR id, LPCWSTR text) {
    Menu* menu = checkMenu(handle);
    if (!menu) return FALSE;
    if (flags & MF_POPUP) {
        // The submenu must be a live menu; otherwise the call fails and nothing is appended.
        if (!checkMenu(reinterpret_cast<HMENU>(id))) return FALSE;
        menu = checkMenu(handle);
        menu->submenus.push_back(reinterpret_cast<HMENU>(id));
    }
    const bool hasText = !(flags & MF_SEPARATOR) && text;
    menu->items.push_back(
        MenuItem{flags, (flags & MF_POPUP) ? 0 : id, hasText ? kfx::os::utf16ToUtf8(text) : std::string()});
    return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU handle) {
    if (!checkMenu(handle)) return FALSE;
    destroyMenu(handle);
    return TRUE;
}

int WINAPI GetMenuItemCount(HMENU handle) {
    Menu* menu = checkMenu(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

// Without TPM_RETURNCMD the chosen command is posted to the owner as WM_COMMAND, as Windows does.
BOOL WINAPI TrackPopupMenuEx(HMENU handle, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    Menu* menu = checkMenu(handle);
    if (!menu || !checkWindow(owner)) return FALSE;
    const UINT_PTR chosen = scriptedChoice(*menu);
    // The log entry is made before returning and carries the top-level items, not those of
    // submenus.
    menuLog.push_back(PopupMenuCall{owner, x, y, flags, menu->items, chosen});
    // With TPM_RETURNCMD the command itself is returned (0 when nothing is chosen), and nothing is
    // posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the owner sees WM_COMMAND on the next pump, after this call
    // returns.
    if (chosen) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    // The reserved int and the rectangle are ignored.
    return TrackPopupMenuEx(handle, flags, x, y, owner, nullptr);
}

} // extern "C"
