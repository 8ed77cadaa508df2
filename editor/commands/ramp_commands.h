// The colour-window buttons: SET RAMP FROM DATA and FIT THIS CHANNEL set the manual colour ramp's window
// from what the last frame measured.
#pragma once

#include <windows.h>

// SET RAMP FROM DATA (2483): the window from the last frame's colour values, its top at their 95th
// percentile; a message shows what was measured, or that nothing was.
void setRampFromData(HWND panel);
// FIT THIS CHANNEL (2486): the inspected channel's window from its measured range, kept as that
// channel's window. Nothing happens without an inspected, measured channel.
void fitInspectedChannel(HWND panel);
