// Time of the pressure projection in one substep of a dam break: a liquid block over the first 30 % of the
// length and 70 % of the height, brought to motion by one frame on one worker (the same state every run),
// then projected again and again from the same faces (a cold start, so every repetition solves the same
// system). Small and medium tanks; the solve alone (conjugate gradient, or 60 Jacobi sweeps) also sweeping
// every cell of the grid, as it did before the liquid-cell list, for comparison in the same run.
#include "solver/step/frame_step.h"
#include "bench/resting_block.h"
#include "solver/core/step_params.h"
#include "platform/cuda/kfx_sim_device.h"
#include "solver/pressure/pressure.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using FluidCuda::g_solver;

constexpr float kSubDt = 1.0f / 60.0f;

StepParams damBreakParams() {
    StepParams p = benchStepParams(200);
    p.noPressureWarmStart = 1;
    return p;
}

// nx x nx/2 x nx/2 cells over 2 x 1 x 1 units, 8 particles per liquid cell.
bool startDamBreak(int nx) {
    const int ny = nx / 2, nz = nx / 2;
    const float h = 2.0f / nx;
    const int blockX = nx * 3 / 10, blockZ = nz * 7 / 10;
    SolverConfig config{};
    config.grid = GridP{nx, ny, nz, h, 0.0f, 0.0f, 0.0f};
    config.maxParticles = blockX * ny * blockZ * 8 + 65536;
    if (!setupSolver(config)) return false;
    if (!uploadRestingBlock(blockX, ny, blockZ, h)) return false;
    StepParams p = damBreakParams();
    kfxsim::setCpuThreads(1);
    const bool stepped = stepFrame(&p);
    kfxsim::setCpuThreads(0);
    return stepped;
}

// The faces the projection starts from, restored before every repetition.
class SavedFaces {
public:
    SavedFaces() {
        const GridP& g = g_solver.config.grid;
        const FluidCuda::MacGrid& m = g_solver.grid;
        faces_[0] = {m.faceU, std::vector<float>(uFaceCountOf(g))};
        faces_[1] = {m.faceV, std::vector<float>(vFaceCountOf(g))};
        faces_[2] = {m.faceW, std::vector<float>(wFaceCountOf(g))};
        for (auto& [device, host] : faces_)
            cudaMemcpy(host.data(), device, host.size() * sizeof(float), cudaMemcpyDeviceToHost);
    }
    void restore() const {
        for (const auto& [device, host] : faces_)
            cudaMemcpy(device, host.data(), host.size() * sizeof(float), cudaMemcpyHostToDevice);
    }

private:
    std::pair<float*, std::vector<float>> faces_[3];
};

void BM_PressureSubstep(benchmark::State& state) {
    const int nx = static_cast<int>(state.range(0));
    if (!startDamBreak(nx)) {
        state.SkipWithError(getSolverErrorText());
        return;
    }
    const SavedFaces faces;
    StepParams p = damBreakParams();
    for (auto _ : state) {
        state.PauseTiming();
        faces.restore();
        state.ResumeTiming();
        FluidCuda::projectSubstep(g_solver, p, kSubDt, FluidCuda::stepCellTime(p, g_solver.config.grid.h),
                                  false);
    }
    if (cudaGetLastError() != cudaSuccess) state.SkipWithError("a launch failed");
    state.counters["iterations"] = g_solver.stats.pressureIterations;
    state.counters["residual"] = g_solver.stats.maxResidual;
    releaseSolver();
}

// Second argument: 0 sweeps the liquid-cell list, 1 every cell of the grid. Third: 0 conjugate gradient,
// 1 Jacobi sweeps.
void BM_PressureSolve(benchmark::State& state) {
    const int nx = static_cast<int>(state.range(0));
    const bool wholeGrid = state.range(1) != 0;
    const bool jacobi = state.range(2) != 0;
    if (!startDamBreak(nx)) {
        state.SkipWithError(getSolverErrorText());
        return;
    }
    const GridP& g = g_solver.config.grid;
    FluidCuda::MacGrid& m = g_solver.grid;
    FluidCuda::LiquidCellList liquid = FluidCuda::listLiquidCells(g_solver.pressureWork, m, g);
    if (wholeGrid) liquid = FluidCuda::LiquidCellList{nullptr, cellCountOf(g), nullptr};
    StepParams p = damBreakParams();
    if (jacobi) {
        p.pressureSolver = 0;
        p.pressureIters = 60;
    }
    FluidCuda::computeDivergence(m, g, liquid, g_solver.words.volumeCorrection, 0.125f,
                                 FluidCuda::VolumeCorrectionStrength{p.volumeStiff, 0.0f, 1.0f, kSubDt}, 0,
                                 false);
    int iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cudaMemset(m.pressure, 0, cellCountOf(g) * sizeof(float));
        state.ResumeTiming();
        iterations = FluidCuda::solvePressure(m, g_solver.pressureWork, g, liquid, p.openSides,
                                              p.pressureSolver, p.pressureIters);
    }
    if (cudaGetLastError() != cudaSuccess) state.SkipWithError("a launch failed");
    state.counters["iterations"] = iterations;
    state.counters["swept"] = static_cast<double>(liquid.count);
    releaseSolver();
}

BENCHMARK(BM_PressureSubstep)
    ->ArgName("nx")
    ->Arg(64)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK(BM_PressureSolve)
    ->ArgNames({"nx", "whole_grid", "jacobi"})
    ->ArgsProduct({{64, 128}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
