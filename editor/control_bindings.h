// Control bindings: the settings field behind each slider, checkbox and value combo of the panel, the
// conversions between a trackbar position and a setting, the value boxes' text, and the panel refresh.
#pragma once

#include "editor/control_table.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>

// The float field of a control, or null (no binding, or not a float setting). First use applies the
// settings defaults.
float* settingFloatSlot(int controlId);
// The 32-bit integer field of a control, or null: integer sliders, the Substance and Channel combos and the
// four 0/1 checkboxes that are integer settings too.
int32_t* settingIntSlot(int controlId);
// A slider's setting as a float; false, and `value` untouched, when the id has no float or integer field.
bool settingValueById(int controlId, float* value);

// A checkbox's setting: true when its field is non-zero; false for an id without one.
bool checkboxSetting(int controlId);
// Writes 1 (checked) or 0 into a checkbox's field; false when the id has none.
bool setCheckboxSetting(int controlId, bool checked);

// The process-wide switch of the dependent-setting rules (checkbox "AUTO LINK related settings"): on at
// start, never saved.
bool autoLinkSettings();
void setAutoLinkSettings(bool on);

// Position -> setting. A float field holds position x scale + offset; an integer field position x k, k the
// whole part of a scale above 1 (else 1), clamped to +-2.1e9. Nothing for a row without a field.
void sliderToSetting(const ControlRow& row, int position);
// Stores a value in a slider's setting: as float in a float field; rounded half away from zero and clamped
// to +-2.1e9 in an integer field. Nothing for a row without a field.
void storeSliderSetting(const ControlRow& row, double value);
// The step between neighbouring positions of an integer slider: the whole part of a scale above 1, else 1.
int sliderIntegerStep(const ControlRow& row);
// Where the thumb goes for a (fractional) position: rounded half away from zero, inside the row's range.
int thumbPosition(const ControlRow& row, double position);

// Setting -> the trackbar position that shows it (rounded half away from zero for a float field, truncated
// for an integer one); the row's minimum when it has no field.
int sliderPosition(const ControlRow& row);

// The trackbar's range for a row, set end by end: a packed TBM_SETRANGE would cut both ends to 16 bits.
void setSliderRange(HWND trackbar, const ControlRow& row);
// Writes the value text into the row's value box and moves the thumb when it is elsewhere. Does nothing
// when the row's trackbar does not exist, nor while the value box has the keyboard focus (what the user is
// typing stays) unless `evenWithFocus` (the user asked for the stored value back).
void showControlValue(HWND panel, const ControlRow& row, bool evenWithFocus = false);

// Controls that only act while a switch is on: greyed out while its setting is off. A slider greys with
// its caption and value box, so that no value can be typed into it either.
struct DependentControls {
    int switchId; // a checkbox
    std::span<const int> dependants;
};
std::span<const DependentControls> dependentControls();
// Greys out or enables every dependent control as its switch's setting stands.
void showDependentControls(HWND panel);

// Writes every bound setting into the panel: sliders, checkboxes, the entry each list shows, the
// force-map button's caption, and which dependent controls are greyed out. Every path that rewrites
// settings ends with it (commands, presets, resets, loads, relayouts and rebuilds).
void refreshEditorControls(HWND panel);

// Sets a control's text only when it differs from what was last set through here (CR shown as a space,
// LF as '|': labels are one line). True when it set the text.
bool setControlTextCached(HWND panel, int controlId, std::string_view text);
// Forgets the cached texts; the panel calls it when it closes.
void clearControlTextCache();
