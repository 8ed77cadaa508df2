// stepFrame: one animation frame of the solver. The schedule picks the CFL substeps, each substep runs the
// grid pipeline in its fixed order, then the once-per-frame passes run, and the step reports its timings
// and any CUDA error. Passes of parts not in the build yet are marked "Seam:" where they run.
#include "solver/solver.h"

#include "object/settings/step_params.h"
#include "particles/compaction.h"
#include "solver/boundaries.h"
#include "solver/deformation_stats.h"
#include "solver/device_memory.h"
#include "solver/exchange_vent.h"
#include "solver/forces.h"
#include "solver/frame_step.h"
#include "solver/g2p.h"
#include "solver/heat.h"
#include "solver/narrow_band.h"
#include "solver/pressure.h"
#include "solver/transfer.h"
#include "solver/viscosity.h"
#include "whitewater/whitewater_passes.h"

namespace FluidCuda {
namespace {

// Substep i: splat, forces, boundaries, pressure projection, then the particle passes.
void runSubstep(SolverState& s, const StepParams& p, const StepSchedule& schedule, int i) {
    const GridP& g = s.config.grid;
    MacGrid& m = s.grid;
    ParticlePool& pool = s.pool;
    clearSplat(m, g);
    // Seam: the wet-sand source (kWetSource) runs here when wetSource exists and the wet-sand grip is set.
    splatParticles(pool, m, g, pool.apicValid ? pool.apic : nullptr);
    normalizeFaces(m, g);
    const std::uint32_t bandSeed = schedule.seed * 9781u + static_cast<std::uint32_t>(i) * 6151u;
    if (p.singleSubstep)
        countToFloat(m.cellCount, m.density, cellCountOf(g));
    else if (p.narrowBand)
        runNarrowBand(s, p, bandSeed);
    else
        releaseNarrowBand(s, p, bandSeed);
    applySubstepForces(m, g, s.forceMap, p, p.simTime + static_cast<float>(i) * schedule.subDt,
                       schedule.subDt);
    enforceBoundaries(m, g, p.openSides);
    if (p.temperatureEnabled) scatterTemperature(s);
    projectSubstep(s, p, schedule.subDt);
    applyViscosity(m, g, p, schedule.subDt);
    runGridToParticle(p, schedule.subDt);
    whitewater::applyTagBuoyancy(s, p, schedule.subDt);
    if (p.fireEnabled && p.temperatureEnabled) burnParticleFuel(s, p, schedule.subDt);
    if (p.narrowBand) {
        cudaMemcpy(m.bandFaceU, m.faceU, bytesOf<float>(uFaceCountOf(g)), cudaMemcpyDeviceToDevice);
        cudaMemcpy(m.bandFaceV, m.faceV, bytesOf<float>(vFaceCountOf(g)), cudaMemcpyDeviceToDevice);
        cudaMemcpy(m.bandFaceW, m.faceW, bytesOf<float>(wFaceCountOf(g)), cudaMemcpyDeviceToDevice);
    }
    if (p.openSides != 0) removeParticlesGone(s);
}

// The once-per-frame passes after the substeps, timed in three spans. The step seed of the schedule goes
// to the seeded passes as they join.
void runFramePasses(SolverState& s, const StepParams& p, std::uint32_t seed) {
    // Seam: clusters run here.
    recordTiming(s, 3);
    countBandInventory(s, p.narrowBand != 0);
    // Seam: grain crushing (seed + 4099), heat exchange and material separation run here.
    recordTiming(s, 4);
    const bool fire = p.fireEnabled && p.temperatureEnabled;
    WhitewaterPool& ww = s.whitewater;
    ww.ranLastStep = (p.wwEnable || fire) && ww.position && ww.capacity > 0;
    // The block runs the surface foam field and the ocean foam map between emission and the update, and
    // the binding of the pool's foam after it.
    if (ww.ranLastStep) whitewater::runWhitewaterBlock(s, p, seed);
    recordTiming(s, 5);
    recordTiming(s, 6);
    whitewater::bindTaggedFoam(s, p);
    measureDeformationStats(s);
    recordTiming(s, 7);
    // Seam: with wetMap set the wet map is updated and summarised here; switched off it reports nothing.
    if (!p.wetMap) {
        s.wet.wetCells = 0;
        s.wet.mean = s.wet.max = 0.0f;
    }
    if (fire) whitewater::runFireEmission(s, p, seed + 999u);
    // Seam: the sand pool runs here.
    whitewater::classifyParticleTags(s, p);
    runVentProbe(s);
    recordTiming(s, 1);
}

} // namespace
} // namespace FluidCuda

bool stepFrame(StepParams* params) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    ++s.stats.stepCalls;
    if (params) s.stats.temperatureOn = params->temperatureEnabled != 0;
    // A frame that advances no time has nothing to do, and 1 / subDt would not be finite.
    if (s.deviceLost || !s.setUp || s.pool.live <= 0 || !params || !(params->dt > 0.0f) ||
        !(params->dt <= 1e30f))
        return false;
    const StepParams& p = *params;
    const StepSchedule schedule = scheduleStep(s, p);
    for (int i = 0; i < schedule.substepsToRun; ++i) {
        if (p.substepCallback && schedule.substepsToRun > 1)
            p.substepCallback(p.substepUser, i, schedule.substepsToRun,
                              static_cast<float>(i) / static_cast<float>(schedule.substepsToRun));
        runSubstep(s, p, schedule, i);
        if (s.pool.live < 1) break;
        // Seam: push-apart (kPushApartN) runs here unless noSeparation, when sepStrength or cohesion exceeds
        // 0.001 or granular is set.
    }
    runFramePasses(s, p, schedule.seed);
    measureStepTimings(s);
    return reportStepErrors(s);
}
