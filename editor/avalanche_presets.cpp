// The avalanche preset values. A value a look leaves open keeps what the user set.
#include "editor/avalanche_presets.h"

#include "editor/control_bindings.h"
#include "editor/setting_rules.h"
#include "object/scene/change_notification.h"
#include "object/settings/settings_record.h"

#include <cstdint>
#include <optional>

namespace {

using Value = std::optional<float>;

// One row of the preset table, applied by its control id. Fields typed as optional are "open": an
// open value leaves the user's setting alone. Plain float and bool fields are always written, so
// every look sets snow density, weak layer, Voellmy terms, release, fracture threshold and the
// erosion and powder switches.
struct AvalancheLook {
    int controlId;
    bool snow; // a snow look turns the avalanche solver on; a ground look leaves it as it is
    // Every row gives this explicitly, so each look sets slab release either way.
    std::optional<bool> slabRelease;
    Value snowDepth;
    float snowDensity;
    float weakLayerCohesion, weakLayerFriction;
    float voellmyMu, voellmyXi;
    float releaseFraction, fractureThreshold;
    Value fractureDecay;
    std::optional<std::int32_t> fractureReach;
    bool erosionDeposition;
    Value erosionRate, depositionRate, depositionSpeed, noErosionBelowSlope;
    bool powderCloud;
    Value powderLift, powderFromSpeed, powderFromImpact, powderSettling;
    Value grainScatter, showSnowOnMountain, avalancheCfl;
};

// Short alias so that table rows can write open where a value is left to the user.
constexpr std::nullopt_t open = std::nullopt;

// Each row's values follow the struct's field order; a value in the wrong position silently lands
// in another setting. The two ground looks (2304, 2305) leave snow depth open and do not touch the
// avalanche switch.
const AvalancheLook kLooks[] = {
    // STILL ON THE PEAK: a weak layer stronger than any slope, so nothing releases.
    {2460, true, false, 3.0f, 300.0f, 900000.0f, 0.9f, 0.6f, 400.0f, 0.0f, 0.0f, open, open, false, open,
     open, open, open, false, 0.0f, open, open, open, open, 0.6f, open},
    // SLAB
    {2461, true, true, 2.5f, 250.0f, 90000.0f, 0.55f, 0.26f, 4000.0f, 0.85f, 0.0f, 0.02f, 24, true, 0.03f,
     0.5f, 2.0f, 22.0f, false, 0.0f, open, open, open, 0.12f, 0.35f, 0.4f},
    // POWDER
    {2462, true, true, 2.0f, 150.0f, 30000.0f, 0.4f, 0.18f, 9000.0f, 0.9f, 0.0f, 0.015f, 32, true, 0.06f,
     0.3f, 1.2f, 15.0f, true, 400.0f, 0.05f, 0.01f, 0.2f, 0.35f, 0.25f, 0.35f},
    // WET SNOW
    {2463, true, true, 3.5f, 450.0f, 260000.0f, 0.45f, 0.45f, 900.0f, 0.7f, 0.0f, 0.06f, 12, true, 0.015f,
     1.4f, 6.0f, 26.0f, false, 0.0f, open, open, open, 0.06f, 0.45f, 0.4f},
    // MUDFLOW
    {2304, false, true, open, 1600.0f, 700.0f, 0.68f, 0.38f, 300.0f, 0.045f, 0.3f, 0.045f, 8, true, 0.07f,
     0.7f, 4.0f, open, false, open, open, open, open, open, open, open},
    // DRY EARTH / SCREE
    {2305, false, true, open, 1400.0f, 120.0f, 0.58f, 0.4f, 700.0f, 0.05f, 0.2f, 0.03f, 9, true, 0.045f,
     0.6f, 3.5f, open, true, open, 0.045f, 0.018f, 0.55f, open, open, open},
};

// Writes only a present value, converting it to the field's type, e.g. the int32 reach 24 is cast
// with T(24).
template <typename T, typename V> void setIfGiven(T& field, const std::optional<V>& value) {
    if (value) field = T(*value);
}

// The snow flag can only turn the avalanche solver on; a ground look never turns it off.
void apply(const AvalancheLook& look) {
    SimSettings& s = simSettings();
    if (look.snow) s.avalancheOn = 1;
    if (look.slabRelease) s.slabRelease = *look.slabRelease ? 1 : 0;
    setIfGiven(s.snowDepth, look.snowDepth);
    s.snowDensity = look.snowDensity;
    s.weakLayerCohesion = look.weakLayerCohesion;
    s.weakLayerFriction = look.weakLayerFriction;
    s.voellmyMu = look.voellmyMu;
    s.voellmyXi = look.voellmyXi;
    s.releaseFraction = look.releaseFraction;
    s.fractureThreshold = look.fractureThreshold;
    setIfGiven(s.fractureDecay, look.fractureDecay);
    setIfGiven(s.fractureReach, look.fractureReach);
    s.erosionDeposition = look.erosionDeposition ? 1 : 0;
    setIfGiven(s.erosionRate, look.erosionRate);
    setIfGiven(s.depositionRate, look.depositionRate);
    setIfGiven(s.depositionSpeed, look.depositionSpeed);
    setIfGiven(s.noErosionBelowSlope, look.noErosionBelowSlope);
    s.powderCloud = look.powderCloud ? 1 : 0;
    setIfGiven(s.powderLift, look.powderLift);
    setIfGiven(s.powderFromSpeed, look.powderFromSpeed);
    setIfGiven(s.powderFromImpact, look.powderFromImpact);
    setIfGiven(s.powderSettling, look.powderSettling);
    setIfGiven(s.grainScatter, look.grainScatter);
    setIfGiven(s.showSnowOnMountain, look.showSnowOnMountain);
    setIfGiven(s.avalancheCfl, look.avalancheCfl);
    // The pack is laid again from the new material at the next evaluation.
    s.terrainRebuildRequest = 1;
}

} // namespace

// Linear search by control id; false only when no row matches. When requireFluidObject returns
// true, the click still counts as handled but nothing is applied. Controls are refreshed before
// the fluid objects are told, so the panel shows the new values.
bool runAvalanchePreset(HWND panel, int controlId) {
    for (const AvalancheLook& look : kLooks) {
        if (look.controlId != controlId) continue;
        if (requireFluidObject(panel)) return true;
        apply(look);
        refreshEditorControls(panel);
        notifyAllFluidObjects();
        return true;
    }
    return false;
}
