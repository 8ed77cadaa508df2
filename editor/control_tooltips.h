// The panel's hover help: one tooltip window with a tool for every child that has a help text.
#pragma once

#include <windows.h>

#include <commctrl.h>

// Destroys the previous tooltip window; with SHOW HELP TIPS on, makes a new one owned by the panel with a
// tool per child window that has a help text, whose text its box cuts, or that is a read-out, and
// activates it. Controls made later (a section unfolded) need it called again.
void attachControlTooltips(HWND panel);
// The panel's answer to TTN_GETDISPINFOW for a tool that asks for its text: the control's whole text when
// its box cuts it, then (on a line of its own) its help text.
void answerTooltipText(NMTTDISPINFOW& info);
// Destroys the tooltip window, if any.
void detachControlTooltips();
// The tooltip window, or null.
HWND controlTooltipWindow();
