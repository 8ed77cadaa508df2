// The in-memory window system behind the user-interface calls: classes, windows and their tree, with
// the lookups and geometry every part of the library shares. Internal to the library.
#pragma once

#include "drawing.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kfx::win32::detail {

// Per-window state of a predefined control; each control keeps its own derived record.
struct ControlState {
    virtual ~ControlState() = default;
};

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr; // a brush or a system colour index + 1
    ATOM atom = 0;
    bool system = false; // a predefined class, which outlives a session reset
};

struct ScrollState {
    int min = 0;
    int max = 100; // Windows' range for a window's own scroll bar until one is set
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
};

enum class Life { Creating, Alive, Destroying };

struct Window {
    HWND handle = nullptr;
    const WindowClass* windowClass = nullptr;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;      // child windows
    HWND owner = nullptr;       // top-level windows
    std::vector<HWND> children; // creation order; the first is GW_CHILD and is drawn first
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::u16string text;
    RECT rect{};       // screen coordinates for a top-level window, parent-client coordinates for a child
    RECT normalRect{}; // the restored rectangle while maximised or minimised
    RECT lastClient{}; // the client area (window-relative) as the window was last told of it
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra; // the class's window extra bytes (dialogs keep their procedure here)
    HFONT font = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    bool redrawEnabled = true;
    bool updatePending = false;
    bool erasePending = false;
    RECT updateRect{};               // client coordinates
    std::vector<DrawOp> paintRecord; // what the latest paints drew, in client coordinates
    ScrollState vertical;
    ScrollState horizontal;
    std::unique_ptr<ControlState> control;
    Life life = Life::Creating;
};

struct WindowSystem {
    std::unordered_map<std::u16string, std::unique_ptr<WindowClass>> classes; // key: folded name
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::vector<HWND> topLevel; // creation order
    // Top-level windows from the bottom of the screen's stack to its top: a new window goes on top, and
    // activation raises a window there, with the windows it owns above it.
    std::vector<HWND> stacking;
    std::uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND foreground = nullptr;
};

WindowSystem& windowSystem();

// Null when the handle names no window, or one already past WM_NCDESTROY. Never keep the pointer across
// a sent message: the window may be destroyed inside it.
Window* findWindow(HWND hwnd);
// As findWindow, and sets ERROR_INVALID_WINDOW_HANDLE when there is none.
Window* checkWindow(HWND hwnd);
std::u16string foldCase(std::u16string_view text);
const WindowClass* findClass(std::u16string_view name);
void registerSystemClass(const WNDCLASSEXW& wndClass);

// Geometry: the non-client frame of a style, a window's client area within its own rectangle, and
// conversions to the screen.
RECT frameInsets(DWORD style, DWORD exStyle); // left, top, right, bottom thickness (no scroll bars)
RECT clientArea(const Window& window);        // relative to the window's top-left corner
POINT clientOriginOnScreen(const Window& window);
RECT windowRectOnScreen(const Window& window);
bool isVisibleOnScreen(const Window& window); // the window and all its parents have WS_VISIBLE

// Sends WM_COMMAND with a control's notification code to its parent.
void notifyParent(HWND control, WORD code);
// Asks the parent for a control's colours (WM_CTLCOLOR*): sets up the DC and returns the background brush.
HBRUSH controlColors(HWND control, HDC dc, UINT message);

} // namespace kfx::win32::detail

namespace kfx::win32::detail {

// Set in WINDOWPOS.flags, as Windows does internally, when the client area kept its size or place; the
// default handling of WM_WINDOWPOSCHANGED sends WM_SIZE / WM_MOVE only without them.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Moves, sizes, shows or hides a window as SetWindowPos does (WM_WINDOWPOSCHANGING, then the change, then
// WM_WINDOWPOSCHANGED, whose default handling sends WM_MOVE and WM_SIZE).
BOOL positionWindow(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// The sizes WM_GETMINMAXINFO settles on for a top-level window (the window may change the defaults).
MINMAXINFO queryMinMaxInfo(HWND hwnd);
const Monitor& monitorNearest(const RECT& screenRect);
// Marks the client area for repainting (not while redrawing is switched off for it or an ancestor).
void invalidateWindow(Window& window, const RECT* clientRect, bool erase);

// Clean-up when a window dies.
void dropWindowTimers(HWND hwnd);
void dropPostedMessages(HWND hwnd);
void clearPostedQueue();
void clearTimers();
void resetInputState();
void clearMenuScript();
int liveMenuCount();
void resetRegistryHandles();
int liveRegistryKeyCount();
void registerControlClasses();

} // namespace kfx::win32::detail

namespace kfx::win32::detail {

// The next window whose client area waits for WM_PAINT (parents before children), skipping `skip`.
HWND nextWindowToPaint(HWND filter, const std::vector<HWND>& skip);
// A timer: its window (null for a thread timer) and id.
using TimerKey = std::pair<HWND, UINT_PTR>;
// Builds the WM_TIMER of the earliest timer that is due on the clock, passing over those in `skip`; with
// `take` it is rescheduled.
bool dueTimerMessage(MSG& message, HWND filter, bool take, const std::vector<TimerKey>& skip = {});
// The clock time (ns) at which the next timer falls due, or none.
bool nextTimerDue(std::uint64_t& nanoseconds);
POINT cursorPosition();
// The position a thumb drag shows through SIF_TRACKPOS.
void setTrackPosition(HWND hwnd, int bar, int position);
void moveCursor(POINT screen);

} // namespace kfx::win32::detail
