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
#include "solver/pressure.h"
#include "solver/transfer.h"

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
    if (p.singleSubstep) countToFloat(m.cellCount, m.density, cellCountOf(g));
    // Seam: otherwise, with narrowBand set, the narrow band (kNbSeed, kNbProp, kNbHoldVel, kNbClassify,
    // kCompactBand) runs here with seed * 9781 + i * 6151.
    applySubstepForces(m, g, s.forceMap, p, p.simTime + static_cast<float>(i) * schedule.subDt,
                       schedule.subDt);
    enforceBoundaries(m, g, p.openSides);
    // Seam: with temperatureEnabled the heat scatter (kTempScatter, kTempNorm) runs here.
    projectSubstep(s, p, schedule.subDt);
    // Seam: viscosity (kDiffuseF over the faces, then kWalls and kSolidBC) runs here when viscosity exceeds
    // 0.001 and viscIters is above 0.
    runGridToParticle(p, schedule.subDt);
    // Seam: buoyancy tags (kTagBuoy) and combustion (kCombustion) run here under their switches.
    if (p.narrowBand) {
        cudaMemcpy(m.bandFaceU, m.faceU, bytesOf<float>(uFaceCountOf(g)), cudaMemcpyDeviceToDevice);
        cudaMemcpy(m.bandFaceV, m.faceV, bytesOf<float>(vFaceCountOf(g)), cudaMemcpyDeviceToDevice);
        cudaMemcpy(m.bandFaceW, m.faceW, bytesOf<float>(wFaceCountOf(g)), cudaMemcpyDeviceToDevice);
    }
    if (p.openSides != 0) removeParticlesGone(s);
}

// The once-per-frame passes after the substeps, timed in three spans. The step seed of the schedule goes
// to the seeded passes as they join.
void runFramePasses(SolverState& s, const StepParams& p) {
    // Seam: clusters run here.
    recordTiming(s, 3);
    // Seam: with the narrow band on, kNbInventory counts its ballast here; without it the inventory is 0.
    s.stats.narrowBandInventory = 0;
    // Seam: grain crushing (seed + 4099), heat exchange and material separation run here.
    recordTiming(s, 4);
    // Seam: the whitewater block (slots, emission with the seed and spraySpeedUsed, foam seeding with
    // seed ^ 0xa5a5a5a5, foam field and map, update, foam binding) runs here when wwEnable is set, or
    // fireEnabled and temperatureEnabled, and a pool with capacity exists; running, it sets the
    // whitewater-active mark. Until then no whitewater pass ran, so the census has no scan to read.
    s.whitewater.ranLastStep = false;
    recordTiming(s, 5);
    recordTiming(s, 6);
    // Seam: the binding of foam-tagged pool particles runs here.
    measureDeformationStats(s);
    recordTiming(s, 7);
    // Seam: with wetMap set the wet map is updated and summarised here; switched off it reports nothing.
    if (!p.wetMap) {
        s.wet.wetCells = 0;
        s.wet.mean = s.wet.max = 0.0f;
    }
    // Seam: fire emission (seed + 999), the sand pool and classification run here.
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
    runFramePasses(s, p);
    measureStepTimings(s);
    return reportStepErrors(s);
}
