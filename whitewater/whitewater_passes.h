// The whitewater subsystem's passes as the frame step runs them, and the kernel launchers they share.
// Every pass covers the active window of the pool only.
#pragma once

#include "solver/core/solver_state.h"

#include <cstdint>

struct StepParams;

namespace FluidCuda::whitewater {

// The frame step's whitewater block: window upkeep and the free-slot scan, then (with wwEnable) emission
// and foam seeding, then the update of every live particle. Measures the spray speed for the next step.
void runWhitewaterBlock(SolverState& s, const StepParams& p, std::uint32_t seed);
// The surface foam field (allocated, kept or freed as surfaceFoam asks, then grown, seeded and advected)
// and, with oceanFoamField, the top-view foam map; between emission and the update.
void runSurfaceFoam(SolverState& s, const StepParams& p);
// Zeroes the surface foam field and the foam maps: the foam a run has gathered goes with it.
void clearSurfaceFoam(SolverState& s);
// Binding of the pool's foam particles (after the update), with foamBind.
void bindPoolFoam(SolverState& s, const StepParams& p);
// Binding of the liquid particles tagged foam or fringe (after the block), with surfaceFoamCohesion and
// whitewaterClasses; records the binning statistics (0 when it does not run).
void bindTaggedFoam(SolverState& s, const StepParams& p);
// Embers out of hot liquid, after the update; scans the window itself when the block did not.
void runFireEmission(SolverState& s, const StepParams& p, std::uint32_t seed);
// The liquid particles' whitewater tags and their census (once per frame).
void classifyParticleTags(SolverState& s, const StepParams& p);
// Freshly tagged bubbles rise (every substep, after the grid-to-particle transfer).
void applyTagBuoyancy(SolverState& s, const StepParams& p, float subDt);

// Window upkeep (growth when more than three quarters live, shrink toward 1.5 x the live extent), each
// decision on a scan made now, and the scan that the births of this step claim from.
void keepWindowAndScan(SolverState& s);
// Zeroes the scan record and scans slots [0, window) into the free list.
void scanFreeSlots(WhitewaterPool& ww);
// The scan record as the last scan left it; zeros when it cannot be read.
WhitewaterScan readScanRecord(const WhitewaterPool& ww);
// The per-run arrays for at least `runs` runs (see slot_runs.cuh); false, with none kept, when they cannot
// be had.
bool runsReady(WhitewaterRuns& r, long long runs);
void freeRuns(WhitewaterRuns& r);
// starts[0..runs] = the exclusive scan of counts[0..runs), starts[runs] the total.
void scanRuns(const WhitewaterRuns& r, const std::int32_t* counts, std::int32_t* starts, long long runs);
// Empties the pool (kWWClear over every slot), zeroes its counter and puts the window back to its start.
void clearWhitewaterPool(SolverState& s);

} // namespace FluidCuda::whitewater
