// The window tree: class registration, creation and destruction in Windows' message order, the tree
// queries, window words, text, visibility and enabling.
#include "window_system.h"

#include "platform/os/text.h"

#include <algorithm>
#include <cstring>

namespace kfx::win32::detail {

// Setting the flag before registering makes the re-entrant calls return the system at once instead
// of registering the controls a second time.
WindowSystem& windowSystem() {
    static WindowSystem system;
    static bool classesRegistered = false; // the registration itself calls back in here
    if (!classesRegistered) {
        classesRegistered = true;
        registerControlClasses();
    }
    return system;
}

// Windows leave the map only after their WM_NCDESTROY, so a handle is still found while WM_DESTROY
// and WM_NCDESTROY run.
Window* findWindow(HWND hwnd) {
    auto& windows = windowSystem().windows;
    const auto found = windows.find(hwnd);
    return found == windows.end() ? nullptr : found->second.get();
}

Window* checkWindow(HWND hwnd) {
    Window* window = findWindow(hwnd);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

// Class names and registry keys compare without regard to ASCII case, as Windows compares them.
std::u16string foldCase(std::u16string_view text) {
    // Only ASCII A–Z fold; other characters must match exactly.
    std::u16string folded(text);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return folded;
}

const WindowClass* findClass(std::u16string_view name) {
    auto& classes = windowSystem().classes;
    const auto found = classes.find(foldCase(name));
    return found == classes.end() ? nullptr : found->second.get();
}

namespace {

// Linear scan over the classes.
const WindowClass* findClassByAtom(ATOM atom) {
    for (const auto& [name, windowClass] : windowSystem().classes)
        if (windowClass->atom == atom) return windowClass.get();
    return nullptr;
}

// Checks for no existing name: an entry with the same folded name is replaced by the assignment. A
// negative cbWndExtra counts as 0. Atoms count up from 0xC000 and are not handed back when a class
// goes.
ATOM addClass(const WNDCLASSEXW& wndClass) {
    WindowSystem& system = windowSystem();
    auto entry = std::make_unique<WindowClass>();
    entry->name = wndClass.lpszClassName;
    entry->style = wndClass.style;
    entry->proc = wndClass.lpfnWndProc;
    entry->windowExtra = std::max(0, wndClass.cbWndExtra);
    entry->instance = wndClass.hInstance;
    entry->icon = wndClass.hIcon;
    entry->smallIcon = wndClass.hIconSm;
    entry->cursor = wndClass.hCursor;
    entry->background = wndClass.hbrBackground;
    entry->atom = system.nextAtom++;
    const ATOM atom = entry->atom;
    system.classes[foldCase(entry->name)] = std::move(entry);
    return atom;
}

// Follows parent links to the top-level window; a top-level handle, or one naming no window, comes
// back unchanged.
HWND rootOf(HWND hwnd) {
    for (Window* window = findWindow(hwnd); window && window->parent; window = findWindow(window->parent))
        hwnd = window->parent;
    return hwnd;
}

// Windows gives a window created at CW_USEDEFAULT a place and size on the primary monitor's work area.
void applyDefaultPlacement(int& x, int& y, int& cx, int& cy) {
    // The primary monitor is taken as the one nearest a 1×1 rectangle at the origin. With a work
    // area of 0,0,1920,1040 the window goes to 26,26 with size 1440×780. y follows x and cy
    // follows cx, so only x and cx are tested.
    const RECT work = monitorNearest(RECT{0, 0, 1, 1}).workArea;
    constexpr int cascade = 26;
    if (x == CW_USEDEFAULT) {
        x = work.left + cascade;
        y = work.top + cascade;
    }
    if (cx == CW_USEDEFAULT) {
        cx = (work.right - work.left) * 3 / 4;
        cy = (work.bottom - work.top) * 3 / 4;
    }
}

// WM_DESTROY goes to the window and then down the tree; the windows are freed bottom-up after their
// WM_NCDESTROY, so every window is still there while any WM_DESTROY runs.
void sendDestroyDownwards(HWND hwnd) {
    // Destroying is set before WM_DESTROY so a DestroyWindow from inside the handler returns at
    // once. The window is found again because the handler may free it, and the children list is
    // copied because handlers may change it.
    Window* window = findWindow(hwnd);
    if (!window) return;
    window->life = Life::Destroying;
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    window = findWindow(hwnd);
    if (!window) return;
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        sendDestroyDownwards(child);
}

// Falls back to the top-level list when the parent is already gone.
void unlink(Window& window) {
    WindowSystem& system = windowSystem();
    std::vector<HWND>& siblings =
        window.parent && findWindow(window.parent) ? findWindow(window.parent)->children : system.topLevel;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
    std::erase(system.stacking, window.handle);
}

// Moves a top-level window to the top of the stack, and the windows it owns (in their order) above it.
void raiseWindow(HWND hwnd) {
    // Windows not in the stack (child windows) are ignored. The stack is copied because the
    // recursion reorders it. With [A, B owned by A, C], raising A gives [B, C, A], then B is
    // raised to give [C, A, B].
    std::vector<HWND>& stacking = windowSystem().stacking;
    if (std::find(stacking.begin(), stacking.end(), hwnd) == stacking.end()) return;
    std::erase(stacking, hwnd);
    stacking.push_back(hwnd);
    const std::vector<HWND> order = stacking;
    for (HWND other : order)
        if (const Window* window = findWindow(other); window && window->owner == hwnd) raiseWindow(other);
}

// Children are finished first, so each child gets WM_NCDESTROY and is freed before its parent.
// Timers and posted messages go before WM_NCDESTROY so none reach the window afterwards. Erasing
// the map entry frees the Window with its control state.
void finishDestroyUpwards(HWND hwnd) {
    Window* window = findWindow(hwnd);
    if (!window) return;
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        finishDestroyUpwards(child);
    dropWindowTimers(hwnd);
    dropPostedMessages(hwnd);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    window = findWindow(hwnd);
    if (!window) return;
    WindowSystem& system = windowSystem();
    if (system.focus == hwnd) system.focus = nullptr;
    if (system.capture == hwnd) system.capture = nullptr;
    if (system.foreground == hwnd) system.foreground = nullptr;
    unlink(*window);
    system.windows.erase(hwnd);
}

// True when candidate is root itself or lies below it through parent links; owners are not
// followed.
bool inSubtree(HWND candidate, HWND root) {
    for (Window* window = findWindow(candidate); window; window = findWindow(window->parent)) {
        if (window->handle == root) return true;
        if (!window->parent) break;
    }
    return false;
}

} // namespace

// The system mark makes UnregisterClassW refuse the class.
void registerSystemClass(const WNDCLASSEXW& wndClass) {
    addClass(wndClass);
    windowSystem().classes[foldCase(wndClass.lpszClassName)]->system = true;
}

} // namespace kfx::win32::detail

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

// A name already registered, in any ASCII case, fails with ERROR_CLASS_ALREADY_EXISTS.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wndClass) {
    if (!wndClass || wndClass->cbSize != sizeof(WNDCLASSEXW) || !wndClass->lpszClassName ||
        !wndClass->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (findClass(wndClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    return addClass(*wndClass);
}

// A library must unregister its classes before it is unloaded: the class keeps its window procedure's
// address. Predefined classes stay, and a class with windows left cannot go.
BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    // The instance must match the one the class was registered with. The scan over every window
    // keeps a window from holding a pointer to a freed class.
    const WindowClass* windowClass = className ? findClass(className) : nullptr;
    if (!windowClass || windowClass->system || windowClass->instance != instance) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    WindowSystem& system = windowSystem();
    for (const auto& [handle, window] : system.windows)
        if (window->windowClass == windowClass) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    system.classes.erase(foldCase(windowClass->name));
    return TRUE;
}

// The count comes from copyCut, so a long name is cut to fit the buffer.
int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int capacity) {
    Window* window = checkWindow(hwnd);
    if (!window || !buffer || capacity <= 0) return 0;
    return static_cast<int>(kfx::os::copyCut(buffer, capacity, window->windowClass->name));
}

// The order is: find the class, check the parent, settle style and placement, link the record into
// the tree, then send WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, and show. Any
// message may destroy the window, so it is found again after each one.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    WindowSystem& system = windowSystem();
    if (!className) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // An atom passed in place of a name sits in the pointer's low word.
    const WindowClass* windowClass =
        IS_INTRESOURCE(className) ? findClassByAtom(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className)))
                                  : findClass(className);
    if (!windowClass) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent && !checkWindow(parent)) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    // An overlapped window always has a caption.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    if (child) {
        // A child at CW_USEDEFAULT gets 0 for position or size, not the cascade.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (cx == CW_USEDEFAULT) cx = cy = 0;
    } else {
        applyDefaultPlacement(x, y, cx, cy);
    }

    auto owned = std::make_unique<Window>();
    Window& window = *owned;
    // Handles step by 4 from 0x10010 and are not reused when a window dies.
    window.handle = reinterpret_cast<HWND>(system.nextHandle);
    system.nextHandle += 4;
    window.windowClass = windowClass;
    window.proc = windowClass->proc;
    // The window stays hidden through creation and is shown only at the end, when WS_VISIBLE was
    // asked for.
    window.style = style & ~WS_VISIBLE; // shown after WM_CREATE
    window.exStyle = exStyle;
    window.instance = instance;
    window.extra.assign(windowClass->windowExtra, 0);
    window.rect = RECT{x, y, x + std::max(0, cx), y + std::max(0, cy)};
    window.normalRect = window.rect;
    if (child) {
        window.parent = parent;
        window.id = reinterpret_cast<UINT_PTR>(menu);
        // For a child, the menu argument carries the control id.
        findWindow(parent)->children.push_back(window.handle);
    } else {
        // The owner is the parent's top-level root, so naming a child as the parent makes its
        // top-level window the owner.
        window.owner = parent ? rootOf(parent) : nullptr;
        system.topLevel.push_back(window.handle);
        system.stacking.push_back(window.handle);
    }
    const HWND hwnd = window.handle;
    system.windows.emplace(hwnd, std::move(owned));

    // Only a resizable top-level window is clamped to the tracking sizes; WM_GETMINMAXINFO can
    // destroy it.
    if (!child && (style & WS_THICKFRAME)) {
        const MINMAXINFO limits = queryMinMaxInfo(hwnd);
        Window* created = findWindow(hwnd);
        if (!created) return nullptr;
        const LONG width = std::clamp(created->rect.right - created->rect.left, limits.ptMinTrackSize.x,
                                      limits.ptMaxTrackSize.x);
        const LONG height = std::clamp(created->rect.bottom - created->rect.top, limits.ptMinTrackSize.y,
                                       limits.ptMaxTrackSize.y);
        created->rect.right = created->rect.left + width;
        created->rect.bottom = created->rect.top + height;
        created->normalRect = created->rect;
    }
    const RECT initial = findWindow(hwnd)->rect;
    // The fields follow CREATESTRUCTW's order: params, instance, menu, parent, cy, cx, y, x,
    // style, name, class, extended style. Style is the one after the caption was added, with
    // WS_VISIBLE still present.
    CREATESTRUCTW create{param,
                         instance,
                         menu,
                         parent,
                         int(initial.bottom - initial.top),
                         int(initial.right - initial.left),
                         int(initial.top),
                         int(initial.left),
                         static_cast<LONG>(style),
                         windowName,
                         className,
                         exStyle};
    // A refused WM_NCCREATE tears the window down with only WM_NCDESTROY, never WM_DESTROY, while
    // WM_CREATE returning -1 takes the full DestroyWindow path.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (findWindow(hwnd)) finishDestroyUpwards(hwnd);
        return nullptr;
    }
    if (!findWindow(hwnd)) return nullptr;
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (findWindow(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    Window* created = findWindow(hwnd);
    if (!created) return nullptr;
    created->life = Life::Alive;
    const RECT client = clientArea(*created);
    // Recorded as the client size the window was last told of, for later moves to compare against.
    created->lastClient = client;
    const RECT placed = created->rect;
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
    // The client origin: screen coordinates for a top-level window, parent-client coordinates for
    // a child.
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(placed.left + client.left, placed.top + client.top));
    if (!findWindow(hwnd)) return nullptr;
    // A child, or a window with WS_EX_NOACTIVATE, is shown without activation.
    if (style & WS_VISIBLE) ShowWindow(hwnd, (exStyle & WS_EX_NOACTIVATE) || child ? SW_SHOWNA : SW_SHOW);
    return findWindow(hwnd) ? hwnd : nullptr;
}

