// The about window: product title and version on a dark painted background with a small emblem, a
// scrolling help text and two links. It also owns the window icons the editor panel uses.
#pragma once

#include <windows.h>

// Opens the window, or brings the existing one to the front.
void showAboutWindow();
// The about window, or null.
HWND aboutWindow();
// Destroys the about window, if open, and unregisters its class: its procedure lives in this library,
// which the host is about to unload.
void closeAboutWindow();
// Sets the big and small icons of `window` from icon 3100, loaded once at the system's icon sizes; each is
// set only when it loaded.
void setPanelIcons(HWND window);
// The emblem in the top-left corner, within about 80 x 80 pixels.
void drawAboutEmblem(HDC dc);
// Places the children for the client size.
void layoutAboutWindow(HWND window);
LRESULT CALLBACK aboutWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The about window's colours (COLORREF, red in the low byte).
inline constexpr COLORREF kAboutBackground = 0x24201E;
inline constexpr COLORREF kAboutTitle = 0xF5F0EB;
inline constexpr COLORREF kAboutAccent = 0xBEFF78;
inline constexpr COLORREF kAboutGrey = 0xBEB4AA;
