// The dam break of the speed work, run through kfx's simulate with the profile on: a 2 x 1 x 1 m tank,
// a block of water over the first 30 % of its length and 70 % of its height, CFL 3, no meshing. Prints
// seconds per substep and per frame, the split over the solver's passes, and how far the substep is from
// what the machine's memory bandwidth allows: a STREAM-like triad measured in the same run prices the
// bytes a substep must move at the least.
//
//   bench_dam_break [--large] [--frames N] [--one-thread]
//     --large       256 x 128 x 128 cells (about 7 M particles) instead of 128 x 64 x 64
//     --frames N    frames simulated after the start frame (default 6)
//     --one-thread  simulate again on one worker and print the speed-up of all workers over one
#include "commands.h"
#include "simulation_profile.h"

#include "platform/cuda/kfx_sim_device.h"

#include <nlohmann/json.hpp>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The traffic model of one substep, in bytes: what the passes must read and write at the least. Per
// particle: the transfer reads position and velocity, the update reads and writes them, the sort reads
// and writes an index or two. Per cell: the three face arrays with their weights and saved copies through
// the clears, splat, normalisation, forces and boundaries. Per cell and pressure iteration: the pressure
// read and written and the divergence and cell state read.
constexpr double kBytesPerParticle = 112.0;
constexpr double kBytesPerCell = 144.0;
constexpr double kBytesPerCellIteration = 16.0;
constexpr int kPressureIterations = 60; // set in the scene, so that the model and the run agree

struct Options {
    bool large = false;
    int frames = 6;
    bool oneThread = false;
};

// Seconds of the best of five triads a = b + s c over arrays far larger than the caches, on every worker
// the execution layer uses; returns bytes per second (two arrays read, one written).
double triadBandwidth() {
    const std::size_t count = std::size_t(1) << 25;
    std::vector<float> a(count), b(count, 1.0f), c(count, 2.0f);
    const int workers = kfxsim::cpuThreads();
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
#pragma omp parallel for num_threads(workers) schedule(static)
        for (long long i = 0; i < static_cast<long long>(count); ++i)
            a[i] = b[i] + 3.0f * c[i];
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (a[count / 2] != 7.0f) std::fprintf(stderr, "triad: wrong result\n");
    return 3.0 * sizeof(float) * static_cast<double>(count) / best;
}

// The example scene with the benchmark's overrides appended to its start-frame actions, written beside the
// build; returns its path.
std::string benchScene(const Options& options) {
    std::ifstream in(std::string(KFX_EXAMPLES_DIR) + "/dam_break_benchmark.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    const auto set = [&scene](const char* name, int value) {
        scene["actions"].push_back(
            {{"frame", 0}, {"call", "KestrineFluidEngine.setValue"}, {"args", {name, value}}});
    };
    set("pressureIters", kPressureIterations);
    if (options.large) {
        set("resolution", 256);
        set("maxParticles", 8000000);
    }
    const std::string path = (std::filesystem::temp_directory_path() / "kfx_dam_break_bench.json").string();
    std::ofstream(path) << scene.dump(2);
    return path;
}

bool simulate(const std::string& scene, const Options& options, kfx::host::SimulationProfile& profile) {
    kfx::host::CommandOptions command;
    command.pluginFolder = KFX_PLUGIN_DIR;
    command.frames = std::make_pair(0, options.frames);
    command.profile = true;
    command.profileOut = &profile;
    std::ostringstream progress;
    return kfx::host::runSimulate(scene, command, progress, std::cerr) == 0 &&
           profile.plugin.solver.substeps > 0;
}

double solverMs(const kfx::host::SimulationProfile& profile) {
    double ms = 0.0;
    for (double pass : profile.plugin.solver.passMs)
        ms += pass;
    return ms;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--large") {
            options.large = true;
        } else if (arg == "--one-thread") {
            options.oneThread = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::atoi(argv[++i]);
            if (options.frames < 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: bench_dam_break [--large] [--frames N] [--one-thread]\n");
        return 2;
    }
    const double bandwidth = triadBandwidth();
    const std::string scene = benchScene(options);
    kfx::host::SimulationProfile profile;
    if (!simulate(scene, options, profile)) {
        std::fprintf(stderr, "bench_dam_break: the simulation did not run\n");
        return 1;
    }
    const SolverPassProfile& solver = profile.plugin.solver;
    const double substepSeconds = solverMs(profile) / 1000.0 / static_cast<double>(solver.substeps);
    const double particles =
        static_cast<double>(solver.particleSubsteps) / static_cast<double>(solver.substeps);
    const int n = options.large ? 256 : 128;
    const double cells = static_cast<double>(n) * (n / 2) * (n / 2);
    const double bytes = particles * kBytesPerParticle + cells * kBytesPerCell +
                         cells * kPressureIterations * kBytesPerCellIteration;
    const double memoryBound = bytes / bandwidth;

    std::printf("dam break %d x %d x %d, %.0f simulated particles per substep on average, %d worker(s)\n", n,
                n / 2, n / 2, particles, kfxsim::cpuThreads());
    kfx::host::printProfile(profile, std::cout);
    std::printf("seconds per substep %.4f, per frame %.4f\n", substepSeconds,
                solverMs(profile) / 1000.0 / static_cast<double>(std::max(solver.frames, 1LL)));
    std::printf("triad %.2f GB/s; a substep moves at least %.3f GB: %.4f s; measured / memory-bound %.2f\n",
                bandwidth / 1e9, bytes / 1e9, memoryBound, substepSeconds / memoryBound);

    if (options.oneThread) {
        const int workers = kfxsim::cpuThreads();
        kfxsim::setCpuThreads(1);
        kfx::host::SimulationProfile single;
        const bool ran = simulate(scene, options, single);
        kfxsim::setCpuThreads(0);
        if (!ran) {
            std::fprintf(stderr, "bench_dam_break: the one-worker simulation did not run\n");
            return 1;
        }
        const double singleSeconds =
            solverMs(single) / 1000.0 / static_cast<double>(single.plugin.solver.substeps);
        std::printf("one worker: seconds per substep %.4f; %d workers are %.2f times faster\n", singleSeconds,
                    workers, singleSeconds / substepSeconds);
    }
    std::filesystem::remove(scene);
    return 0;
}
