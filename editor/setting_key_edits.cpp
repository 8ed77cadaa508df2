// Key tracks driving the settings at each evaluation, the auto-key of the ANIMATE mode, and the panel's
// key commands.
#include "editor/setting_keys.h"

#include "editor/control_bindings.h"
#include "editor/control_ranges.h"
#include "object/scene/change_notification.h"
#include "object/settings/settings_record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The panel control that shows the "anim:" status text.
constexpr int kAnimateReadout = 2513;

// Sliders that size the domain, the grid, the pools, the caches and the frame range: changed in the middle
// of a simulation they would rebuild it, so they are never animated.
constexpr int kUnkeyableSliders[] = {2000, 2001, 2002, 2003, 2004, 2005, 2032, 2091, 2144,
                                     2145, 2256, 2311, 2327, 2328, 2329, 2331, 2356};

void showAnimateReadout(HWND panel, const char* text) {
    if (panel) setControlTextCached(panel, kAnimateReadout, text);
}

// Integer division truncates toward zero, so a time partway through a frame reports the frame it
// started in.
std::int32_t frameOf(std::int32_t time) {
    return time / ticksPerFrameOrDefault();
}

// Returns the first track with this id, as a pointer into the vector settingKeyTracks returns. The
// caller below reads through it before adding any key.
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

// Excluded sliders are refused first. The rest must exist as slider rows and be bound to a float
// or an int setting.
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
    // Int settings are rounded, so 2.5 becomes 3. NaN becomes 0, and the value is clamped to the
    // int32 range so the later conversion stays defined.
    return std::clamp(std::round(std::isnan(value) ? 0.0 : value), -2147483648.0, 2147483647.0);
}

// Tracks with no keys are skipped and leave their setting as it is, but they still count in
// keyedControls and in the return value. keyCount is the total number of keys across all tracks.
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

// Adds a key at the current scene time, but only while ANIMATE is armed and only for a keyable
// slider whose value can be read.
bool autoKeySetting(int controlId) {
    float value = 0.0f;
    if (!simSettings().animateArmed || !isKeyableControl(controlId) || !settingValueById(controlId, &value))
        return false;
    addSettingKey(controlId, currentSceneTime(), value);
    return true;
}

// Does nothing unless armed. Sliders whose track already gives their current value at this time
// are not keyed again.
void keyAllSettings() {
    if (!simSettings().animateArmed) return;
    const std::int32_t now = currentSceneTime();
    forEachKeyableSlider([now](int controlId, float current) {
        const SettingKeyTrack* track = trackOf(controlId);
        if (track && !track->keys.empty()) {
            const float expected = settingTrackValue(*track, now);
            // A relative tolerance of 1e-6 plus an absolute 1e-6. For a current value of 100, a
            // track reading 100.00005 differs by 5e-5, which is within 1.01e-4, so no key is
            // added.
            if (std::fabs(current - expected) <= std::fabs(current) * 1e-6f + 1e-6f) return;
        }
        addSettingKey(controlId, now, current);
    });
}

// Unlike keyAllSettings, this does not check whether ANIMATE is armed. It keys every keyable
// slider at the current time, even one whose track already holds that value.
int keyEverySettingNow(HWND panel) {
    const std::int32_t now = currentSceneTime();
    int keyed = 0;
    forEachKeyableSlider([now, &keyed](int controlId, float value) {
        addSettingKey(controlId, now, value);
        ++keyed;
    });
    // 96 characters hold the fixed text plus two ints. snprintf cuts anything longer instead of
    // overrunning.
    char text[96];
    std::snprintf(text, sizeof text, "anim: keyed %d controls at frame %d", keyed, int(frameOf(now)));
    showAnimateReadout(panel, text);
    notifyAllFluidObjects();
    return keyed;
}

int deleteSettingKeysNow(HWND panel) {
    const std::int32_t now = currentSceneTime();
    const int removed = deleteSettingKeysAt(now);
    char text[96];
    std::snprintf(text, sizeof text, "anim: removed %d keys at frame %d", removed, int(frameOf(now)));
    showAnimateReadout(panel, text);
    notifyAllFluidObjects();
    return removed;
}

// No is the default button. Any answer other than Yes returns false and leaves every key in place.
bool clearAllSettingKeysAsked(HWND panel) {
    const int answer =
        MessageBoxW(panel,
                    TEXT("Delete EVERY keyframe on every slider?\n\nThis cannot be undone. The "
                         "current slider values stay exactly as they are - only the animation "
                         "is removed."),
                    TEXT("KestrineFX Dazuzi - clear all keys"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    if (answer != IDYES) return false;
    clearSettingKeys();
    showAnimateReadout(panel, "anim: no keys");
    notifyAllFluidObjects();
    return true;
}
