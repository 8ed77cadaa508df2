// What the panel's drop-down lists do when the user picks an entry.
#pragma once

#include <windows.h>

// Runs combo `controlId` with the picked entry `selection`; false for an id that is not one of these
// lists. A null panel runs the command without touching any control.
bool runComboCommand(HWND panel, int controlId, int selection);
