// Key tracks driving the settings at each evaluation, and the keys the ANIMATE mode and the key buttons lay.
#include "settings/setting_keys.h"

#include "settings/control_bindings.h"
#include "settings/control_ranges.h"
#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>

namespace {

// Sliders that size the domain, the grid, the pools, the caches and the frame range: changed in the middle
// of a simulation they would rebuild it, so they are never animated.
constexpr int kUnkeyableSliders[] = {2000, 2001, 2002, 2003, 2004, 2005, 2032, 2091, 2144,
                                     2145, 2256, 2311, 2327, 2328, 2329, 2331, 2356};

const SettingKeyTrack* trackOf(int controlId) {
    const std::vector<SettingKeyTrack>& tracks = settingKeyTracks();
    const auto found = std::find_if(tracks.begin(), tracks.end(), [controlId](const SettingKeyTrack& t) {
        return t.controlId == controlId;
    });
    return found == tracks.end() ? nullptr : &*found;
}

// Every keyable slider in table order with its current value.
template <typename Visit> void forEachKeyableSlider(Visit visit) {
    for (const ControlRow& row : controlTable()) {
        float value = 0.0f;
        if (row.kind == ControlKind::Slider && isKeyableControl(row.controlId) &&
            settingValueById(row.controlId, &value))
            visit(row.controlId, value);
    }
}

} // namespace

bool isKeyableControl(int controlId) {
    if (std::find(std::begin(kUnkeyableSliders), std::end(kUnkeyableSliders), controlId) !=
        std::end(kUnkeyableSliders))
        return false;
    return findSliderRow(controlId) && (settingFloatSlot(controlId) || settingIntSlot(controlId));
}

double settingKeyedValue(const SettingKeyTrack& track, std::int32_t time) {
    // A stored track may hold any value: a slider's setting is held to the slider's range.
    const ControlRow* slider = findSliderRow(track.controlId);
    const double value = slider ? heldInRange(*slider, settingTrackValue(track, time))
                                : double(settingTrackValue(track, time));
    if (settingFloatSlot(track.controlId)) return value;
    return std::clamp(std::round(std::isnan(value) ? 0.0 : value), -2147483648.0, 2147483647.0);
}

int evaluateSettingKeys(std::int32_t time) {
    const std::vector<SettingKeyTrack>& tracks = settingKeyTracks();
    int keys = 0;
    for (const SettingKeyTrack& track : tracks) {
        keys += int(track.keys.size());
        if (track.keys.empty()) continue;
        const double value = settingKeyedValue(track, time);
        if (float* field = settingFloatSlot(track.controlId)) {
            *field = float(value);
        } else if (int32_t* field = settingIntSlot(track.controlId)) {
            *field = int32_t(value);
        }
    }
    SimSettings& s = simSettings();
    s.keyedControls = int32_t(tracks.size());
    s.keyCount = keys;
    return int(tracks.size());
}

int applySettingKeys(std::int32_t time) {
    return evaluateSettingKeys(time);
}

void sliderToSetting(const ControlRow& row, int position) {
    storeSliderPosition(row, position);
    autoKeySetting(row.controlId);
}

bool autoKeySetting(int controlId) {
    float value = 0.0f;
    if (!simSettings().animateArmed || !isKeyableControl(controlId) || !settingValueById(controlId, &value))
        return false;
    addSettingKey(controlId, currentSceneTime(), value);
    return true;
}

void keyAllSettings() {
    if (!simSettings().animateArmed) return;
    const std::int32_t now = currentSceneTime();
    forEachKeyableSlider([now](int controlId, float current) {
        const SettingKeyTrack* track = trackOf(controlId);
        if (track && !track->keys.empty()) {
            const float expected = settingTrackValue(*track, now);
            if (std::fabs(current - expected) <= std::fabs(current) * 1e-6f + 1e-6f) return;
        }
        addSettingKey(controlId, now, current);
    });
}

int keyEverySetting(std::int32_t time) {
    int keyed = 0;
    forEachKeyableSlider([time, &keyed](int controlId, float value) {
        addSettingKey(controlId, time, value);
        ++keyed;
    });
    return keyed;
}
