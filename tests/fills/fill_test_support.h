// Fixture of the fill suites: a small solver on the simulated device with one worker, a read-back of the
// live pool, and the cell and octant of a particle.
#pragma once

#include "tests/solver/step_test_support.h"

#include "particles/fills.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace filltest {

using FluidCuda::g_solver;
using steptest::readDevice;
using steptest::writeDevice;

// The live particles' channels on the host.
struct PoolCopy {
    std::vector<float4> position, velocity;
    std::vector<float> fuel, wetness;
    std::vector<std::uint32_t> flags, id;
};

inline PoolCopy readPool() {
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    PoolCopy c;
    if (pool.live <= 0) return c;
    c.position = readDevice(pool.position, pool.live);
    c.velocity = readDevice(pool.velocity, pool.live);
    c.fuel = readDevice(pool.fuel, pool.live);
    c.wetness = readDevice(pool.wetness, pool.live);
    c.flags = readDevice(pool.flags, pool.live);
    if (pool.id) c.id = readDevice(pool.id, pool.live);
    return c;
}

inline int3 cellOf(const GridP& g, float4 p) {
    return make_int3(static_cast<int>(std::floor((p.x - g.ox) / g.h)),
                     static_cast<int>(std::floor((p.y - g.oy) / g.h)),
                     static_cast<int>(std::floor((p.z - g.oz) / g.h)));
}

// Bit 0, 1, 2: the upper half of the cell on x, y, z.
inline int octantOf(const GridP& g, float4 p) {
    const int3 c = cellOf(g, p);
    const bool ux = (p.x - g.ox) / g.h - c.x >= 0.5f, uy = (p.y - g.oy) / g.h - c.y >= 0.5f,
               uz = (p.z - g.oz) / g.h - c.z >= 0.5f;
    return (ux ? 1 : 0) | (uy ? 2 : 0) | (uz ? 4 : 0);
}

// Particles per grid cell.
inline std::vector<int> cellHistogram(const GridP& g, const std::vector<float4>& positions) {
    std::vector<int> counts(static_cast<std::size_t>(cellCountOf(g)), 0);
    for (const float4& p : positions) {
        const int3 c = cellOf(g, p);
        if (c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < g.nx && c.y < g.ny && c.z < g.nz)
            ++counts[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))];
    }
    return counts;
}

inline std::vector<std::tuple<float, float, float>> sortedPositions(const std::vector<float4>& positions) {
    std::vector<std::tuple<float, float, float>> sorted;
    for (const float4& p : positions)
        sorted.emplace_back(p.x, p.y, p.z);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The statistics of the last fill that made a lattice.
struct FillStatsRead {
    long long requested = 0, made = 0;
    int status = -1;
};
inline FillStatsRead fillStats() {
    FillStatsRead r;
    getFillStats(r.requested, r.made, r.status);
    return r;
}

class FillFixture : public steptest::SolverFixture {
protected:
    // An nx x ny x nz grid of cell size 0.5 from the origin.
    void setUpGrid(int nx, int ny, int nz, int maxParticles = 200000, bool keepIds = false,
                   int whitewater = 0) {
        SolverConfig config{};
        config.grid = GridP{nx, ny, nz, 0.5f, 0.0f, 0.0f, 0.0f};
        config.maxParticles = maxParticles;
        config.keepIds = keepIds ? 1 : 0;
        config.whitewaterCapacity = whitewater;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
    }

    // Marks the cells [lo, hi) solid.
    void makeSolid(int3 lo, int3 hi) {
        const GridP& g = grid();
        std::vector<std::uint8_t> solid = readDevice(mac().solidMask, cellCountOf(g));
        for (int k = lo.z; k < hi.z; ++k)
            for (int j = lo.y; j < hi.y; ++j)
                for (int i = lo.x; i < hi.x; ++i)
                    solid[static_cast<std::size_t>(cellIndex(g, i, j, k))] = 1;
        ASSERT_TRUE(uploadSolidMask(solid.data()));
    }

    // fillBox over the cells [lo, hi) of the grid, its corners half a cell inside the outer cells.
    int fillCells(int3 lo, int3 hi, int perCell, std::uint32_t seed = 1337) {
        const GridP& g = grid();
        return fillBox(g.ox + (lo.x + 0.5f) * g.h, g.oy + (lo.y + 0.5f) * g.h, g.oz + (lo.z + 0.5f) * g.h,
                       g.ox + (hi.x - 0.5f) * g.h, g.oy + (hi.y - 0.5f) * g.h, g.oz + (hi.z - 0.5f) * g.h,
                       seed, perCell);
    }
};

} // namespace filltest
