// Shared machinery of the predefined controls (static, button, edit, trackbar, combo box, list box, tooltip
// and the host's custom button) and the entry points the driver uses to act on them as a user. Internal.
#pragma once

#include "window_system.h"

#include "platform/win32/kfx_gdi_shapes.h"

namespace kfx::win32::detail {

// A control's own record, created on first use.
template <class State> State& controlState(HWND hwnd) {
    Window* window = findWindow(hwnd);
    auto* state = dynamic_cast<State*>(window->control.get());
    if (!state) {
        window->control = std::make_unique<State>();
        state = static_cast<State*>(window->control.get());
    }
    return *state;
}

// Fonts, enabling and text changes, which every control handles alike. True when handled.
bool commonControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Paints a control: BeginPaint, the control's font, the parent's colours for `colorMessage` (0: none),
// then `draw(dc, client, background)`, EndPaint.
template <class Draw> void paintControl(HWND hwnd, UINT colorMessage, Draw&& draw) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    const Window* window = findWindow(hwnd);
    SelectObject(dc, window && window->font ? window->font : GetStockObject(SYSTEM_FONT));
    const HBRUSH background = colorMessage ? controlColors(hwnd, dc, colorMessage) : nullptr;
    RECT client;
    GetClientRect(hwnd, &client);
    draw(dc, client, background);
    EndPaint(hwnd, &paint);
}

using kfx::win32::fillSolid;
using kfx::win32::frameSolid;
using kfx::win32::lineSolid;

LRESULT CALLBACK staticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK buttonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK editProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK trackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK comboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK listBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK tooltipProc(HWND, UINT, WPARAM, LPARAM);

// What a user's hand does to a trackbar thumb and a drop-down list.
void trackbarUserDrag(HWND trackbar, int position);
void comboUserPick(HWND combo, int index);

} // namespace kfx::win32::detail
