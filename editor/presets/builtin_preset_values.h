// The values of the built-in scene presets, as data: the base every preset starts from, the five closing
// steps that presets end with, and each preset's own writes in the order they are made.
#pragma once

#include <cstdint>
#include <span>

struct SimSettings;

// One write into the settings record: the field at `offset` bytes, of the given type, takes `value`.
enum class PresetFieldType : uint8_t { Float, Int32, Byte };
struct PresetWrite {
    uint32_t offset;
    PresetFieldType type;
    double value;
};

// A built-in preset: its button id, the first closing step it runs (1..5; 6 runs none) and its values.
struct BuiltInPreset {
    int id;
    int firstClosingStep;
    std::span<const PresetWrite> values;
};

inline constexpr int kClosingStepCount = 5;

std::span<const PresetWrite> presetBaseWrites();
// Closing step `step` (1..kClosingStepCount).
std::span<const PresetWrite> closingStepWrites(int step);
// The thirteen presets in the order of the panel's PRESETS section.
std::span<const BuiltInPreset> builtInPresets();

void applyPresetWrites(SimSettings& s, std::span<const PresetWrite> writes);
