// Slider ranges as setting values, and holding a whole record inside them.
#include "settings/control_ranges.h"

#include "settings/control_bindings.h"
#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// Typed values reach this many times the slider's maximum position.
constexpr double kTypedReach = 1024.0;

// Amounts of work a frame costs - cells, particles a cell, iterations, substeps, passes, samples. Beyond the
// slider's top each only multiplies a frame's time or memory (pressure iterations at 1024 times the top
// stall a frame for minutes, a resolution beyond 1024 builds the largest grid anyway): held at the top.
constexpr std::size_t kAmountsOfWork[] = {
    offsetof(SimSettings, resolution),
    offsetof(SimSettings, particlesPerVoxel),
    offsetof(SimSettings, pressureIters),
    offsetof(SimSettings, substeps),
    offsetof(SimSettings, maxSubsteps),
    offsetof(SimSettings, viscIters),
    offsetof(SimSettings, colSub),
    offsetof(SimSettings, meshDetail),
    offsetof(SimSettings, meshTiles),
    offsetof(SimSettings, meshRelax),
    offsetof(SimSettings, meshCurv),
    offsetof(SimSettings, terrainResolution),
    offsetof(SimSettings, forceMapResolution),
    offsetof(SimSettings, oceanRings),
    offsetof(SimSettings, oceanSegments),
    offsetof(SimSettings, replicateCount),
};

template <typename T> T* fieldIn(SimSettings& s, const ControlRow& row) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&s) + row.fieldOffset);
}

// The domain's sides and the foam streak length: a side of 0 leaves no domain to simulate, and the streaks
// divide by their length, so typing reaches below their sliders' minimum by the same factor as above the
// maximum, never to 0. (Elsewhere 0 below a slider's positive minimum is meaningful: "automatic" or "off".)
bool zeroIsNoValue(const ControlRow& row) {
    return row.fieldOffset == offsetof(SimSettings, domX) || row.fieldOffset == offsetof(SimSettings, domY) ||
           row.fieldOffset == offsetof(SimSettings, domZ) ||
           row.fieldOffset == offsetof(SimSettings, foamStreakLength);
}

// A fraction or a ratio: a slider whose values run from 0 (or above) up to 1. Beyond 1 it means nothing (a
// fill above the domain's top, a FLIP blend that adds energy).
bool isFraction(const ControlRow& row) {
    if (row.binding != ControlBinding::Float) return false;
    const double bottom = double(row.scale) * row.min + row.offset;
    const double top = double(row.scale) * row.max + row.offset;
    return std::min(bottom, top) >= 0.0 && float(std::max(bottom, top)) == 1.0f;
}

} // namespace

bool sliderTopBoundsTyping(const ControlRow& row) {
    return isFraction(row) || std::find(std::begin(kAmountsOfWork), std::end(kAmountsOfWork),
                                        row.fieldOffset) != std::end(kAmountsOfWork);
}

const char* typedReachNote(const ControlRow& row) {
    return sliderTopBoundsTyping(row) ? "the slider's top is as far as it goes"
                                      : "typed values reach 1024 times the slider's maximum";
}

SettingRange typedPositionRange(const ControlRow& row) {
    const double highest = sliderTopBoundsTyping(row) ? double(row.max) : kTypedReach * row.max;
    if (row.min > 0 && zeroIsNoValue(row)) return {row.min / kTypedReach, highest};
    return {double(std::min(0, row.min)), highest};
}

SettingRange sliderValueRange(const ControlRow& row) {
    const SettingRange positions = typedPositionRange(row);
    if (row.binding == ControlBinding::Int32) {
        const double step = sliderIntegerStep(row);
        return {std::max(positions.low * step, -2.1e9), std::min(positions.high * step, 2.1e9)};
    }
    // As the float field holds them, so that a fraction's top reads 1.
    const double a = float(double(row.scale) * positions.low + row.offset);
    const double b = float(double(row.scale) * positions.high + row.offset);
    return {std::min(a, b), std::max(a, b)};
}

const ControlRow* sliderRowAt(std::size_t fieldOffset) {
    for (const ControlRow& row : controlTable())
        if (row.kind == ControlKind::Slider && row.fieldOffset == fieldOffset &&
            (row.binding == ControlBinding::Float || row.binding == ControlBinding::Int32))
            return &row;
    return nullptr;
}

double heldInRange(const ControlRow& row, double value) {
    const SettingRange range = sliderValueRange(row);
    return std::clamp(std::isnan(value) ? 0.0 : value, range.low, range.high);
}

int holdSettingsInRange(SimSettings& s, const std::function<void(std::string_view, double, double)>& held) {
    int changed = 0;
    for (const ControlRow& row : controlTable()) {
        if (row.kind != ControlKind::Slider || sliderRowAt(row.fieldOffset) != &row) continue;
        if (row.binding == ControlBinding::Float) {
            float& field = *fieldIn<float>(s, row);
            const double before = field;
            const float after = float(heldInRange(row, before));
            if (std::isnan(before) || after != field) {
                field = after;
                ++changed;
                if (held) held(row.fieldName, before, after);
            }
        } else if (row.binding == ControlBinding::Int32) {
            int32_t& field = *fieldIn<int32_t>(s, row);
            const double before = field;
            const auto after = int32_t(heldInRange(row, before));
            if (after != field) {
                field = after;
                ++changed;
                if (held) held(row.fieldName, before, after);
            }
        }
    }
    return changed;
}
