// The foam preset values and their application. A preset turns whitewater, the foam system and their
// display on: a look applied to a disabled system would appear to do nothing.
#include "editor/presets/foam_presets.h"

#include "editor/controls/panel_view.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"

namespace {

// In the order of the Foam preset list's names.
constexpr FoamPreset kFoamPresets[kFoamPresetCount] = {
    // clang-format off
    {55.0f, 1.6f, 70.0f, 34.0f, 1.4f, 2.6f, 1.0f, 0.6f, 8.0f, 2.6f, 0.9f, 0.18f, 0.95f, 6.0f, 0.5f, 1.2f, 2.0f, 2.6f, 11, 0, 1, 1, 0.45f, 5.0f, 0.35f, 3},
    {40.0f, 2.6f, 90.0f, 26.0f, 3.2f, 9.0f, 2.4f, 5.0f, 7.0f, 1.6f, 0.85f, 0.35f, 0.7f, 4.0f, 0.6f, 1.5f, 1.8f, 2.2f, 9, 1, 1, 2, 0.55f, 6.0f, 0.55f, 0},
    {120.0f, 3.4f, 150.0f, 18.0f, 2.4f, 8.0f, 1.8f, 3.5f, 9.0f, 2.4f, 0.55f, 0.85f, 0.85f, 2.2f, 1.4f, 2.0f, 1.6f, 2.6f, 12, 1, 1, 5, 1.3f, 5.0f, 0.7f, 0},
    {260.0f, 3.0f, 60.0f, 11.0f, 0.8f, 5.0f, 0.6f, 1.2f, 2.0f, 0.5f, 0.2f, 1.6f, 0.35f, 1.4f, 2.6f, 2.4f, 0.8f, 0.6f, 10, 1, 1, 14, 1.6f, 14.0f, 0.85f, 0},
    {150.0f, 1.9f, 75.0f, 13.0f, 1.6f, 6.0f, 1.2f, 2.4f, 4.5f, 2.8f, 0.45f, 1.1f, 0.6f, 3.0f, 2.0f, 2.4f, 1.2f, 1.0f, 8, 1, 1, 4, 0.9f, 4.0f, 0.6f, 0},
    {320.0f, 1.2f, 110.0f, 5.5f, 0.5f, 4.0f, 0.4f, 0.8f, 1.0f, 0.3f, 0.1f, 2.4f, 0.25f, 1.2f, 2.8f, 1.2f, 2.6f, 0.5f, 6, 1, 1, 10, 1.9f, 7.0f, 0.9f, 0},
    {70.0f, 1.4f, 25.0f, 9.0f, 0.6f, 3.5f, 0.5f, 1.0f, 1.5f, 0.4f, 0.3f, 1.3f, 0.3f, 1.2f, 0.4f, 0.6f, 2.8f, 0.3f, 4, 0, 1, 0, 0.2f, 3.0f, 1.4f, 0},
    {55.0f, 4.2f, 18.0f, 48.0f, 5.0f, 11.0f, 4.0f, 8.0f, 11.0f, 1.2f, 0.95f, 0.12f, 0.9f, 6.0f, 0.3f, 1.2f, 1.4f, 1.0f, 14, 0, 1, 0, 0.15f, 3.0f, 0.45f, 0},
    {180.0f, 0.8f, 180.0f, 16.0f, 0.2f, 3.0f, 0.2f, 0.4f, 0.6f, 0.2f, 0.05f, 2.0f, 0.2f, 1.1f, 3.0f, 1.0f, 0.6f, 2.0f, 2, 1, 0, 16, 2.6f, 18.0f, 0.95f, 0},
    {22.0f, 1.1f, 45.0f, 22.0f, 2.0f, 7.0f, 1.6f, 3.0f, 5.0f, 1.0f, 0.95f, 0.45f, 0.55f, 3.2f, 0.4f, 1.0f, 1.4f, 1.8f, 5, 0, 0, 0, 0.1f, 3.0f, 0.35f, 3},
    {60.0f, 3.0f, 30.0f, 34.0f, 4.2f, 10.0f, 3.2f, 6.5f, 9.0f, 0.8f, 0.9f, 0.2f, 0.95f, 5.0f, 0.5f, 1.4f, 1.6f, 1.2f, 12, 0, 1, 0, 0.2f, 3.0f, 0.5f, 0},
    // clang-format on
};

} // namespace

// An out-of-range index falls back to the first look rather than reading past the table, so a
// stored selection of -1 or 11 applies preset 0. The returned reference points into a constant
// table and stays valid for the whole run.
const FoamPreset& foamPreset(int index) {
    return kFoamPresets[index >= 0 && index < kFoamPresetCount ? index : 0];
}

void applyFoamPreset(HWND panel) {
    SimSettings& s = simSettings();
    // The preset comes from the stored selection, so the list's choice must already be saved in
    // foamPresetIndex before this runs.
    const FoamPreset& p = foamPreset(s.foamPresetIndex);
    // These four switches are set before any value, whatever the preset holds, so that the look
    // lands on an enabled and visible system.
    s.wwEnable = 1;
    s.foamOn = 1;
    s.showWW = 1;
    s.ww2Preview = 1;
    s.wwRate = p.wwRate;
    s.foamPerParticle = p.foamPerParticle;
    s.wwThresh = p.wwThresh;
    s.foamLife = p.foamLife;
    s.foamBind = p.foamBind;
    s.foamBindRadius = p.foamBindRadius;
    s.surfaceFoamCohesion = p.surfaceFoamCohesion;
    s.foamClumping = p.foamClumping;
    s.foamPattern = p.foamPattern;
    s.foamStringy = p.foamStringy;
    s.foamSurfaceLock = p.foamSurfaceLock;
    s.foamLaceFade = p.foamLaceFade;
    s.foamLaceSharpen = p.foamLaceSharpen;
    s.foamFilamentTear = p.foamFilamentTear;
    s.emitSpeedWeight = p.emitSpeedWeight;
    s.emitChurnWeight = p.emitChurnWeight;
    s.emitConvergeWeight = p.emitConvergeWeight;
    s.emitWaveEdgeWeight = p.emitWaveEdgeWeight;
    s.foamSpawn = p.foamSpawn;
    // Any non-zero flag in the table is stored as exactly 1.
    s.splashOn = p.splashOn != 0 ? 1 : 0;
    s.bubbleOn = p.bubbleOn != 0 ? 1 : 0;
    s.mistSpawn = p.mistSpawn;
    // Mist has no switch of its own in the preset; it follows the spawn count. Preset 0 has
    // mistSpawn 1, so mist turns on; preset 6 has 0, so mist turns off.
    s.mistOn = p.mistSpawn > 0 ? 1 : 0;
    s.sprayAirTurb = p.sprayAirTurb;
    s.mistLife = p.mistLife;
    s.foamBand = p.foamBand;
    s.foamDepth = p.foamDepth;
    // The ocean foam field is turned on for every preset, like the switches above.
    s.oceanFoamField = 1;
    // The panel is refreshed only after every field is written, so it never shows a half-applied
    // look; the fluid objects are told last.
    refreshEditorControls(panel);
    notifyAllFluidObjects();
}
