// The panel's checkboxes. Switches that other switches turn on for the user (RESIM, PLAY FROM CACHE) keep
// in the settings record which ones they turned on, so that turning them off undoes only those and never
// a switch the user had set.
#include "editor/checkbox_commands.h"

#include "editor/control_bindings.h"
#include "editor/control_tooltips.h"
#include "editor/setting_rules.h"
#include "io/impact_log.h"
#include "object/live/dynamic_domain.h"
#include "object/scene/change_notification.h"
#include "object/settings/settings_record.h"
#include "solver/event_log.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

constexpr int kMeshInViewportBox = 2019;
constexpr int kWhitewaterBox = 2060;
constexpr int kWw2ClassesBox = 2037;
constexpr int kLiveRunBox = 2064;
constexpr int kPlayFromCacheBox = 2253;
constexpr int kAnimateBox = 2512;

// Boxes whose setting is read at the next natural evaluation: no rebuild is asked for.
constexpr int kStoreOnly[] = {2018, 2063, 2064, 2120, 2180, 2181, 2226, 2228, 2239, 2250, 2251, 2290,
                              2291, 2292, 2293, 2294, 2295, 2297, 2340, 2341, 2342, 2343, 2344, 2345,
                              2346, 2348, 2368, 2369, 2396, 2405, 2413, 2418, 2427, 2478};
// Boxes that change what the simulation starts from: the next evaluation rebuilds it.
constexpr int kResetting[] = {2148, 2167, 2195, 2211, 2371, 2448, 2536, 2551};

template <std::size_t N> bool listed(const int (&ids)[N], int id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

void showChecked(HWND panel, int controlId, bool checked) {
    if (panel) CheckDlgButton(panel, controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Turns a switch on for the user; true when it was off (the caller remembers that it did).
template <typename Flag> bool turnOn(HWND panel, Flag& flag, int controlId) {
    if (flag) return false;
    flag = 1;
    showChecked(panel, controlId, true);
    return true;
}

template <typename Flag> void turnOff(HWND panel, Flag& flag, int controlId) {
    flag = 0;
    showChecked(panel, controlId, false);
}

// RESIM previews whitewater from a cache: it needs whitewater, its classes, cache playback and live run.
void resimToggled(HWND panel, bool on) {
    SimSettings& s = simSettings();
    if (on) {
        s.resimArmed = 1;
        s.resimTurnedWWOn = turnOn(panel, s.wwEnable, kWhitewaterBox);
        s.resimTurnedWW2On = turnOn(panel, s.ww2Preview, kWw2ClassesBox);
        s.resimTurnedCacheOn = turnOn(panel, s.playFromCache, kPlayFromCacheBox);
        if (s.resimTurnedCacheOn) s.cacheSwitchArmed = 1;
        if (turnOn(panel, s.liveRun, kLiveRunBox)) {
            s.cacheTurnedLiveOn = 1;
            s.cacheSwitchArmed = 1;
        }
        return;
    }
    if (s.resimArmed) {
        if (s.resimTurnedWWOn) turnOff(panel, s.wwEnable, kWhitewaterBox);
        if (s.resimTurnedWW2On) turnOff(panel, s.ww2Preview, kWw2ClassesBox);
        if (s.resimTurnedCacheOn) {
            turnOff(panel, s.playFromCache, kPlayFromCacheBox);
            s.cacheSwitchArmed = 0;
            // Live run goes only when RESIM brought both: live run the user wanted stays.
            if (s.cacheTurnedLiveOn) {
                turnOff(panel, s.liveRun, kLiveRunBox);
                s.cacheTurnedLiveOn = 0;
            }
        }
    }
    s.resimArmed = 0;
    s.resimTurnedWWOn = 0;
    s.resimTurnedWW2On = 0;
    s.resimTurnedCacheOn = 0;
}

// Cache playback advances with live run: turning it on brings live run along, and takes it away again.
void playFromCacheToggled(HWND panel, bool on) {
    SimSettings& s = simSettings();
    if (on) {
        s.cacheSwitchArmed = 1;
        if (turnOn(panel, s.liveRun, kLiveRunBox)) s.cacheTurnedLiveOn = 1;
        return;
    }
    s.cacheSwitchArmed = 0;
    if (s.cacheTurnedLiveOn) {
        turnOff(panel, s.liveRun, kLiveRunBox);
        s.cacheTurnedLiveOn = 0;
    }
}

void keepSimulatingToggled(HWND panel, bool on) {
    SimSettings& s = simSettings();
    if (on && turnOn(panel, s.liveRun, kLiveRunBox))
        logEvent(kEventInfo, "live",
                 "KEEP SIMULATING WHILE I DRAG also turned LIVE RUN on - Max stops playback the moment a "
                 "transform starts, and hides the gizmo while it plays, so the timeline is the one road this "
                 "cannot work on.");
}

// The effects after the box's setting is stored; false when the fluid objects are not to be told.
bool runEffects(HWND panel, int id, bool checked) {
    SimSettings& s = simSettings();
    if (listed(kResetting, id)) {
        s.resetRequest = 1;
        return true;
    }
    switch (id) {
    case 2062:
        colorBySpeedToggled(panel, checked);
        return false; // told already
    case 2265:
        colorByTemperatureToggled(panel, checked);
        return false;
    case 2258:
        temperatureToggled(panel, checked);
        return false;
    case 2255:
        s.ramCacheClearRequest = 1;
        s.resetRequest = 1;
        return true;
    case 2424:
        s.terrainRebuildRequest = 1;
        return true;
    case 2432:
        s.terrainRebuildRequest = 1;
        s.resetRequest = 1;
        return true;
    case 2218:
        if (panel) attachControlTooltips(panel);
        return true;
    case 2220:
        if (!checked) s.vramHold = 0;
        return true;
    case 2223:
        resimToggled(panel, checked);
        return true;
    case kPlayFromCacheBox:
        playFromCacheToggled(panel, checked);
        return true;
    case 2430:
        keepSimulatingToggled(panel, checked);
        return true;
    case 2269:
        if (panel) showDependentControls(panel);
        return true;
    case 2286:
        resetDynamicDomainState();
        return true;
    case 2232:
        armImpactExport(checked);
        return false;
    case 2236:
        return false; // the voxeliser sees the changed setting at its next build
    case 2500:
        turnOff(panel, s.meshInViewport, kMeshInViewportBox);
        return true;
    case kAnimateBox:
        // The row's colours say whether ANIMATE is armed.
        if (const HWND box = panel ? GetDlgItem(panel, kAnimateBox) : nullptr)
            InvalidateRect(box, nullptr, TRUE);
        return true;
    case 2482:
        return false;
    default:
        return !listed(kStoreOnly, id);
    }
}

} // namespace

bool runCheckboxCommand(HWND panel, int controlId, bool checked) {
    if (!setCheckboxSetting(controlId, checked)) return false;
    if (runEffects(panel, controlId, checked)) notifyAllFluidObjects();
    return true;
}
