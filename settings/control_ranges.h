// The values each slider's setting may hold: what the slider reaches and what typing into its value box
// reaches (from 0 or the slider's negative minimum - a domain side and the foam streak length from 1/1024
// of its minimum - up to 1024 times its maximum, or up to the slider's top for the settings beyond whose top
// a value only costs or means nothing). Every setting is held to these wherever a value enters from outside
// the panel: scripts, keys, presets and loaded scenes.
#pragma once

#include "settings/control_table.h"

#include <cstddef>
#include <functional>
#include <string_view>

struct SimSettings;

struct SettingRange {
    double low;
    double high;
    bool contains(double value) const { return value >= low && value <= high; }
};

// Whether typing stops at the slider's top: for an amount of work a frame costs (cells, iterations,
// substeps, passes) and for a fraction (a slider from 0 to 1).
bool sliderTopBoundsTyping(const ControlRow& row);
// How far typing reaches past the row's slider, in words for a message.
const char* typedReachNote(const ControlRow& row);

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
