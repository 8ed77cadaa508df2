// The settings fields behind the panel's controls, read through the control table's bindings: slots,
// checks, slider positions and the values they store.
#include "settings/control_bindings.h"

#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The AutoLink binding's check state, kept here rather than in the settings record;
// checkboxSetting, setCheckboxSetting and the two AutoLink accessors all share it, and it starts
// on.
bool autoLinkOn = true;

// A row's field is the address fieldOffset bytes past the start of the one settings record, read
// as T; every caller checks the row's binding first, so T matches what the field holds.
template <typename T> T* fieldOf(const ControlRow& row) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&simSettings()) + row.fieldOffset);
}

// Integer stores stop short of the 32-bit limits, so no position or typed value overflows a field.
constexpr double kIntegerStoreLimit = 2.1e9;

// A setting's value as a fractional trackbar position; the value text and the thumb follow it.
double positionOfValue(const ControlRow& row, double value) {
    // For an Int32 row with scale above 1 the position is value / scale (scale 10, value 250 gives
    // 25); otherwise it is the value itself, and the offset is never used.
    if (row.binding == ControlBinding::Int32) return row.scale > 1.0f ? value / row.scale : value;
    // For a Float row, offset 0.5 and scale 0.01 turn a value of 1.0 into position 50.
    return (value - row.offset) / row.scale;
}

// Only Float and Int32 rows hold a number that a slider can show or store.
bool hasSetting(const ControlRow& row) {
    return row.binding == ControlBinding::Float || row.binding == ControlBinding::Int32;
}

} // namespace

int roundToInt(double value) {
    const double limit = double(std::numeric_limits<int>::max());
    // NaN gives 0, and values beyond the int range are clamped before rounding, so 3e9 becomes
    // 2147483647 and the cast cannot overflow.
    if (std::isnan(value)) return 0;
    return int(std::round(std::clamp(value, -limit, limit)));
}

// position is written only for Float and Int32 rows; for any other row it is left as it was and
// false is returned.
bool settingPosition(const ControlRow& row, double& position) {
    if (row.binding == ControlBinding::Float) position = positionOfValue(row, *fieldOf<float>(row));
    if (row.binding == ControlBinding::Int32) position = positionOfValue(row, *fieldOf<int32_t>(row));
    return hasSetting(row);
}

float* settingFloatSlot(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    return row && row->binding == ControlBinding::Float ? fieldOf<float>(*row) : nullptr;
}

int32_t* settingIntSlot(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    return row && row->binding == ControlBinding::Int32 ? fieldOf<int32_t>(*row) : nullptr;
}

// A float slot is tried first, then an int slot converted to float; a null pointer or an id bound
// to neither returns false and writes nothing.
bool settingValueById(int controlId, float* value) {
    if (!value) return false;
    if (const float* slot = settingFloatSlot(controlId)) {
        *value = *slot;
        return true;
    }
    if (const int32_t* slot = settingIntSlot(controlId)) {
        *value = float(*slot);
        return true;
    }
    return false;
}

bool checkboxSetting(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    // An unknown id or a row that is not a checkbox reads as unchecked.
    if (!row || row->kind != ControlKind::Checkbox) return false;
    switch (row->binding) {
    case ControlBinding::Flag8:
        return *fieldOf<uint8_t>(*row) != 0;
    case ControlBinding::Flag32:
    case ControlBinding::Int32:
        // Flag32 and Int32 rows are both read as 32-bit integers, where any nonzero value counts
        // as checked.
        return *fieldOf<int32_t>(*row) != 0;
    case ControlBinding::AutoLink:
        return autoLinkOn;
    default:
        return false;
    }
}

bool setCheckboxSetting(int controlId, bool checked) {
    const ControlRow* row = findControlRow(controlId);
    if (!row || row->kind != ControlKind::Checkbox) return false;
    switch (row->binding) {
    case ControlBinding::Flag8:
        *fieldOf<uint8_t>(*row) = checked ? 1 : 0;
        return true;
    case ControlBinding::Flag32:
    case ControlBinding::Int32:
        *fieldOf<int32_t>(*row) = checked ? 1 : 0;
        return true;
    case ControlBinding::AutoLink:
        autoLinkOn = checked;
        return true;
    default:
        return false;
    }
}

bool autoLinkSettings() {
    return autoLinkOn;
}

void setAutoLinkSettings(bool on) {
    autoLinkOn = on;
}

void storeSliderSetting(const ControlRow& row, double value) {
    if (row.binding == ControlBinding::Float) {
        *fieldOf<float>(row) = float(value);
    } else if (row.binding == ControlBinding::Int32) {
        *fieldOf<int32_t>(row) =
            int32_t(std::round(std::clamp(value, -kIntegerStoreLimit, kIntegerStoreLimit)));
    }
}

int sliderIntegerStep(const ControlRow& row) {
    // A fractional scale is truncated, so 2.5 gives a step of 2.
    return row.scale > 1.0f ? int(row.scale) : 1;
}

int thumbPosition(const ControlRow& row, double position) {
    return std::clamp(roundToInt(position), row.min, row.max);
}

void storeSliderPosition(const ControlRow& row, int position) {
    if (!hasSetting(row)) return;
    if (row.binding == ControlBinding::Float) {
        storeSliderSetting(row, float(position) * row.scale + row.offset);
    } else {
        // With a step of 10, position 25 stores 250.
        storeSliderSetting(row, double(position) * sliderIntegerStep(row));
    }
}

int sliderPosition(const ControlRow& row) {
    if (row.binding == ControlBinding::Float) {
        const float p = (*fieldOf<float>(row) - row.offset) / row.scale;
        return roundToInt(p);
    }
    // The integer division truncates toward zero, so 255 with a step of 10 gives 25; rows without
    // a setting report min.
    if (row.binding == ControlBinding::Int32) return *fieldOf<int32_t>(row) / sliderIntegerStep(row);
    return row.min;
}