// Owned top-level windows are destroyed first. The window is then hidden, focus and capture are
// moved out of its subtree, WM_DESTROY runs top-down and WM_NCDESTROY bottom-up. A window already
// being destroyed returns TRUE without repeating this.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    if (window->life == Life::Destroying) return TRUE;
    WindowSystem& system = windowSystem();
    // Owned top-level windows go first.
    if (!window->parent) {
        const std::vector<HWND> topLevel = system.topLevel;
        for (HWND other : topLevel) {
            Window* candidate = findWindow(other);
            if (candidate && candidate->owner == hwnd) DestroyWindow(other);
        }
    }
    window = findWindow(hwnd);
    if (!window) return TRUE;
    window->style &= ~WS_VISIBLE;
    if (system.focus && inSubtree(system.focus, hwnd)) SetFocus(nullptr);
    if (system.capture && inSubtree(system.capture, hwnd)) ReleaseCapture();
    sendDestroyDownwards(hwnd);
    finishDestroyUpwards(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    return findWindow(hwnd) ? TRUE : FALSE;
}

// The window itself is not its own child. Only parent links are followed, never owners.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Window* window = findWindow(hwnd);
    while (window && window->parent) {
        if (window->parent == parent) return TRUE;
        window = findWindow(window->parent);
    }
    return FALSE;
}

