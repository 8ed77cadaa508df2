// Uploads of particles and whitewater into the solver (cache playback, re-simulation) and the pool's
// counters. A particle upload replaces the live particles; a whitewater upload replaces the whole pool.
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/pressure/pressure.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"
#include "solver/transfer/transfer.h"
#include "solver/exchange/unique_ids.h"

#include <algorithm>
#include <vector>

using FluidCuda::g_solver;

namespace {

// The channels a played frame does not carry start as a new particle's (fuel 1; wetness, flags, the APIC
// matrix, the deformation record and the cluster rest offset empty), and the pressure guess starts cold:
// what the slots held belonged to other particles, and a step reading it would move these wrongly.
bool startSideChannels(FluidCuda::ParticlePool& pool, int count) {
    using namespace FluidCuda;
    bool ok = true;
    const auto empty = [&](auto* channel, long long perSlot, bool present) {
        if (channel && present) ok = ok && deviceZero(channel, perSlot * count) == cudaSuccess;
    };
    if (pool.fuel) {
        const std::vector<float> fullFuel(std::size_t(count), 1.0f);
        ok = copyToDevice(pool.fuel, fullFuel.data(), bytesOf<float>(count));
    }
    empty(pool.wetness, 1, true);
    empty(pool.flags, 1, true);
    empty(pool.apic, 9, pool.apicSlots >= count);
    empty(pool.deformation, 12, pool.deformationSlots >= count);
    empty(pool.clusterRest, 1, pool.clusterRestSlots >= count);
    clearPressure();
    if (!ok) cudaGetLastError();
    return ok;
}

// Every particle ends with an id of its own and the counter lies above them all (ids kept only).
bool uploadIds(FluidCuda::ParticlePool& pool, const std::uint32_t* ids, int count) {
    using namespace FluidCuda;
    if (!pool.id) return true;
    std::uint32_t next = 0;
    const std::vector<std::uint32_t> unique = uniqueParticleIds(ids, count, next);
    const auto counter = static_cast<std::int32_t>(next);
    return copyToDevice(pool.id, unique.data(), bytesOf<std::uint32_t>(count)) &&
           (!pool.nextId || copyToDevice(pool.nextId, &counter, sizeof counter));
}

} // namespace

bool uploadParticles(const float4* positions, const float4* velocities, int n, const std::uint32_t* ids) {
    using namespace FluidCuda;
    ParticlePool& pool = g_solver.pool;
    if (!g_solver.setUp || !positions || !velocities || n <= 0 || !growParticlePool(n, false)) return false;
    const int count = std::min(pool.capacity, n);
    // The growth did not keep the old particles: none is live until the new ones are in.
    pool.live = 0;
    if (!copyToDevice(pool.position, positions, bytesOf<float4>(count)) ||
        !copyToDevice(pool.velocity, velocities, bytesOf<float4>(count)) || !startSideChannels(pool, count) ||
        !uploadIds(pool, ids, count))
        return false;
    pool.live = count;
    return true;
}

bool refreshCellDensity() {
    if (!g_solver.setUp) return false;
    const GridP& g = g_solver.config.grid;
    FluidCuda::countParticles(g_solver.pool, g_solver.grid, g);
    FluidCuda::smoothDensity(g_solver.grid, g, g_solver.words.counter);
    return cudaPeekAtLastError() == cudaSuccess;
}

int uploadWhitewater(const float4* positions, const float4* velocities, int n) {
    using namespace FluidCuda;
    WhitewaterPool& ww = g_solver.whitewater;
    if (!g_solver.setUp || !ww.position || !ww.velocity || ww.capacity <= 0 || !positions || !velocities ||
        n <= 0)
        return 0;
    clearWhitewaterSlots(ww.position, ww.velocity, ww.capacity);
    const int count = std::min(ww.capacity, n);
    if (!copyToDevice(ww.position, positions, bytesOf<float4>(count)) ||
        !copyToDevice(ww.velocity, velocities, bytesOf<float4>(count))) {
        clearWhitewaterSlots(ww.position, ww.velocity, ww.capacity); // no half-copied slot may read as live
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
