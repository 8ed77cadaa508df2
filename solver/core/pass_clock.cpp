// The pass clock of the frame step: host-side wall time between marks. A GPU runs launches
// asynchronously, so each mark waits for the device first; that wait is why the clock stays off unless
// someone asks for a profile.
#include "solver/core/pass_clock.h"

#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <chrono>

namespace FluidCuda {
namespace {

double nowMs() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

} // namespace

void startPassClock(PassClock& clock) {
    if (!clock.on) return;
    cudaDeviceSynchronize();
    clock.lastMs = nowMs();
    ++clock.totals.frames;
}

void markPass(PassClock& clock, ProfiledPass pass) {
    if (!clock.on) return;
    cudaDeviceSynchronize();
    const double now = nowMs();
    clock.totals.passMs[static_cast<int>(pass)] += now - clock.lastMs;
    clock.lastMs = now;
}

void countProfiledSubstep(PassClock& clock, int live) {
    if (!clock.on) return;
    ++clock.totals.substeps;
    clock.totals.particleSubsteps += live;
}

void countProfiledPressure(PassClock& clock, long long liquidCells, int iterations) {
    if (!clock.on) return;
    clock.totals.liquidCellSubsteps += liquidCells;
    clock.totals.sweptCells += liquidCells * iterations;
}

void countProfiledSmoothing(PassClock& clock, long long cells, int passes) {
    if (!clock.on) return;
    clock.totals.smoothedCells += cells * passes;
}

} // namespace FluidCuda

void setSolverProfiling(bool on) {
    FluidCuda::PassClock& clock = FluidCuda::g_solver.passClock;
    clock.on = on;
    clock.totals = SolverPassProfile{};
}

bool readSolverProfile(SolverPassProfile& out) {
    const FluidCuda::PassClock& clock = FluidCuda::g_solver.passClock;
    out = clock.totals;
    return clock.on;
}
