// The test driver and host scripting side of the Win32 stand-in: the clock, input, scripted answers to
// dialogs and the records of what the plug-ins asked for. Not part of Win32; plug-in code never includes it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kfx::win32 {

// --- Whole-session control ------------------------------------------------------------------------------
// Destroys every window (in Windows' order), kills timers, empties the message queue and forgets menus,
// scripted answers and records; the clock and the registry stay. Tests call it between cases.
void resetSession();
// Delivers posted messages, then pending paints, then timers that are due, until none is left; each
// window gets at most one WM_PAINT and each timer fires at most once per pump, so a pump returns even when
// a timer is due again by the time its handler returns (on the OS clock, a handler slower than its
// interval).
void pumpMessages();
// How many messages DispatchMessageW has delivered in this process.
std::uint64_t dispatchedMessages();
std::vector<HWND> topLevelWindows(); // creation order

// Live objects, for leak checks: GDI objects (fonts, brushes, pens, device contexts not released; stock
// objects excluded), popup menus, open registry keys and windows.
struct LiveObjects {
    int gdiObjects;
    int menus;
    int registryKeys;
    int windows;
};
LiveObjects liveObjects();

// --- Monitors -------------------------------------------------------------------------------------------
struct Monitor {
    RECT area;     // screen coordinates
    RECT workArea; // without the taskbar; its origin need not be (0, 0)
};
// The first monitor is the primary one. Default: one 1920 x 1080 monitor with a 40-pixel taskbar below.
void setMonitors(const std::vector<Monitor>& monitors);

// --- Clock --------------------------------------------------------------------------------------------
// GetTickCount(64), QueryPerformanceCounter and the timers read one clock. It follows the OS's monotonic
// clock until it is switched to manual; then it stands still except when advanced (or by Sleep). Switching
// back keeps it monotonic.
void useManualClock(bool manual);
bool manualClockInUse();
// Moves the manual clock forward; every timer that falls due on the way fires at its due time, in due
// order, and the posted-message queue is pumped after each.
void advanceClock(std::uint64_t milliseconds);

// --- Keyboard and mouse buttons -----------------------------------------------------------------------
// What GetAsyncKeyState reports for a virtual key (VK_LBUTTON included). The mouse actions below set the
// button keys themselves while a button is held.
void setKeyDown(int virtualKey, bool down);

// --- User actions ---------------------------------------------------------------------------------------
// Each action sends the messages a user's hand would cause, to the window under the point (or the window
// with the capture), as Windows routes them: hit testing skips hidden and disabled windows and those that
// answer HTTRANSPARENT. Points are in the client coordinates of `window`; the cursor moves there.
void mouseMove(HWND window, int x, int y);
void click(HWND window, int x, int y);
void click(HWND window); // the centre of its client area
void rightClick(HWND window, int x, int y);
// Button down at `from`, moves in a few steps, button up at `to` (both in `window`'s client coordinates).
void drag(HWND window, POINT from, POINT to);
// WM_MOUSEWHEEL to the window under the point; a positive delta turns the wheel away from the user.
void wheel(HWND window, int x, int y, int delta);
// Keys go to the focus window: WM_KEYDOWN, WM_CHAR when the key types a character (Return, Tab, Escape,
// Backspace, Space), WM_KEYUP.
void pressKey(int virtualKey);
// WM_CHAR for each character (UTF-8 in, UTF-16 units out).
void typeText(const std::string& text);
// The context-menu key: WM_CONTEXTMENU with the position -1, -1.
void contextMenuKey();
// The user drags a trackbar's thumb to `position`: the thumb moves there and the owner gets WM_HSCROLL
// (WM_VSCROLL for TBS_VERT) TB_THUMBTRACK with the position in HIWORD (16 bits, as Windows packs it), then
// TB_THUMBPOSITION and TB_ENDTRACK.
void dragTrackbarTo(HWND trackbar, int position);
// The user opens a drop-down list and picks an item: CBN_DROPDOWN, the selection changes, CBN_SELCHANGE,
// CBN_SELENDOK, CBN_CLOSEUP.
void pickComboItem(HWND combo, int index);
// The user works a window's own scroll bar: a line or page code, or a thumb drag to `position` (with
// SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL; the track position is readable with SIF_TRACKPOS).
void scrollBar(HWND window, int bar, int code);
void dragScrollThumb(HWND window, int bar, int position);
// The user drags a window's frame or caption: WM_ENTERSIZEMOVE, the change (with WM_GETMINMAXINFO limits
// for a sizable window), WM_EXITSIZEMOVE. Sizes are of the whole window.
void resizeWindow(HWND window, int width, int height);
void moveWindow(HWND window, int x, int y);
// The close button of the caption: WM_SYSCOMMAND SC_CLOSE.
void closeWindow(HWND window);

