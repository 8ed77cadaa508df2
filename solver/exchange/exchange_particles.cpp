// Uploads of particles and whitewater into the solver (cache playback, re-simulation) and the pool's
// counters. A particle upload replaces the live particles; a whitewater upload replaces the whole pool.
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/pressure/pressure.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"
#include "solver/transfer/transfer.h"

#include <algorithm>

using FluidCuda::g_solver;

bool uploadParticles(const float4* positions, const float4* velocities, int n, const std::uint32_t* ids) {
    using namespace FluidCuda;
    ParticlePool& pool = g_solver.pool;
    if (!g_solver.setUp || !positions || !velocities || n <= 0 || !growParticlePool(n, false)) return false;
    const int count = std::min(pool.capacity, n);
    // The growth did not keep the old particles: none is live until the new ones are in.
    pool.live = 0;
    if (!copyToDevice(pool.position, positions, bytesOf<float4>(count)) ||
        !copyToDevice(pool.velocity, velocities, bytesOf<float4>(count)))
        return false;
    if (ids && pool.id) {
        if (!copyToDevice(pool.id, ids, bytesOf<std::uint32_t>(count))) return false;
        const std::uint32_t highest = *std::max_element(ids, ids + count);
        const std::int32_t next = static_cast<std::int32_t>(highest + 1);
        if (highest > 0 && pool.nextId && !copyToDevice(pool.nextId, &next, sizeof next)) return false;
    }
    pool.live = count;
    return true;
}

bool refreshCellDensity() {
    if (!g_solver.setUp) return false;
    const GridP& g = g_solver.config.grid;
    FluidCuda::countParticles(g_solver.pool, g_solver.grid, g);
    FluidCuda::smoothDensity(g_solver.grid, g);
    return cudaPeekAtLastError() == cudaSuccess;
}

int uploadWhitewater(const float4* positions, const float4* velocities, int n) {
    using namespace FluidCuda;
    WhitewaterPool& ww = g_solver.whitewater;
    if (!g_solver.setUp || !ww.position || !ww.velocity || ww.capacity <= 0 || !positions || !velocities ||
        n <= 0)
        return 0;
    clearWhitewaterSlots(ww.position, ww.capacity);
    const int count = std::min(ww.capacity, n);
    if (!copyToDevice(ww.position, positions, bytesOf<float4>(count)) ||
        !copyToDevice(ww.velocity, velocities, bytesOf<float4>(count))) {
        clearWhitewaterSlots(ww.position, ww.capacity); // no half-copied slot may read as live
        return 0;
    }
    ww.window = std::clamp(std::max(ww.window, count), 1, ww.capacity);
    return count;
}

int getParticleCount() {
    return g_solver.setUp ? g_solver.pool.live : 0;
}

int getParticleCapacity() {
    return g_solver.setUp ? g_solver.pool.capacity : 0;
}

int getNextParticleId() {
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    std::int32_t next = 0;
    if (!g_solver.setUp || !pool.nextId || !FluidCuda::copyToHost(&next, pool.nextId, sizeof next)) return 0;
    return next;
}
