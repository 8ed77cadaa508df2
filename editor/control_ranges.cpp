// Slider ranges as setting values, and holding a whole record inside them.
#include "editor/control_ranges.h"

#include "editor/control_bindings.h"
#include "object/settings/settings_record.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Typed values reach this many times the slider's maximum position.
constexpr double kTypedReach = 1024.0;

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

} // namespace

SettingRange typedPositionRange(const ControlRow& row) {
    const double highest = kTypedReach * row.max;
    if (row.min > 0 && zeroIsNoValue(row)) return {row.min / kTypedReach, highest};
    return {double(std::min(0, row.min)), highest};
}

SettingRange sliderValueRange(const ControlRow& row) {
    const SettingRange positions = typedPositionRange(row);
    if (row.binding == ControlBinding::Int32) {
        const double step = sliderIntegerStep(row);
        return {std::max(positions.low * step, -2.1e9), std::min(positions.high * step, 2.1e9)};
    }
    const double a = double(row.scale) * positions.low + row.offset;
    const double b = double(row.scale) * positions.high + row.offset;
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
