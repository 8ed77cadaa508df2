// The sparse-brick mesher against the dense one: one pass of each over the same liquid, a ball in a large,
// mostly empty domain or a pool filling nine tenths of a small or a larger one, with the cells each stores
// and marches, their field memory and their time, and the ratios of the three, measured in one run.
#include "surface/mesher/mesher_params.h"
#include "surface/surface_mesher.h"

#include "solver/pool/particle_flags.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"
#include "solver/transfer/transfer.h"

#include "platform/cuda/kfx_sim_device.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace {

using FluidCuda::g_solver;

constexpr float kCell = 0.1f;
constexpr float kBallRadius = 0.8f; // eight simulation cells

template <class T> void upload(T* device, const std::vector<T>& values) {
    cudaMemcpy(device, values.data(), values.size() * sizeof(T), cudaMemcpyHostToDevice);
}

enum class Liquid { ball, pool };

// A cubic domain of `cells` per axis with two particles per cell and axis in a ball of liquid at its centre,
// or in a pool over its lower nine tenths.
bool startScene(int cells, Liquid liquid) {
    kfxsim::setDeviceMemory(std::size_t(24) << 30, std::size_t(24) << 30);
    SolverConfig config{};
    config.grid = GridP{cells, cells, cells, kCell, 0.0f, 0.0f, 0.0f};
    config.maxParticles = 8 * cells * cells * cells;
    if (!setupSolver(config)) return false;
    cudaMemset(g_solver.grid.density, 0, cellCountOf(config.grid) * sizeof(float));
    const float extent = cells * kCell, centre = 0.5f * extent, spacing = 0.5f * kCell;
    const auto inside = [&](float x, float y, float z) {
        if (liquid == Liquid::pool) return z < 0.9f * extent;
        return (x - centre) * (x - centre) + (y - centre) * (y - centre) + (z - centre) * (z - centre) <
               kBallRadius * kBallRadius;
    };
    std::vector<float4> positions;
    for (float z = 0.5f * spacing; z < extent; z += spacing)
        for (float y = 0.5f * spacing; y < extent; y += spacing)
            for (float x = 0.5f * spacing; x < extent; x += spacing)
                if (inside(x, y, z)) positions.push_back(float4{x, y, z, 0.0f});
    upload(g_solver.pool.position, positions);
    upload(g_solver.pool.velocity, std::vector<float4>(positions.size(), float4{0, 0, 0, 0.5f}));
    upload(g_solver.pool.flags, std::vector<ParticleFlags>(positions.size(), makeParticleFlags(0, 0, 0, 0)));
    g_solver.pool.live = static_cast<int>(positions.size());
    FluidCuda::countParticles(g_solver.pool, g_solver.grid, g_solver.config.grid);
    return true;
}

// The settings' smooth implicit surface at detail 2, with one simulation cell of blur.
MesherParams surfaceParams(bool sparse) {
    MesherParams p{};
    p.method = 1;
    p.isoLevel = 1.0f;
    p.splatRadius = 2.8f;
    p.detail = 2.0f;
    p.smoothPasses = 1.0f;
    p.thinScale = 1.0f;
    p.thinFull = 1.0f;
    p.microScale = 1.0f;
    p.sparse = sparse ? 1 : 0;
    return p;
}

double passMilliseconds(const MesherParams& params, int& triangles) {
    const auto start = std::chrono::steady_clock::now();
    triangles = buildSurfaceMesh(params);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_SparseAgainstDense(benchmark::State& state) {
    if (!startScene(static_cast<int>(state.range(0)), static_cast<Liquid>(state.range(1)))) {
        state.SkipWithError("solver set-up failed");
        return;
    }
    double denseMs = 0.0, sparseMs = 0.0;
    int denseTriangles = 0, sparseTriangles = 0;
    for (auto _ : state) {
        denseMs += passMilliseconds(surfaceParams(false), denseTriangles);
        sparseMs += passMilliseconds(surfaceParams(true), sparseTriangles);
    }
    const FluidCuda::MesherBuffers& m = g_solver.mesher;
    const FluidCuda::SparseBrickBuffers& b = m.sparse;
    // Field memory: six floats a node (weight, field, scratch, three position sums); the bricks add their
    // masks, slot table and slot list.
    const double denseBytes = static_cast<double>(m.fieldNodes) * 6 * sizeof(float);
    const double sparseBytes = static_cast<double>(b.slotCapacity) * (512 * 6 + 1) * sizeof(float) +
                               static_cast<double>(b.brickCapacity) * (2 + sizeof(std::int32_t));
    const double iterations = static_cast<double>(state.iterations());
    state.counters["dense_cells"] = static_cast<double>(m.sparseDenseCells);
    state.counters["sparse_cells"] = static_cast<double>(m.sparseCells);
    state.counters["cells_ratio"] =
        static_cast<double>(m.sparseDenseCells) / static_cast<double>(m.sparseCells);
    state.counters["dense_field_MiB"] = denseBytes / (1 << 20);
    state.counters["sparse_field_MiB"] = sparseBytes / (1 << 20);
    state.counters["memory_ratio"] = denseBytes / sparseBytes;
    state.counters["dense_ms"] = denseMs / iterations;
    state.counters["sparse_ms"] = sparseMs / iterations;
    state.counters["speedup"] = denseMs / sparseMs;
    state.counters["dense_triangles"] = denseTriangles;
    state.counters["sparse_triangles"] = sparseTriangles;
    releaseSolver();
    freeSurfaceMesher();
}

} // namespace

// Arguments: cells per axis, then the liquid (0 a ball, 1 a pool).
BENCHMARK(BM_SparseAgainstDense)
    ->Args({64, 0})
    ->Args({128, 0})
    ->Args({32, 1})
    ->Args({64, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
