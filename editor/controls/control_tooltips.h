// The panel's hover help: one tooltip window with a tool for every child that has a help text.
#pragma once

#include <windows.h>

// Destroys the previous tooltip window; with SHOW HELP TIPS on, makes a new one owned by the panel with a
// tool per child window whose id has a help text, and activates it.
void attachControlTooltips(HWND panel);
// Destroys the tooltip window, if any.
void detachControlTooltips();
// The tooltip window, or null.
HWND controlTooltipWindow();
