// Named values: the fixed table of settings that scripts and preset files reach by name, and the
// conversions between a number and each field's type. Linear lookup over 134 names; no state of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// One named value: a settings field reached by its own name. Exactly one of the three pointers is set;
// the 32-bit flag fields (flatMode, dotCloud, ...) are reached through intField.
struct NamedValue {
    std::string_view name;
    float* floatField;
    int32_t* intField;
    uint8_t* boolField;
};

inline constexpr int kNamedValueCount = 134;

// Fills `table` with the named values in their fixed order (the order of preset files), pointing into
// simSettings(); returns kNamedValueCount.
int namedValueTable(std::span<NamedValue, kNamedValueCount> table);

// Where the named value's field lies: bytes from the start of the settings record.
std::size_t namedValueOffset(const NamedValue& named);

// Writes `value` into the named field: a float field takes it as float, an integer field truncated toward
// zero, a yes/no field 1 when it is not 0. A setting with a slider is held within what the slider and its
// value box reach, any field within what its type holds, with a warning in the event log. Then an open
// editor panel shows the new value. False, and nothing written, when the name is empty or unknown (names
// match exactly, letter case included) or when the value is not finite (with a warning).
bool setNamedValue(std::string_view name, double value);

// Reads the named field widened to double (a yes/no field gives 0 or 1). False, and `value` untouched,
// when the name is empty or unknown or `value` is null.
bool getNamedValue(std::string_view name, double* value);

// As getNamedValue, at scene time `time` (ticks): a setting whose keys drive it reads the value they give it
// then, which the frame evaluation at that time writes into the settings, rather than the value the last
// evaluation left.
bool getNamedValueAt(std::string_view name, std::int32_t time, double* value);
