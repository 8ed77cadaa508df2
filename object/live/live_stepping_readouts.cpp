// After the steps of a live evaluation: the tunables the solver takes every frame, and the statistics and
// status read-outs of the settings (particles, crushing, timings, deformation, foam bins, vent probe, frame
// time).
#include "object/live/live_stepping.h"

#include "object/live/force_map_sampling.h"
#include "object/output/ram_frame_cache.h"
#include "object/settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <cstdio>

namespace {

// Hands the solver its Drucker-Prager and friction-hardening settings first, then copies the
// crush, wet-map, timing, deformation and foam-bin figures into the settings as read-outs.
void readStatistics(SimSettings& s) {
    setDruckerPrager(s.internalFriction, s.youngsModulus, s.poissonRatio, s.druckerPragerFlow);
    setFrictionHardening(s.hardeningH1, s.hardeningH2, s.softeningH3);
    getGrainCrushStats(s.crushFragments, s.crushLost);
    s.wetCells = getWetCellCount();
    s.wetMapAverage = getWetMean();
    s.wetMax = getWetMax();
    getStepTimings(s.timeSubstepLoopMs, s.timeWhitewaterMs, s.timePostMs);
    getDeformationStats(s.deformationCarried, s.deformationBad, s.deformationDetMean, s.deformationDetMin,
                        s.deformationDetMax);
    s.foamBinned = getFoamBinnedCount();
    s.foamBinsOver = getFoamOverfullBins();
}

void writeVentText(SimSettings& s) {
    int corrected = 0;
    float worst = 0.0f, up = 0.0f;
    VentProbe probe{};
    // Starts empty, so a frame with no probe line and no warning clears the previous vent text.
    char text[320] = "";
    // The probe line is written only when the probe reads back, its up value exceeds 0.5 and the
    // cell's first coordinate is not negative.
    if (readVentProbe(corrected, worst, probe, up) && up > 0.5f && probe.cell[0] >= 0.0f)
        std::snprintf(
            text, sizeof text, "vent: up=%.1f cell(%d,%d,%d)%s rho=%.1f/%.1f p=%.2f/%.2f vol:%d max=%.2f", up,
            static_cast<int>(probe.cell[0]), static_cast<int>(probe.cell[1]), static_cast<int>(probe.cell[2]),
            probe.wallSquashed > 0.5f ? " WALL" : "", probe.density[0], probe.density[1], probe.pressure[0],
            probe.pressure[1], corrected, worst);
    // The substep warning replaces any probe line. With max substeps at 2 or below and particles
    // present, it is all the vent text shows.
    if (s.maxSubsteps <= 2 && getParticleCount() > 0)
        std::snprintf(
            text, sizeof text,
            "*** Max substeps %d - the adapter is PINNED. Surface ripples, terracing and foam at the "
            "WALLS instead of the crests all come from this one setting. Set 6-8. ***",
            s.maxSubsteps);
    kfx::os::copyCut(s.ventText, std::string_view(text));
}

} // namespace

// Runs after the steps, even on a held frame, so the read-outs stay current while stepping is
// stopped.
void refreshLiveReadouts(KestrineFluidObject& object, SimSettings& s, TimeValue t, bool held) {
    logFrameCacheCoverage(s);
    setMaterialSeparation(s.substanceSeparation);
    setHeatExchange(s.temperatureOn != 0, s.heatExchange);
    s.simulatedParticles = getParticleCount();
    setShowWetMap(s.showWetMap != 0);
    setHideSlowerThan(s.hideSlowerThan);
    handOverForceMap(object, s, t);
    readStatistics(s);
    // A held frame keeps the hold text that checkHolds just wrote. Any other frame clears the
    // status each evaluation.
    if (!held) s.statusText[0] = u'\0';
    writeVentText(s);
    s.frameMs = getStepMs();
    s.substepsLastFrame = getSubstepCount();
}
