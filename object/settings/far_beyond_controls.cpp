// A setting far beyond its slider, said once per value.
#include "object/settings/far_beyond_controls.h"

#include "settings/control_bindings.h"
#include "settings/control_ranges.h"
#include "settings/settings_record.h"
#include "solver/core/event_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Ten times the slider's largest value: typing a little past the slider is common, an order of
// magnitude past it is what a scene or script does by mistake.
constexpr double kFarBeyond = 10.0;

constexpr const char* kUntunedCost = "never tuned this far: frames may slow down or the simulation blow up";

// The slider's setting as `s` holds it.
double settingIn(const SimSettings& s, const ControlRow& row) {
    const auto* field = reinterpret_cast<const unsigned char*>(&s) + row.fieldOffset;
    if (row.binding == ControlBinding::Int32) {
        std::int32_t value;
        std::memcpy(&value, field, sizeof value);
        return value;
    }
    float value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// The largest magnitude a slider's own positions give its setting.
double sliderLargest(const ControlRow& row) {
    const auto value = [&row](int position) {
        return row.binding == ControlBinding::Int32 ? double(position) * sliderIntegerStep(row)
                                                    : double(row.scale) * position + row.offset;
    };
    return std::max(std::fabs(value(row.min)), std::fabs(value(row.max)));
}

} // namespace

void warnSettingsFarBeyondTheirSliders(const SimSettings& s) {
    // The value each slider setting was last said at, by table row; NaN while it is not far beyond.
    static std::vector<double> said(controlTable().size(), NAN);
    for (std::size_t index = 0; index < controlTable().size(); ++index) {
        const ControlRow& row = controlTable()[index];
        if (row.kind != ControlKind::Slider || sliderRowAt(row.fieldOffset) != &row) continue;
        const double value = settingIn(s, row);
        const double largest = sliderLargest(row);
        const bool far = largest > 0.0 && std::fabs(value) > kFarBeyond * largest;
        if (!far) {
            said[index] = NAN;
            continue;
        }
        if (said[index] == value) continue;
        said[index] = value;
        const double ratio = std::fabs(value) / largest;
        logEvent(kEventWarn, "settings", "%.*s %.10g is %.0fx its slider's largest value %.10g: %s",
                 int(row.fieldName.size()), row.fieldName.data(), value, ratio, largest, kUntunedCost);
    }
}
