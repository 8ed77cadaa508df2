// How the panel paints: its background with a rounded frame and a colour bar per section header, the text
// colours of its controls, and the owner-drawn FILL & RESET button.
#pragma once

#include <windows.h>

// WM_ERASEBKGND: fills the background and draws the headers that are at least partly in view.
void paintPanelBackground(HWND panel, HDC dc);
// WM_CTLCOLORSTATIC, WM_CTLCOLORBTN and WM_CTLCOLOREDIT: sets the control's text colours and returns the
// brush of its background.
HBRUSH panelControlColour(HDC dc, HWND control, UINT message);
// The text colour of a static, checkbox or button of the panel by its id.
COLORREF panelTextColour(int controlId);
// WM_DRAWITEM for button 2065.
void drawFillResetButton(const DRAWITEMSTRUCT& item);
