// The scene shots' values. Each shot writes the settings that make it that shot; every other setting
// keeps what the user had.
#include "editor/presets/scene_shots.h"

#include "editor/controls/panel_view.h"
#include "editor/presets/fluid_object_guard.h"
#include "object/scene/change_notification.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// This is the same label the status read-outs fill with the run line. That line prints
// s.statusText whenever it is non-empty, which is why the shot stores its message in the record as
// well as on the label.
constexpr int kStatusLabel = 2066;

// Sets domain size, resolution, fill height, particles per voxel and the particle ceiling, always
// together. breakingWave passes 900 x 500 x 400 at 192, fill 0.3, 8 per voxel and 6,000,000
// particles.
void domain(SimSettings& s, float x, float y, float z, std::int32_t resolution, float fillHeight,
            std::int32_t perVoxel, std::int32_t maxParticles) {
    s.domX = x;
    s.domY = y;
    s.domZ = z;
    s.resolution = resolution;
    s.fillHeight = fillHeight;
    s.particlesPerVoxel = perVoxel;
    s.maxParticles = maxParticles;
}

// The arguments go mode, amplitude, spacing, frequency. Wave direction and the other sea settings
// are left to each shot.
void waves(SimSettings& s, std::int32_t mode, float amplitude, float spacing, float frequency) {
    s.waveMode = mode;
    s.waveAmp = amplitude;
    s.waveSpacing = spacing;
    s.waveFreq = frequency;
}

// Also turns whitewater on, so a shot that calls this needs no separate wwEnable write. The
// threshold and foam settings stay as the user had them unless the shot writes them.
void whitewater(SimSettings& s, std::int32_t pool, std::int32_t drawn) {
    s.wwEnable = 1;
    s.wwMax = pool;
    s.whitewaterDrawn = drawn;
}

void breakingWave(SimSettings& s) {
    domain(s, 900.0f, 500.0f, 400.0f, 192, 0.3f, 8, 6000000);
    s.flipRatio = 0.95f;
    s.cfl = 0.65f;
    s.substeps = 2;
    s.maxSubsteps = 6;
    s.pressureIters = 90;
    waves(s, 5, 55.0f, 620.0f, 0.42f);
    s.seaDetail = 3;
    s.surfaceMesh = 1;
    s.meshMode = 1;
    s.meshDetail = 1.6f;
    s.meshIsoLevel = 1.02f;
    s.meshSplatRadius = 2.6f;
    s.meshSmooth = 8.0f;
    s.meshWeld = 1;
    s.meshAniso = 0.85f;
    s.meshColorMode = 2;
    whitewater(s, 12000000, 3000000);
    s.wwThresh = 45.0f;
    s.oceanFoamField = 1;
    s.quickFrames = 120;
}

void lavaFlow(SimSettings& s) {
    domain(s, 400.0f, 400.0f, 260.0f, 176, 0.22f, 8, 4000000);
    s.flipRatio = 0.55f;
    s.viscosity = 2600.0f;
    s.viscIters = 3;
    s.cohesion = 0.75f;
    s.temperatureOn = 1;
    s.ambientTemperature = 20.0f;
    s.moltenTemperature = 1150.0f;
    s.meltPoint = 880.0f;
    s.meltRange = 140.0f;
    s.surfaceCooling = 0.085f;
    s.coreCooling = 0.006f;
    s.heatConduction = 2.0f;
    s.coldRigidity = 0.9f;
    s.colorByTemperature = 1;
    s.colorBySpeed = 0;
    s.meshColorMode = 1;
    s.surfaceMesh = 1;
    s.meshMode = 1;
    // Whitewater is switched off explicitly here; a shot that does not write wwEnable leaves the
    // user's choice in place.
    s.wwEnable = 0;
    s.quickFrames = 140;
}

// No domain call here, so the domain, resolution and particle counts stay the user's. The mesh is
// switched off and the dot cloud on, and a terrain rebuild is requested.
void avalanche(SimSettings& s) {
    s.avalancheOn = 1;
    s.terrainResolution = 384;
    s.snowDepth = 3.2f;
    s.snowDensity = 300.0f;
    s.slabRelease = 1;
    s.voellmyMu = 0.3f;
    s.voellmyXi = 900.0f;
    s.erosionDeposition = 1;
    s.powderCloud = 1;
    s.powderLift = 90.0f;
    s.surfaceMesh = 0;
    s.dotCloud = 1;
    s.avalancheDrawn = 2000000;
    s.terrainRebuildRequest = 1;
    s.quickFrames = 200;
}

