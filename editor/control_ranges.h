// The values each slider's setting may hold: what the slider reaches and what typing into its value box
// reaches (from 0 or the slider's negative minimum - a domain side and the foam streak length from 1/1024
// of its minimum - up to 1024 times its maximum). Settings that set an amount
// of work (iterations, substeps, sizes) are held to these wherever a value enters from outside the panel:
// scripts, keys and loaded scenes.
#pragma once

#include "editor/control_table.h"

#include <cstddef>
#include <functional>
#include <string_view>

struct SimSettings;

struct SettingRange {
    double low;
    double high;
    bool contains(double value) const { return value >= low && value <= high; }
};

// The slider positions a typed value may reach, and the setting values they give.
SettingRange typedPositionRange(const ControlRow& row);
SettingRange sliderValueRange(const ControlRow& row);

// The slider bound to the field at `fieldOffset` bytes into the settings record, or null.
const ControlRow* sliderRowAt(std::size_t fieldOffset);

// The value inside the row's range nearest to `value`; a value that is not a number becomes the in-range
// value nearest 0.
double heldInRange(const ControlRow& row, double value);

// Brings every slider-bound setting of `s` inside its range, calling `held` (setting name, value before,
// value after) for each one it changed; returns how many it changed.
int holdSettingsInRange(SimSettings& s,
                        const std::function<void(std::string_view, double, double)>& held = nullptr);
