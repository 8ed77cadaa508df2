// The guard of the shot presets: a shot sets up a whole scene around the fluid object, so it needs one.
#pragma once

#include <windows.h>

// True when the calling command must stop because no fluid object has sized a grid yet; the user has then
// been told so (status line and a message box).
bool requireFluidObject(HWND panel);