// --- Tooltips -----------------------------------------------------------------------------------------
struct TooltipTool {
    UINT flags;
    HWND window; // the window the tool belongs to
    UINT_PTR id; // the tool window itself with TTF_IDISHWND
    std::string text;
    bool textCallback; // LPSTR_TEXTCALLBACKW
};
// The tools registered with a tooltip window (TTM_ADDTOOLW), in order.
std::vector<TooltipTool> tooltipTools(HWND tooltip);
// What the tip of `tool` (a window registered with TTF_IDISHWND) shows when the mouse rests on it: its
// text, or for a text-callback tool what the tool's owner answers to TTN_GETDISPINFOW at that moment.
// Empty when the tooltip has no such tool.
std::string hoverTooltip(HWND tooltip, HWND tool);

// --- Deferred positioning ----------------------------------------------------------------------------------
// The next DeferWindowPos fails (as when Windows runs out of memory) and abandons its batch.
void failNextDeferWindowPos();

// --- Popup menus ----------------------------------------------------------------------------------------
struct MenuItem {
    UINT flags;
    UINT_PTR id;
    std::string text;
};
struct PopupMenuCall {
    HWND owner;
    int x, y;
    UINT flags;
    std::vector<MenuItem> items;
    UINT_PTR chosen; // 0: dismissed
};
// The next popup menu returns this command, or the item with this exact text; an unscripted menu, or a
// choice that is missing, grayed or a separator, is dismissed (0).
void queuePopupMenuChoice(UINT_PTR command);
void queuePopupMenuChoice(const std::string& itemText);
const std::vector<PopupMenuCall>& popupMenuCalls();

// --- Painting, recorded -----------------------------------------------------------------------------------
struct FontInfo {
    int height = -13; // LOGFONT height
    int weight = 400;
    bool italic = false;
    bool underline = false;
    std::string face;
};
enum class DrawKind { Fill, Frame, Rectangle, RoundRect, Ellipse, Lines, Text, FocusRect };
// One drawing call as it reached the device context, with the colours and font in force resolved.
struct DrawOp {
    DrawKind kind = DrawKind::Fill;
    RECT rect{};                 // shapes; for Text the box the text was laid out in
    std::vector<POINT> points{}; // Lines
    bool filled = false;
    COLORREF fillColor = 0;
    bool stroked = false;
    COLORREF strokeColor = 0;
    int strokeWidth = 1;
    SIZE corner{};           // RoundRect
    std::u16string text{};   // Text: one laid-out line, mnemonic '&' removed
    int underlinedChar = -1; // Text: index of the mnemonic character
    FontInfo font{};
    COLORREF textColor = 0;
    bool opaqueText = false; // Text: background filled with backColor
    COLORREF backColor = 0;
    RECT clip{}; // client coordinates the call was clipped to
};
// What the window's paints drew since its last full repaint, in its client coordinates.
const std::vector<DrawOp>& paintRecord(HWND window);

// --- Snapshot -------------------------------------------------------------------------------------------
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // row-major, 4 bytes per pixel, opaque
};
// Paints what is pending, then composes the window (frame, caption, scroll bars) and its visible children
// from their paint records, with the stand-in's bitmap font.
Image snapshot(HWND window);

// --- Memory figures -------------------------------------------------------------------------------------
// GlobalMemoryStatusEx reports the OS's figures (/proc/meminfo) unless a test sets its own.
void setMemoryFigures(std::uint64_t totalPhysBytes, std::uint64_t availPhysBytes);
void useSystemMemoryFigures();

