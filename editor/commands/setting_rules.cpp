// The dependent-setting rules. They keep no state: each reads the settings (and, for a moved slider, its
// value before the move) and writes the settings it couples.
#include "editor/commands/setting_rules.h"

#include "editor/presets/combo_contents.h"
#include "editor/controls/panel_view.h"
#include "settings/control_bindings.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr int kResolutionSlider = 2000;
constexpr int kViscositySlider = 2015;
constexpr int kClusterCellsSlider = 2241;
constexpr int kDebugChannelSlider = 2272;
constexpr int kRampMinimumSlider = 2479;
constexpr int kRampMaximumSlider = 2480;
constexpr int kChannelCombo = 2484;

constexpr int kMeshColourOff = 0;
constexpr int kMeshColourHeat = 1;
constexpr int kMeshColourSpeed = 2;

// Kernel radii are measured in cells: scaled with the resolution they keep their size in the world.
bool followResolution(SimSettings& s, float resolutionBefore) {
    const int r = s.resolution;
    const float p = resolutionBefore > 0.0f ? resolutionBefore : float(r);
    if (r <= 0 || float(r) == p) return false;
    const float k = float(r) / p;
    s.meshSplatRadius = std::clamp(s.meshSplatRadius * k, 0.2f, 12.0f);
    s.meshFoamRadius = std::clamp(s.meshFoamRadius * k, 0.3f, 4.0f);
    return true;
}

// Clusters without stiffness, break force or ice hardness fall apart at once; give them working values.
bool clusterDefaults(SimSettings& s) {
    if (s.clusterCells <= 0) return false;
    bool changed = false;
    for (auto [field, value] : {std::pair{&s.clusterStiffness, 120.0f},
                                std::pair{&s.clusterBreakForce, 360.0f}, std::pair{&s.iceHardness, 0.55f}}) {
        if (*field <= 0.001f) {
            *field = value;
            changed = true;
        }
    }
    return changed;
}

// Colouring by speed and by temperature exclude each other, and the surface colour mode follows the one
// checked; the channel in effect goes back to following the colour mode.
void chooseColouring(uint8_t& chosen, uint8_t& other, int32_t mode, bool checked) {
    SimSettings& s = simSettings();
    chosen = checked ? 1 : 0;
    s.activeDebugChannel = -1;
    if (!autoLinkSettings()) return;
    if (checked) {
        other = 0;
        s.meshColorMode = mode;
    } else if (s.meshColorMode == mode) {
        s.meshColorMode = kMeshColourOff;
    }
}

} // namespace

bool applyViscosityRule() {
    SimSettings& s = simSettings();
    if (!s.temperatureOn || s.viscosity <= 200.0f || s.colorByTemperature) return false;
    s.colorByTemperature = 1;
    s.colorBySpeed = 0;
    s.meshColorMode = kMeshColourHeat;
    return true;
}

bool applySettingRules(int controlId, float valueBefore) {
    SimSettings& s = simSettings();
    switch (controlId) {
    case kViscositySlider:
        return applyViscosityRule();
    case kResolutionSlider:
        return followResolution(s, valueBefore);
    case kClusterCellsSlider:
        return clusterDefaults(s);
    case kDebugChannelSlider:
        s.activeDebugChannel = std::clamp(s.debugChannel, 0, 4);
        return true;
    case kRampMinimumSlider:
        if (s.rampMinVelocity + 1.0f < s.rampMaxVelocity) return false;
        s.rampMaxVelocity = s.rampMinVelocity + 1.0f;
        return true;
    case kRampMaximumSlider:
        if (s.rampMinVelocity + 1.0f < s.rampMaxVelocity) return false;
        s.rampMinVelocity = std::max(0.0f, s.rampMaxVelocity - 1.0f);
        return true;
    case kChannelCombo:
        return applyChannelSwitch();
    default:
        return false;
    }
}

bool applyChannelSwitch() {
    SimSettings& s = simSettings();
    const int next = std::clamp(s.debugChannel, 0, 4);
    if (next == s.colorChannel) return false;
    if (s.colorChannel >= 0 && s.colorChannel <= 4) {
        s.channelRampMin[s.colorChannel] = s.rampMinVelocity;
        s.channelRampMax[s.colorChannel] = s.rampMaxVelocity;
    }
    s.colorChannel = next;
    s.rampMinVelocity = s.channelRampMin[next];
    s.rampMaxVelocity = s.channelRampMax[next];
    return true;
}

void channelComboPicked(HWND panel, int entry) {
    SimSettings& s = simSettings();
    const int channel = channelEntry(entry).channel;
    if (channel >= 0) {
        s.debugChannel = channel;
        s.activeDebugChannel = channel;
        applyChannelSwitch();
    } else {
        s.activeDebugChannel = -1;
    }
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}

void colorBySpeedToggled(HWND panel, bool checked) {
    SimSettings& s = simSettings();
    chooseColouring(s.colorBySpeed, s.colorByTemperature, kMeshColourSpeed, checked);
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}

void colorByTemperatureToggled(HWND panel, bool checked) {
    SimSettings& s = simSettings();
    chooseColouring(s.colorByTemperature, s.colorBySpeed, kMeshColourHeat, checked);
    // Colouring by temperature needs temperatures, with or without auto-link.
    if (checked && !s.temperatureOn) s.temperatureOn = 1;
    // The refresh shows what the coupling changed (the other colouring cleared, temperatures on).
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}

void temperatureToggled(HWND panel, bool checked) {
    simSettings().temperatureOn = checked ? 1 : 0;
    if (autoLinkSettings() && applyViscosityRule()) refreshEditorControls(panel);
    notifyAllFluidObjects();
}
