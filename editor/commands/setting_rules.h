// Dependent-setting rules: the couplings between panel settings that run right after the user changes the
// control that drives them (most only while "AUTO LINK related settings" is on).
#pragma once

#include <windows.h>

// A hot fluid turned very viscous is coloured by temperature. True when it changed settings.
bool applyViscosityRule();

// The rules of a moved slider; `valueBefore` is the slider's setting before the move stored the new one.
// True when settings other than the slider's own changed (the caller then refreshes the panel).
bool applySettingRules(int controlId, float valueBefore);

// Makes the Channel slider's channel the live one: the live ramp window goes back into the slot of the
// channel it belonged to and the new channel's window comes out of its slot. True when the channel changed.
bool applyChannelSwitch();

// The user picked an entry of the Channel combo (runs whether or not auto-link is on).
void channelComboPicked(HWND panel, int entry);
// The user toggled COLOR BY SPEED, COLOR BY TEMPERATURE or TEMPERATURE ENABLED.
void colorBySpeedToggled(HWND panel, bool checked);
void colorByTemperatureToggled(HWND panel, bool checked);
void temperatureToggled(HWND panel, bool checked);