// --- Run-time libraries ---------------------------------------------------------------------------------
// The folder GetSystemDirectoryW reports, where the driver's libraries lie.
inline constexpr const char* kSystemFolder = "C:\\Windows\\System32";
// A module that LoadLibraryW finds before it asks dlopen; GetProcAddress answers from `exports`. A path with
// a folder places it there (found by that full path, compared without regard to case or slash kind); a bare
// file name places it in the program's folder, which only a load by bare name searches (before the system
// folder, kSystemFolder, as Windows' search order does).
void registerFakeModule(const std::string& path, std::map<std::string, void*> exports);
// Removes the modules and forgets the requests.
void removeFakeModules();
// Every path LoadLibraryW was asked for since the last removeFakeModules, as given.
std::vector<std::string> loadLibraryRequests();

// --- Registry -------------------------------------------------------------------------------------------
// HKEY_CURRENT_USER is read from its file on first use (as a new run would) and written back after every
// change. The file is <application data>/kfx-win32/HKEY_CURRENT_USER.reg, shared by every run of the user,
// unless a private folder is named: by useRegistryFolder, else by the environment variable
// KFX_REGISTRY_FOLDER; it is then FOLDER/HKEY_CURRENT_USER.reg. reloadRegistry forgets what is in memory
// so that the next call reads the file again, from the folder in force then.
void reloadRegistry();
// Keeps HKEY_CURRENT_USER in `folder` from now on (empty: as the environment says), read afresh.
void useRegistryFolder(const std::string& folder);
std::string registryFilePath();
// The last load or save problem (a corrupt file is moved aside as ".corrupt"), empty when none.
std::string registryProblem();
// Called with each problem as it arises (kfx prints and counts it as a warning); none by default, when it
// goes to standard error. A problem is said once while it lasts: again only once a save succeeded between.
void setRegistryProblemListener(std::function<void(const std::string&)> listener);
// HKEY_LOCAL_MACHINE: read-only to the plug-ins, filled by the host.
void setLocalMachineValue(const std::string& keyPath, const std::string& name, DWORD type,
                          const std::vector<std::uint8_t>& data);
void setLocalMachineString(const std::string& keyPath, const std::string& name, const std::string& text);
void clearLocalMachine();

// --- Message boxes --------------------------------------------------------------------------------------
struct MessageBoxCall {
    HWND owner;
    std::string text; // UTF-8
    std::string caption;
    UINT type; // MB_* flags as passed
    int answer;
};
// The next MessageBoxW returns `answer` (IDYES, IDNO, ...); answers are used in queue order. A box with no
// queued answer is closed as the user would close it without choosing: IDOK for MB_OK, IDNO for MB_YESNO,
// IDABORT for MB_ABORTRETRYIGNORE, IDCANCEL for every type with a Cancel button.
void queueMessageBoxAnswer(int answer);
const std::vector<MessageBoxCall>& messageBoxCalls();

// --- File dialogs ---------------------------------------------------------------------------------------
struct FileDialogCall {
    bool save; // GetSaveFileNameW, else GetOpenFileNameW
    HWND owner;
    std::string title;
    std::vector<std::string> filter; // description, pattern, description, pattern, ...
    std::string initialFile;         // what lpstrFile held on entry
    std::string initialDir;
    std::string defaultExt;
    DWORD flags;
    bool accepted;
    std::string result; // the path written back when accepted
};
// The next file dialog returns this path (UTF-8), as if the user had typed it: the default extension is
// added when the name has none and names nothing there yet (a file picked is taken as it is). An
// unscripted dialog is cancelled. A save dialog with OFN_OVERWRITEPROMPT given a file that exists asks
// first through MessageBoxW (answered from the message-box queue); No cancels the dialog. A save dialog
// that takes the answer makes its folder, as its user would; a path longer than the dialog's buffer fails
// it with FNERR_BUFFERTOOSMALL, making nothing.
void queueFileDialogPath(const std::string& path);
void queueFileDialogCancel();
const std::vector<FileDialogCall>& fileDialogCalls();

// --- Shell ---------------------------------------------------------------------------------------------
struct ShellExecuteCall {
    HWND owner;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int showCommand;
};
const std::vector<ShellExecuteCall>& shellExecuteCalls();

// Forgets queued answers and recorded calls of message boxes, file dialogs and the shell.
void clearPromptRecords();

} // namespace kfx::win32
