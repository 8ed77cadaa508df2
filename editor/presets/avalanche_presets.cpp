// The avalanche preset values. A value a look leaves open keeps what the user set.
#include "editor/presets/avalanche_presets.h"

#include "editor/controls/panel_view.h"
#include "editor/presets/fluid_object_guard.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"

#include <cstdint>
#include <optional>

namespace {

using Value = std::optional<float>;

// One preset button's values. Each plain float or bool field is written on every apply, so a look
// that leaves one out writes 0 or false. Each std::optional field is written only when the look
// gives it, and otherwise the user's value stays.
struct AvalancheLook {
    // Button id matched by runAvalanchePreset. The ids must differ, since the search stops at the
    // first match.
    int controlId = 0;
    bool snow = false; // a snow look turns the avalanche solver on; a ground look leaves it as it is
    // Written as 1 or 0 when given. All six looks give it, but a look without it would keep the
    // user's choice.
    std::optional<bool> slabRelease{};
    // Only the four snow looks give a depth, so MUDFLOW and DRY EARTH / SCREE keep the user's snow
    // depth.
    Value snowDepth{};
    // Always written, including for the ground looks (MUDFLOW 1600, DRY EARTH 1400).
    float snowDensity = 0.0f;
    // Always written. STILL ON THE PEAK uses 900000 to outlast every slope, and the ground looks
    // go as low as 120.
    float weakLayerCohesion = 0.0f, weakLayerFriction = 0.0f;
    // Friction coefficient and turbulence term of the flow. Both are always written, for example
    // SLAB 0.26 and 4000 against WET SNOW 0.45 and 900.
    float voellmyMu = 0.0f, voellmyXi = 0.0f;
    // Only the ground looks give fractureThreshold, so every snow look writes 0 into it. STILL ON
    // THE PEAK also writes releaseFraction 0.
    float releaseFraction = 0.0f, fractureThreshold = 0.0f;
    // STILL ON THE PEAK gives neither decay nor reach, so both keep the user's values there.
    Value fractureDecay{};
    // Held as int32 and converted by setIfGiven to the settings field's type.
    std::optional<std::int32_t> fractureReach{};
    // Always written as 1 or 0. Only STILL ON THE PEAK turns it off.
    bool erosionDeposition = false;
    // The ground looks give the three erosion and deposition values but no slope limit, so
    // noErosionBelowSlope stays as the user set it.
    Value erosionRate{}, depositionRate{}, depositionSpeed{}, noErosionBelowSlope{};
    // Always written as 1 or 0. POWDER and DRY EARTH / SCREE turn the cloud on.
    bool powderCloud = false;
    // The other snow looks write powderLift 0 explicitly. The ground looks give no lift, so DRY
    // EARTH's cloud uses the user's lift with its own speed, impact and settling values.
    Value powderLift{}, powderFromSpeed{}, powderFromImpact{}, powderSettling{};
    // Display and step values. Only the snow looks set them, and STILL ON THE PEAK gives only
    // showSnowOnMountain.
    Value grainScatter{}, showSnowOnMountain{}, avalancheCfl{};
};

// Six looks searched in order by runAvalanchePreset: four snow looks with ids 2460 to 2463, then
// the ground looks 2304 and 2305.
const AvalancheLook kLooks[] = {
    // STILL ON THE PEAK: a weak layer stronger than any slope, so nothing releases.
    {.controlId = 2460,
     .snow = true,
     .slabRelease = false,
     .snowDepth = 3.0f,
     .snowDensity = 300.0f,
     .weakLayerCohesion = 900000.0f,
     .weakLayerFriction = 0.9f,
     .voellmyMu = 0.6f,
     .voellmyXi = 400.0f,
     .releaseFraction = 0.0f,
     .erosionDeposition = false,
     .powderCloud = false,
     .powderLift = 0.0f,
     .showSnowOnMountain = 0.6f},
    // SLAB: a cohesive slab letting go in one piece and running as a dense flow.
    {.controlId = 2461,
     .snow = true,
     .slabRelease = true,
     .snowDepth = 2.5f,
     .snowDensity = 250.0f,
     .weakLayerCohesion = 90000.0f,
     .weakLayerFriction = 0.55f,
     .voellmyMu = 0.26f,
     .voellmyXi = 4000.0f,
     .releaseFraction = 0.85f,
     .fractureDecay = 0.02f,
     .fractureReach = 24,
     .erosionDeposition = true,
     .erosionRate = 0.03f,
     .depositionRate = 0.5f,
     .depositionSpeed = 2.0f,
     .noErosionBelowSlope = 22.0f,
     .powderCloud = false,
     .powderLift = 0.0f,
     .grainScatter = 0.12f,
     .showSnowOnMountain = 0.35f,
     .avalancheCfl = 0.4f},
    // POWDER: light, dry and fast, with a powder cloud.
    {.controlId = 2462,
     .snow = true,
     .slabRelease = true,
     .snowDepth = 2.0f,
     .snowDensity = 150.0f,
     .weakLayerCohesion = 30000.0f,
     .weakLayerFriction = 0.4f,
     .voellmyMu = 0.18f,
     .voellmyXi = 9000.0f,
     .releaseFraction = 0.9f,
     .fractureDecay = 0.015f,
     .fractureReach = 32,
     .erosionDeposition = true,
     .erosionRate = 0.06f,
     .depositionRate = 0.3f,
     .depositionSpeed = 1.2f,
     .noErosionBelowSlope = 15.0f,
     .powderCloud = true,
     .powderLift = 400.0f,
     .powderFromSpeed = 0.05f,
     .powderFromImpact = 0.01f,
     .powderSettling = 0.2f,
     .grainScatter = 0.35f,
     .showSnowOnMountain = 0.25f,
     .avalancheCfl = 0.35f},
    // WET SNOW: heavy and slow, piling into a tongue.
    {.controlId = 2463,
     .snow = true,
     .slabRelease = true,
     .snowDepth = 3.5f,
     .snowDensity = 450.0f,
     .weakLayerCohesion = 260000.0f,
     .weakLayerFriction = 0.45f,
     .voellmyMu = 0.45f,
     .voellmyXi = 900.0f,
     .releaseFraction = 0.7f,
     .fractureDecay = 0.06f,
     .fractureReach = 12,
     .erosionDeposition = true,
     .erosionRate = 0.015f,
     .depositionRate = 1.4f,
     .depositionSpeed = 6.0f,
     .noErosionBelowSlope = 26.0f,
     .powderCloud = false,
     .powderLift = 0.0f,
     .grainScatter = 0.06f,
     .showSnowOnMountain = 0.45f,
     .avalancheCfl = 0.4f},
    // MUDFLOW
    {.controlId = 2304,
     .slabRelease = true,
     .snowDensity = 1600.0f,
     .weakLayerCohesion = 700.0f,
     .weakLayerFriction = 0.68f,
     .voellmyMu = 0.38f,
     .voellmyXi = 300.0f,
     .releaseFraction = 0.045f,
     .fractureThreshold = 0.3f,
     .fractureDecay = 0.045f,
     .fractureReach = 8,
     .erosionDeposition = true,
     .erosionRate = 0.07f,
     .depositionRate = 0.7f,
     .depositionSpeed = 4.0f,
     .powderCloud = false},
    // DRY EARTH / SCREE: with a dust cloud.
    {.controlId = 2305,
     .slabRelease = true,
     .snowDensity = 1400.0f,
     .weakLayerCohesion = 120.0f,
     .weakLayerFriction = 0.58f,
     .voellmyMu = 0.4f,
     .voellmyXi = 700.0f,
     .releaseFraction = 0.05f,
     .fractureThreshold = 0.2f,
     .fractureDecay = 0.03f,
     .fractureReach = 9,
     .erosionDeposition = true,
     .erosionRate = 0.045f,
     .depositionRate = 0.6f,
     .depositionSpeed = 3.5f,
     .powderCloud = true,
     .powderFromSpeed = 0.045f,
     .powderFromImpact = 0.018f,
     .powderSettling = 0.55f},
};

// Writes `field` only when `value` holds something and leaves it untouched on an empty optional.
// T(*value) converts to the field's own type, for example the int32 fracture reach into whatever
// type fractureReach has.
template <typename T, typename V> void setIfGiven(T& field, const std::optional<V>& value) {
    if (value) field = T(*value);
}

// Writes one look into the shared settings record. The order of writes does not matter, since each
// touches its own field. Only the final rebuild request depends on the material values above it.
void apply(const AvalancheLook& look) {
    SimSettings& s = simSettings();
    // Only switches the solver on, never off, so choosing a ground look after a snow look leaves
    // avalancheOn as it was.
    if (look.snow) s.avalancheOn = 1;
    // Dereferenced only after the check, so a look without slabRelease leaves the setting alone.
    if (look.slabRelease) s.slabRelease = *look.slabRelease ? 1 : 0;
    setIfGiven(s.snowDepth, look.snowDepth);
    // The plain fields from here to fractureThreshold are copied unconditionally, which is why
    // every look must spell out the ones it cares about.
    s.snowDensity = look.snowDensity;
    s.weakLayerCohesion = look.weakLayerCohesion;
    s.weakLayerFriction = look.weakLayerFriction;
    s.voellmyMu = look.voellmyMu;
    s.voellmyXi = look.voellmyXi;
    s.releaseFraction = look.releaseFraction;
    s.fractureThreshold = look.fractureThreshold;
    setIfGiven(s.fractureDecay, look.fractureDecay);
    setIfGiven(s.fractureReach, look.fractureReach);
    // Converted to 1 or 0 because the settings record keeps these switches as numbers.
    s.erosionDeposition = look.erosionDeposition ? 1 : 0;
    setIfGiven(s.erosionRate, look.erosionRate);
    setIfGiven(s.depositionRate, look.depositionRate);
    setIfGiven(s.depositionSpeed, look.depositionSpeed);
    setIfGiven(s.noErosionBelowSlope, look.noErosionBelowSlope);
    // Always written, so a look without powderCloud turns the cloud off.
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

// Handles a panel button click. Returns true for any avalanche id, including when the fluid-object
// guard stops it. It returns false only when no look carries `controlId`, so the caller can try
// its other preset handlers.
bool runAvalanchePreset(HWND panel, int controlId) {
    for (const AvalancheLook& look : kLooks) {
        // Linear scan over six entries; the first look with this id is used.
        if (look.controlId != controlId) continue;
        // When the guard returns true the click counts as handled but nothing is written, and
        // neither refresh nor notify runs.
        if (requireFluidObject(panel)) return true;
        apply(look);
        // Runs after apply so the panel is refreshed from the settings just written.
        refreshEditorControls(panel);
        // Tells every fluid object of the change once all values are written, rather than after
        // each one.
        notifyAllFluidObjects();
        return true;
    }
    // Reached only when no look matched, for example id 2099, which belongs to the built-in table
    // instead.
    return false;
}
