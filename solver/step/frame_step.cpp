// stepFrame: one animation frame of the solver. The schedule picks the CFL substeps, each substep runs the
// grid pipeline in its fixed order, then the once-per-frame passes run, and the step reports its timings
// and any CUDA error.
#include "solver/solver.h"

#include "solver/core/step_params.h"
#include "particles/clusters.h"
#include "particles/compaction.h"
#include "particles/grain_crush.h"
#include "particles/material_mixing.h"
#include "particles/push_apart.h"
#include "particles/sand_pool.h"
#include "particles/wet_map.h"
#include "solver/forces/boundaries.h"
#include "solver/g2p/deformation_stats.h"
#include "solver/core/device_memory.h"
#include "solver/exchange/exchange_vent.h"
#include "solver/forces/forces.h"
#include "solver/step/frame_step.h"
#include "solver/g2p/g2p.h"
#include "solver/band/heat.h"
#include "solver/band/narrow_band.h"
#include "solver/pressure/pressure.h"
#include "solver/pressure/surface_level.h"
#include "solver/transfer/transfer.h"
#include "solver/transfer/velocity_extrapolation.h"
#include "solver/forces/viscosity.h"
#include "whitewater/whitewater_passes.h"

namespace FluidCuda {
namespace {

// Substep i: splat, forces, boundaries, pressure projection, then the particle passes. With sandDrag the
// sand bed's splat of this frame pulls the faces after the forces, so the projection and the particles
// feel it (the next substep's splat would overwrite any later change).
void runSubstep(SolverState& s, const StepParams& p, const StepSchedule& schedule, int i, bool sandDrag) {
    const GridP& g = s.config.grid;
    MacGrid& m = s.grid;
    ParticlePool& pool = s.pool;
    PassClock& clock = s.passClock;
    countProfiledSubstep(clock, pool.live);
    clearSplat(m, g);
    countWetSource(s);
    SortedPool sorted = splatParticles(pool, m, g, &s.particleSort);
    normalizeFaces(m, g);
    markPass(clock, ProfiledPass::ParticleToGrid);
    const std::uint32_t bandSeed = schedule.seed * 9781u + static_cast<std::uint32_t>(i) * 6151u;
    if (p.singleSubstep)
        countToFloat(m.cellCount, m.density, cellCountOf(g));
    else if (p.narrowBand)
        runNarrowBand(s, p, bandSeed);
    else if (releaseNarrowBand(s, p, bandSeed))
        sorted = SortedPool{}; // the particles it released joined the pool after the sort
    measureSurfaceLevel(s, p.narrowBand != 0, sorted);
    markPass(clock, ProfiledPass::BandOrDensity);
    extrapolateFaceVelocities(m, g, kExtrapolationLayers, true, s.words.counter);
    const float kickDt = i == 0 ? schedule.firstKickDt : schedule.subDt;
    rescaleWarmStart(s, kickDt);
    applySubstepForces(m, g, s.forceMap, p, p.simTime + static_cast<float>(i) * schedule.subDt,
                       schedule.subDt, kickDt);
    if (sandDrag) dragLiquidBySand(s, schedule.subDt);
    enforceBoundaries(m, g, p.openSides);
    if (p.temperatureEnabled) scatterTemperature(s);
    markPass(clock, ProfiledPass::ForcesAndBoundaries);
    projectSubstep(s, p, schedule.subDt, schedule.cellTime, schedule.coldPressure && i == 0);
    markPass(clock, ProfiledPass::Pressure);
    applyViscosity(m, g, p, schedule.subDt);
    extrapolateFaceVelocities(m, g, kExtrapolationLayers, false, s.words.counter);
    enforceBoundaries(m, g, p.openSides);
    markPass(clock, ProfiledPass::Viscosity);
    runGridToParticle(p, schedule.subDt, kickDt, schedule.cellTime,
                      static_cast<float>(i + 1) * schedule.subDt);
    markPass(clock, ProfiledPass::GridToParticle);
    whitewater::applyTagBuoyancy(s, p, schedule.subDt);
    if (p.fireEnabled && p.temperatureEnabled) burnParticleFuel(s, p, schedule.subDt);
    if (p.narrowBand) {
        cudaMemcpy(m.bandFaceU, m.faceU, bytesOf<float>(uFaceCountOf(g)), cudaMemcpyDeviceToDevice);
        cudaMemcpy(m.bandFaceV, m.faceV, bytesOf<float>(vFaceCountOf(g)), cudaMemcpyDeviceToDevice);
        cudaMemcpy(m.bandFaceW, m.faceW, bytesOf<float>(wFaceCountOf(g)), cudaMemcpyDeviceToDevice);
    }
    if (p.openSides != 0) removeParticlesGone(s);
    markPass(clock, ProfiledPass::ParticleSidePasses);
}

// The once-per-frame passes after the substeps, timed in three spans and, for a profile, each in its
// group. The step seed of the schedule goes to the seeded passes as they join.
void runFramePasses(SolverState& s, const StepParams& p, std::uint32_t seed) {
    PassClock& clock = s.passClock;
    if (clustersWanted(s)) runClusters(s, p.dt);
    recordTiming(s, 3);
    markPass(clock, ProfiledPass::MaterialPasses);
    countBandInventory(s, p.narrowBand != 0);
    markPass(clock, ProfiledPass::FrameStatistics);
    if (grainCrushWanted(s)) crushGrains(s, p.dt, seed + 4099u);
    mixMaterials(s, p);
    recordTiming(s, 4);
    markPass(clock, ProfiledPass::MaterialPasses);
    const bool fire = p.fireEnabled && p.temperatureEnabled;
    WhitewaterPool& ww = s.whitewater;
    ww.ranLastStep = (p.wwEnable || fire) && ww.position && ww.capacity > 0;
    // The block runs the surface foam field and the ocean foam map between emission and the update, and
    // the binding of the pool's foam after it.
    if (ww.ranLastStep) whitewater::runWhitewaterBlock(s, p, seed);
    recordTiming(s, 5);
    recordTiming(s, 6);
    whitewater::bindTaggedFoam(s, p);
    markPass(clock, ProfiledPass::Whitewater);
    measureDeformationStats(s);
    recordTiming(s, 7);
    markPass(clock, ProfiledPass::FrameStatistics);
    updateWetMap(s, p);
    markPass(clock, ProfiledPass::MaterialPasses);
    if (fire) whitewater::runFireEmission(s, p, seed + 999u);
    markPass(clock, ProfiledPass::Whitewater);
    // The bed's drag on the liquid ran inside the substeps, from the splat taken at the frame's start.
    if (p.sandBed) stepSandGrains(s, p);
    markPass(clock, ProfiledPass::MaterialPasses);
    whitewater::classifyParticleTags(s, p);
    markPass(clock, ProfiledPass::ParticleClasses);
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
    startPassClock(s.passClock);
    const StepSchedule schedule = scheduleStep(s, p);
    const bool sandDrag = sandDragWanted(s, p) && splatSand(s);
    markPass(s.passClock, ProfiledPass::StepSchedule);
    for (int i = 0; i < schedule.substepsToRun; ++i) {
        if (p.substepCallback && schedule.substepsToRun > 1)
            p.substepCallback(p.substepUser, i, schedule.substepsToRun,
                              static_cast<float>(i) / static_cast<float>(schedule.substepsToRun));
        runSubstep(s, p, schedule, i, sandDrag);
        if (s.pool.live < 1) break;
        if (pushApartWanted(p)) pushParticlesApart(s, p, schedule.subDt / schedule.cellTime);
        markPass(s.passClock, ProfiledPass::ParticleSidePasses);
    }
    runFramePasses(s, p, schedule.seed);
    measureStepTimings(s);
    markPass(s.passClock, ProfiledPass::FrameStatistics);
    return reportStepErrors(s);
}