void stormSea(SimSettings& s) {
    domain(s, 1400.0f, 1000.0f, 500.0f, 200, 0.42f, 8, 9000000);
    s.worldScale = 6.0f;
    s.flipRatio = 0.97f;
    waves(s, 5, 42.0f, 380.0f, 0.62f);
    s.waveDirection = 18.0f;
    s.seaDetail = 5;
    s.windX = 240.0f;
    s.windY = 60.0f;
    s.surfaceMesh = 1;
    whitewater(s, 20000000, 4000000);
    s.wwThresh = 38.0f;
    s.foamOn = 1;
    s.splashOn = 1;
    s.mistOn = 1;
    s.quickFrames = 150;
}

// Writes wwEnable and wwMax directly rather than through whitewater(), so the drawn count stays
// the user's.
void whirlpool(SimSettings& s) {
    domain(s, 300.0f, 300.0f, 420.0f, 176, 0.62f, 8, 7000000);
    s.apic = 1;
    s.vortex = 520.0f;
    s.openNegZ = 1;
    s.deepBubbles = 1;
    s.surfaceMesh = 1;
    s.wwEnable = 1;
    s.wwMax = 6000000;
    s.quickFrames = 200;
}

void depthCharge(SimSettings& s) {
    domain(s, 600.0f, 600.0f, 520.0f, 192, 0.45f, 8, 8000000);
    s.substeps = 4;
    s.maxSubsteps = 14;
    s.expRadius = 90.0f;
    s.expPower = 2600.0f;
    // Only the amplitude is zeroed; mode, spacing and frequency keep the user's values.
    s.waveAmp = 0.0f;
    s.surfaceMesh = 1;
    whitewater(s, 24000000, 5000000);
    s.deepBubbles = 1;
    s.quickFrames = 90;
}

void rapids(SimSettings& s) {
    domain(s, 900.0f, 400.0f, 180.0f, 208, 0.12f, 8, 6000000);
    s.windX = 520.0f;
    s.turbulence = 26.0f;
    waves(s, 3, 16.0f, 120.0f, 1.3f);
    s.crestSharpness = 0.85f;
    s.surfaceMesh = 1;
    whitewater(s, 26000000, 6000000);
    s.wwThresh = 22.0f;
    s.foamLife = 6.0f;
    s.quickFrames = 140;
}

void mercury(SimSettings& s) {
    domain(s, 120.0f, 120.0f, 90.0f, 224, 0.3f, 10, 8000000);
    s.flipRatio = 0.42f;
    s.viscosity = 14.0f;
    s.cohesion = 0.95f;
    s.apic = 1;
    s.surfaceMesh = 1;
    s.meshMode = 1;
    s.meshDetail = 2.4f;
    s.meshSmooth = 12.0f;
    s.meshFeature = 0.35f;
    s.meshColorMode = 0;
    s.wwEnable = 0;
    s.quickFrames = 120;
}

// Pairs a scene-shot button id with the function that writes its settings. runSceneShot searches
// kShots in order and runs the first match.
struct SceneShot {
    int controlId;
    void (*apply)(SimSettings&);
};

constexpr SceneShot kShots[] = {
    {2306, breakingWave}, {2307, lavaFlow},    {2308, avalanche}, {2537, stormSea},
    {2538, whirlpool},    {2539, depthCharge}, {2540, rapids},    {2541, mercury},
};

} // namespace

bool runSceneShot(HWND panel, int controlId) {
    for (const SceneShot& shot : kShots) {
        if (shot.controlId != controlId) continue;
        // When the guard reports no fluid object it returns true here. The shot then counts as
        // handled, with no setting written.
        if (requireFluidObject(panel)) return true;
        SimSettings& s = simSettings();
        // What every shot shares: the pool grows with the particles, earth gravity, no raw particle dots.
        s.poolGrow = 1;
        s.gravity = -981.0f;
        s.showFluidPoints = 0;
        shot.apply(s);
        // Requested after the shot's writes, so the reset starts from the new domain and particle
        // counts.
        s.resetRequest = 1;
        refreshEditorControls(panel);
        // Kept in the record as well: the panel's tick rewrites the status line from it until the next
        // simulated frame says something new.
        const std::string status = kfx::os::formatText(
            "SHOT applied: domain %.0fx%.0fx%.0f, res %d, mesh %s - press FILL & RESET if it does not refill",
            double(s.domX), double(s.domY), double(s.domZ), s.resolution, s.surfaceMesh ? "ON" : "off");
        kfx::os::copyCut(s.statusText, std::string_view(status));
        // The status text is formatted from the settings after the shot, so the domain and mesh
        // state it shows are the ones just set. The label is written directly only when there is a
        // panel.
        if (panel) SetDlgItemTextW(panel, kStatusLabel, kfx::os::utf8ToWide(status).c_str());
        notifyAllFluidObjects();
        return true;
    }
    return false;
}
