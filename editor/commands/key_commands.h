// The panel's key buttons. `panel` (may be null) shows the outcome in the ANIMATE read-out; the fluid
// objects are told that the settings they evaluate changed.
#pragma once

#include <windows.h>

// KEY EVERYTHING AT THIS FRAME: every keyable slider keyed at the current time, ANIMATE or not.
int keyEverySettingNow(HWND panel);
// DELETE KEYS AT THIS FRAME.
int deleteSettingKeysNow(HWND panel);
// CLEAR ALL KEYS, after the user confirms; false when they decline.
bool clearAllSettingKeysAsked(HWND panel);
