// The panel's cache buttons: LOAD .KES SEQUENCE picks a baked sequence to play back, and BAKE WHITEWATER
// INTO THE .KES SEQUENCE re-simulates its whitewater over the frame range.
#pragma once

#include <windows.h>

// Runs the cache button `controlId` (2252 or 2225); false for any other control. A null panel runs the
// command without a read-out.
bool runCacheButton(HWND panel, int controlId);
