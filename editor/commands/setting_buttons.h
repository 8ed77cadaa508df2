// The panel's buttons that write a handful of settings or requests in one click: FILL & RESET, EXPLODE,
// SHOW EVERY PARTICLE, MAKE THIS AN OCEAN, the container presets and their reset, FACTORY RESET, the
// classic colour and core switches, the snowpack rebuild, and the emitters' shape and link.
#pragma once

#include <windows.h>

// Runs button `controlId` when it is one of these; false otherwise. A null panel runs the command without
// touching any control.
bool runSettingButton(HWND panel, int controlId);
