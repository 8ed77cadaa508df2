// The dam break of the speed work, run through kfx's simulate with the profile on: a 2 x 1 x 1 m tank,
// a block of water over the first 30 % of its length and 70 % of its height, CFL 3, no meshing unless asked.
// Prints seconds per substep and per frame, the split over the solver's passes, and how far each pass and the
// whole substep are from what the machine's memory bandwidth allows: a STREAM-like triad measured in the same
// run prices the bytes each pass must move at the least.
//
//   bench_dam_break [--large] [--frames N] [--one-thread] [--surface]
//     --large       256 x 128 x 128 cells (about 7 M particles) instead of 128 x 64 x 64
//     --frames N    frames simulated after the start frame (default 6)
//     --one-thread  simulate again on one worker and print the speed-up of all workers over one
//     --surface     mesh the surface every frame, closed at the walls, as the dam break example does; the
//                   profile's per-frame line then sets the mesher's time beside the solver's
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

// The traffic model of the solver's passes: the bytes each kernel must read and write at the least, every
// array element it touches counted once (neighbour reads of a stencil come from the caches), summed per pass
// group. Terms go per live particle and per grid cell each substep, per cell the projection lists as liquid
// each substep, per listed cell and solve iteration, per cell each pass of the surface fill's smoothing
// visits, and per particle and cell once a frame.
struct PassTraffic {
    double perParticle = 0.0;
    double perCell = 0.0;
    double perLiquidCell = 0.0;
    double perSweptCell = 0.0;
    double perSmoothedCell = 0.0;
    double perFrameParticle = 0.0;
    double perFrameCell = 0.0;
};

// One velocity extrapolation: the counts scanned for the occupied layers (4), each component's layer marks
// written over the grid (12) from the counts and the solid mask (5) and, in liquid cells, the surface level
// (4); then each of the three layer passes reads the marks of the occupied layers widened by four (12 per
// cell and pass). The fill's smoothing visits those layers widened by one, 24 passes: 36 / 24 per smoothed
// cell counts less than the extrapolation's span. The faces it reaches and writes are left out.
constexpr PassTraffic kExtrapolationTraffic = {0.0, 21.0, 4.0, 0.0, 36.0 / 24.0, 0.0, 0.0};

