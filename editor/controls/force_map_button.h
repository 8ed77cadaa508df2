// The caption of the SET FORCE MAP button (2440): the newest fluid object's map, or the call to set one.
#pragma once

#include <windows.h>

// Sets the caption of button 2440 from the newest fluid object's force map, when it shows another. The
// panel's refresh and its timer call it, so the caption follows the map however it changed (a drop, undo,
// a reset, a loaded scene, a script).
void forceMapButtonText(HWND panel);