// A child reports its parent and a popup its owner; an overlapped top-level window reports null
// even when owned.
HWND WINAPI GetParent(HWND hwnd) {
    Window* window = checkWindow(hwnd);
    if (!window) return nullptr;
    if (window->parent) return window->parent;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
    Window* window = checkWindow(hwnd);
    if (!window) return nullptr;
    switch (flags) {
    case GA_PARENT:
        return window->parent;
    case GA_ROOT:
        return rootOf(hwnd);
    // Alternates between the top-level root and its owner until it reaches a top-level window with
    // no owner.
    case GA_ROOTOWNER: {
        HWND root = rootOf(hwnd);
        while (Window* top = findWindow(root)) {
            if (!top->owner) break;
            root = rootOf(top->owner);
        }
        return root;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND WINAPI GetWindow(HWND hwnd, UINT command) {
    Window* window = checkWindow(hwnd);
    if (!window) return nullptr;
    if (command == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
    if (command == GW_OWNER) return window->owner;
    // Siblings are in creation order, not stacking order, so next and previous follow creation
    // order.
    const std::vector<HWND>& siblings =
        window->parent ? findWindow(window->parent)->children : windowSystem().topLevel;
    const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return at + 1 == siblings.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
        return at == siblings.begin() ? nullptr : *(at - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Depth-first, with each window listed before its own children. Windows destroyed by the callback
// are skipped. Returns FALSE only when there are no descendants.
BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM data) {
    // The list is taken first: the callback may destroy windows.
    std::vector<HWND> order;
    const auto collect = [&](auto&& self, HWND hwnd) -> void {
        Window* window = findWindow(hwnd);
        if (!window) return;
        for (HWND child : window->children) {
            order.push_back(child);
            self(self, child);
        }
    };
    collect(collect, parent);
    for (HWND hwnd : order)
        if (findWindow(hwnd) && !callback(hwnd, data)) break;
    return order.empty() ? FALSE : TRUE;
}

// Searches direct children only. The id is narrowed to UINT first, so -1 matches a control id of
// 0xFFFFFFFF.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
    Window* window = checkWindow(dialog);
    if (!window) return nullptr;
    for (HWND child : window->children)
        if (findWindow(child)->id == static_cast<UINT_PTR>(static_cast<UINT>(id))) return child;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// A top-level window reports 0 whatever its id field holds.
int WINAPI GetDlgCtrlID(HWND hwnd) {
    Window* window = checkWindow(hwnd);
    return window && window->parent ? static_cast<int>(window->id) : 0;
}

// Named indexes are handled first. Any other index reads pointer-sized extra bytes and must fit:
// with 16 extra bytes, index 8 works but index 9 fails with ERROR_INVALID_PARAMETER.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    Window* window = checkWindow(hwnd);
    if (!window) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    case GWLP_ID:
        return static_cast<LONG_PTR>(window->id);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(window->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(window->exStyle));
    case GWLP_USERDATA:
        return window->userData;
    default:
        break;
    }
    if (index < 0 || std::size_t(index) + sizeof(LONG_PTR) > window->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LONG_PTR value;
    std::memcpy(&value, window->extra.data() + index, sizeof(value));
    return value;
}

// The previous value is read first through GetWindowLongPtrW, which also sets the error for an
// out-of-range index. Changing the style here sends no message and causes no repaint.
// GWLP_HWNDPARENT changes only a top-level window's owner.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Window* window = checkWindow(hwnd);
    if (!window) return 0;
    const LONG_PTR previous = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        window->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        window->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_HWNDPARENT:
        if (!window->parent) window->owner = reinterpret_cast<HWND>(value);
        break;
    case GWLP_ID:
        window->id = static_cast<UINT_PTR>(value);
        break;
    case GWL_STYLE:
        window->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        window->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        window->userData = value;
        break;
    default:
        if (index < 0 || std::size_t(index) + sizeof(LONG_PTR) > window->extra.size()) return 0;
        std::memcpy(window->extra.data() + index, &value, sizeof(value));
    }
    return previous;
}

// Goes through the pointer-sized path, so an extra-bytes index needs sizeof(LONG_PTR) bytes from
// it. The result is cut to 32 bits.
LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

// The LONG is sign-extended into the pointer-sized store.
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// Null text is sent as an empty string. The text goes through WM_SETTEXT, so the window procedure
// decides what is kept.
BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!checkWindow(hwnd)) return FALSE;
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
    if (!checkWindow(hwnd) || !buffer || capacity <= 0) return 0;
    // Cleared first so a procedure that copies nothing leaves an empty string.
    buffer[0] = u'\0';
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
    return checkWindow(hwnd) ? static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing item still leaves an empty string in the buffer.
        if (buffer && capacity > 0) buffer[0] = u'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, capacity));
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// Returns TRUE whenever the item exists, whatever the button does with BM_SETCHECK.
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* window = findWindow(hwnd);
    return window && isVisibleOnScreen(*window) ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND hwnd) {
    Window* window = findWindow(hwnd);
    return window && (window->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL WINAPI IsZoomed(HWND hwnd) {
    Window* window = findWindow(hwnd);
    return window && (window->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns the previous disabled state: disabling an enabled window returns FALSE. A call that
// changes nothing sends nothing. Focus leaves a window being disabled before WM_ENABLE goes out.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    Window* window = checkWindow(hwnd);
    if (!window) return FALSE;
    const BOOL wasDisabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
    if (bool(enable) == !wasDisabled) return wasDisabled;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        if (windowSystem().focus == hwnd) SetFocus(nullptr);
    }
    // The whole client area is marked for repainting with erase, since enabled and disabled
    // controls are drawn differently.
    if (Window* changed = findWindow(hwnd)) invalidateWindow(*changed, nullptr, true);
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* window = findWindow(hwnd);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

// Acts on the top-level root of the given window and raises it with the windows it owns; no
// activation messages are sent from here.
BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    if (!checkWindow(hwnd)) return FALSE;
    windowSystem().foreground = rootOf(hwnd);
    raiseWindow(rootOf(hwnd));
    return TRUE;
}

HWND WINAPI GetForegroundWindow() {
    return windowSystem().foreground;
}

} // extern "C"

namespace kfx::win32 {

// A copy in creation order, so it stays valid while windows are created or destroyed.
std::vector<HWND> topLevelWindows() {
    return detail::windowSystem().topLevel;
}

} // namespace kfx::win32