// What the dam break runs (rk2 on, no APIC, no deformation, no viscosity, Jacobi, ww2Preview on), in the
// order of ProfiledPass.
constexpr PassTraffic kPassTraffic[kProfiledPassCount] = {
    // particle-to-grid. Cells: the six face and weight arrays cleared (24), the counts cleared, counted into
    // and scanned to the cell starts (4 + 8 + 12), the starts read by the within-cell order and the splat
    // (8), the face and weight sums read and written (48), and the normalisation reading both and writing the
    // face and its saved copy (48). Particles: the rank (position 16 read, rank and cell 8 written), the
    // scatter (cell and rank read, order written: 12), the order within cells (8), the reorder into cell
    // order (the order 4; position, velocity, fuel, wetness, flags and the stable id each read and written,
    // 96) and the splat of the ordered pool (position 16, velocity 16).
    {176.0, 152.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    // narrow band / density, with the band off the surface level. Particles: the fill's splat reads the
    // positions (16). Cells: the fill cleared (4), its sums read and written by the splat, which reads the
    // solid mask (9), the sums turned into fills (8), the occupied layers found from the counts (4), the
    // level of the fill (level read and written, counts, mask: 13). Smoothed cells, each pass: the fill
    // read, the mask read, the result written (9).
    {16.0, 38.0, 0.0, 0.0, 9.0, 0.0, 0.0},
    // forces and boundaries: gravity adds to the vertical faces and their saved copy, each read and written
    // (16); the walls are a surface and weigh nothing. The velocity extrapolation before them
    // (kExtrapolationTraffic) runs here.
    {0.0, 16.0 + kExtrapolationTraffic.perCell, kExtrapolationTraffic.perLiquidCell, 0.0,
     kExtrapolationTraffic.perSmoothedCell, 0.0, 0.0},
    // pressure. Cells: the density from the counts and two smoothings (8 + 16; the sweeps skip the layers the
    // liquid does not reach, which this still counts: at most 4 % of the pass's bytes), the liquid-cell count
    // (4), the list's count and scatter passes (counts and solid mask, 10), the divergence cleared (4), the
    // air scrub and the clear of the dry pressure (counts, mask, two pressures: 13 + 13). Liquid cells: the
    // list written (8), the divergence (list, faces, counts, mask, density, result: 33), the packed rows
    // (15), the gradient subtraction (list, three faces read and written, pressure, counts, mask: 41), the
    // residual (21). Per liquid cell and sweep: list 8, row 2, pressure 4, divergence 4, the other pressure
    // read for the weight and written (8).
    {0.0, 76.0, 118.0, 26.0, 0.0, 0.0, 0.0},
    // viscosity: off; the span still holds the second velocity extrapolation (kExtrapolationTraffic).
    kExtrapolationTraffic,
    // grid-to-particle: position and velocity read and written (64); the six face and saved arrays read
    // (24) and the solid mask scanned for any solid (1).
    {64.0, 25.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    // particle side passes: the bubble lift reads the flags (4); push-apart measures the density's gradient
    // at the cells (density read, three components written: 16), then reads and writes the positions (32)
    // and reads the density and the gradient (16) and the solid mask (1).
    {36.0, 33.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    // the frame's step schedule: the speed maximum (velocity 16), the warm start rescaled (pressure read and
    // written 8).
    {0.0, 0.0, 0.0, 0.0, 0.0, 16.0, 8.0},
    // the frame's material passes, whitewater and foam: none run in the benchmark.
    {},
    {},
    // the frame's particle classes: position 16, flags read and written 8.
    {0.0, 0.0, 0.0, 0.0, 0.0, 24.0, 0.0},
    // the frame's statistics: a few words.
    {},
};
constexpr int kPressureIterations = 60; // set in the scene: every run sweeps as many times

struct Options {
    bool large = false;
    int frames = 6;
    bool oneThread = false;
    bool surface = false;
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
    if (options.surface) {
        set("surfaceMesh", 1);
        scene["settings"]["capWave"] = 1;
    }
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
        } else if (arg == "--surface") {
            options.surface = true;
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
        std::fprintf(stderr, "usage: bench_dam_break [--large] [--frames N] [--one-thread] [--surface]\n");
        return 2;
    }
    const double bandwidth = triadBandwidth();
    const std::string scene = benchScene(options);
    kfx::host::SimulationProfile profile;
    kfxsim::resetPeakDeviceBytes();
    if (!simulate(scene, options, profile)) {
        std::fprintf(stderr, "bench_dam_break: the simulation did not run\n");
        return 1;
    }
    const SolverPassProfile& solver = profile.plugin.solver;
    const double substeps = static_cast<double>(solver.substeps);
    const double substepSeconds = solverMs(profile) / 1000.0 / substeps;
    const double particles = static_cast<double>(solver.particleSubsteps) / substeps;
    const int n = options.large ? 256 : 128;
    const double cells = static_cast<double>(n) * (n / 2) * (n / 2);
    const double liquidCells = static_cast<double>(solver.liquidCellSubsteps) / substeps;
    const double sweptCells = static_cast<double>(solver.sweptCells) / substeps;
    const double smoothedCells = static_cast<double>(solver.smoothedCells) / substeps;
    const double framesPerSubstep = static_cast<double>(solver.frames) / substeps;

    std::printf("dam break %d x %d x %d, %.0f simulated particles per substep on average, %d worker(s)\n", n,
                n / 2, n / 2, particles, kfxsim::cpuThreads());
    kfx::host::printProfile(profile, std::cout);
    std::printf("%.0f liquid cells per substep, %.1f pressure sweeps over them; triad %.2f GB/s\n",
                liquidCells, liquidCells > 0.0 ? sweptCells / liquidCells : 0.0, bandwidth / 1e9);
    std::printf("  %-28s %12s %10s %10s %12s\n", "memory bound per pass", "ms/substep", "MB/substep",
                "bound ms", "measured/bound");
    double bytes = 0.0;
    for (int pass = 0; pass < kProfiledPassCount; ++pass) {
        const PassTraffic& t = kPassTraffic[pass];
        const double passBytes = particles * t.perParticle + cells * t.perCell +
                                 liquidCells * t.perLiquidCell + sweptCells * t.perSweptCell +
                                 smoothedCells * t.perSmoothedCell +
                                 framesPerSubstep * (particles * t.perFrameParticle + cells * t.perFrameCell);
        bytes += passBytes;
        const double measuredMs = solver.passMs[pass] / substeps;
        const double boundMs = passBytes / bandwidth * 1000.0;
        if (boundMs > 0.0)
            std::printf("  %-28s %12.3f %10.1f %10.3f %12.2f\n", kProfiledPassNames[pass], measuredMs,
                        passBytes / 1e6, boundMs, measuredMs / boundMs);
        else
            std::printf("  %-28s %12.3f %10s %10s %12s\n", kProfiledPassNames[pass], measuredMs, "-", "-",
                        "-");
    }
    const double memoryBound = bytes / bandwidth;
    // The device's peak over set-up, fill and frames, per particle simulated: what a card must hold for it.
    const double peakBytes = static_cast<double>(kfxsim::liveAllocations().peakDeviceBytes);
    std::printf("device memory at the peak %.1f MB: %.0f B a particle, %.0f B a cell\n",
                peakBytes / 1048576.0, peakBytes / particles, peakBytes / cells);
    std::printf("seconds per substep %.4f, per frame %.4f\n", substepSeconds,
                solverMs(profile) / 1000.0 / static_cast<double>(std::max(solver.frames, 1LL)));
    std::printf("a substep moves at least %.3f GB: %.4f s; measured / memory-bound %.2f\n", bytes / 1e9,
                memoryBound, substepSeconds / memoryBound);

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
