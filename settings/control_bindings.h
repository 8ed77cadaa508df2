// Control bindings: the settings field behind each slider, checkbox and value combo of the panel, and the
// conversions between a trackbar position and a setting.
#pragma once

#include "settings/control_table.h"

#include <cstdint>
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
void storeSliderPosition(const ControlRow& row, int position);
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

// The setting as a fractional trackbar position, what the value text and the thumb show; false, and
// `position` untouched, for a row without a float or integer setting.
bool settingPosition(const ControlRow& row, double& position);
// A position rounded half away from zero to an int, saturating at the int range (0 for NaN).
int roundToInt(double value);
