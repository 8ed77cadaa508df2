// What a panel checkbox does when the user clicks it: its setting takes the box's state, then the box's
// own effects run (switches that turn others on and remember it, requests for the next evaluation,
// controls greyed with it) and, unless the box only stores, the fluid objects are told.
#pragma once

#include <windows.h>

// Runs checkbox `controlId` as clicked into `checked`; false for an id that is no checkbox. A null panel
// runs the command without touching any control.
bool runCheckboxCommand(HWND panel, int controlId, bool checked);

