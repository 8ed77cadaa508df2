// What the narrow band saves in a deep tank: the same tank stepped with the band off and on, reporting the
// live particles, the ballast held in their place and the frame time. Compare the two rows of one run.
#include "bench/resting_block.h"
#include "solver/core/step_params.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSide = 32, kDepth = 48, kFillLayers = 44, kSettleFrames = 4;
constexpr float kCellSize = 0.1f;

// A tank of kSide x kSide x kDepth cells filled to kFillLayers at 8 particles per cell, at rest.
bool fillTank() {
    SolverConfig config{};
    config.grid = GridP{kSide, kSide, kDepth, kCellSize, 0.0f, 0.0f, 0.0f};
    config.maxParticles = kSide * kSide * kFillLayers * 8 + 65536;
    if (!setupSolver(config)) return false;
    return uploadRestingBlock(kSide, kSide, kFillLayers, kCellSize);
}

StepParams tankParams(bool band) {
    StepParams p = benchStepParams(120);
    p.narrowBand = band ? 1 : 0;
    p.bandWidth = 3;
    return p;
}

void BM_DeepTankFrame(benchmark::State& state) {
    const bool band = state.range(0) != 0;
    if (!fillTank()) {
        state.SkipWithError(getSolverErrorText());
        return;
    }
    const int filled = getParticleCount();
    StepParams p = tankParams(band);
    for (int frame = 0; frame < kSettleFrames; ++frame)
        stepFrame(&p);
    for (auto _ : state)
        if (!stepFrame(&p)) state.SkipWithError("the frame step failed");
    state.counters["filled"] = filled;
    state.counters["live"] = getParticleCount();
    state.counters["ballast"] = static_cast<double>(getNarrowBandInventory());
    state.counters["live_share"] = static_cast<double>(getParticleCount()) / filled;
    releaseSolver();
}

BENCHMARK(BM_DeepTankFrame)->ArgName("band")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
