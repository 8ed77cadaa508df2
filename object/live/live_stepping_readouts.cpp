// After the steps of a live evaluation: the tunables the solver takes every frame, and the statistics and
// status read-outs of the settings (particles, crushing, timings, deformation, vent probe, frame time).
#include "object/live/live_stepping.h"

#include "object/output/ram_frame_cache.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <cstdio>

namespace {

// Without a force map the solver's is switched off and the sampled range forgotten.
void handOverForceMap(KestrineFluidObject& object, SimSettings& s, TimeValue t) {
    const bool mapped = s.forceMapOn && object.GetParamBlock(0) &&
                        object.GetParamBlock(0)->GetTexmap(kFluidParamForceMap, t) != nullptr;
    if (mapped) {
        // Seam: the texture map is rendered into a b x b bitmap and its normalised luma handed to the solver
        // (setForceMap) here, once the host's bitmap rendering is available; until then the solver keeps
        // the force map it was last given.
        return;
    }
    setForceMap(nullptr, 0, 0.0f, 0);
    s.forceMapMin = s.forceMapMax = 0.0f;
}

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
    // Seam: foamBinned and foamBinsOver come from the foam binding once it is built.
}

void writeVentText(SimSettings& s) {
    int corrected = 0;
    float worst = 0.0f, up = 0.0f;
    VentProbe probe{};
    char text[320] = "";
    if (readVentProbe(corrected, worst, probe, up) && up > 0.5f && probe.cell[0] >= 0.0f)
        std::snprintf(
            text, sizeof text, "vent: up=%.1f cell(%d,%d,%d)%s rho=%.1f/%.1f p=%.2f/%.2f vol:%d max=%.2f", up,
            static_cast<int>(probe.cell[0]), static_cast<int>(probe.cell[1]), static_cast<int>(probe.cell[2]),
            probe.wallSquashed > 0.5f ? " WALL" : "", probe.density[0], probe.density[1], probe.pressure[0],
            probe.pressure[1], corrected, worst);
    if (s.maxSubsteps <= 2 && getParticleCount() > 0)
        std::snprintf(
            text, sizeof text,
            "*** Max substeps %d - the adapter is PINNED. Surface ripples, terracing and foam at the "
            "WALLS instead of the crests all come from this one setting. Set 6-8. ***",
            s.maxSubsteps);
    kfx::os::copyCut(s.ventText, std::string_view(text));
}

} // namespace

void refreshLiveReadouts(KestrineFluidObject& object, SimSettings& s, TimeValue t, bool held) {
    logFrameCacheCoverage(s);
    setMaterialSeparation(s.substanceSeparation);
    setHeatExchange(s.temperatureOn != 0, s.heatExchange);
    s.simulatedParticles = getParticleCount();
    setShowWetMap(s.showWetMap != 0);
    setHideSlowerThan(s.hideSlowerThan);
    handOverForceMap(object, s, t);
    readStatistics(s);
    if (!held) s.statusText[0] = u'\0';
    writeVentText(s);
    s.frameMs = getStepMs();
    s.substepsLastFrame = getSubstepCount();
}
