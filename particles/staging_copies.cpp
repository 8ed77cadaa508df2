// Whole-array read-backs: particle positions and velocities, ids, strided materials, the whitewater and
// sand pools, and the byte image of a grid slice. Each writes at most the caller's capacity.
#include "particles/staging.h"

#include "solver/core/exchange_copy.h"
#include "solver/pool/particle_flags.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <vector>

namespace {

using FluidCuda::g_solver;

// count elements of a position and velocity pair; returns count, or 0 when a copy fails.
int copyPair(float4* positions, const float4* devicePositions, float4* velocities,
             const float4* deviceVelocities, int count) {
    using FluidCuda::bytesOf;
    using FluidCuda::copyToHost;
    // Both copies must succeed for count to be returned. The velocity copy is not attempted when
    // the position copy fails, and a failed velocity copy can leave positions already written
    // while 0 is returned.
    return copyToHost(positions, devicePositions, bytesOf<float4>(count)) &&
                   copyToHost(velocities, deviceVelocities, bytesOf<float4>(count))
               ? count
               : 0;
}

// The slice image reads the whole count and solid grids; the host copies are kept between calls.
std::vector<std::int32_t> g_sliceCounts;
// These host copies are resized to the cell count on each call and reused afterwards. Because they
// are shared, concurrent calls would overwrite each other's data.
std::vector<std::uint8_t> g_sliceSolids;

// The cell (x, y, z) at row r, column c of a slice across axis.
int3 sliceCell(int axis, int slice, int r, int c) {
    // Axis 0 puts z in rows and y in columns, axis 1 puts z in rows and x in columns, and axis 2
    // puts y in rows and x in columns. This matches the width and height set in readGridSlice.
    switch (axis) {
    case 0:
        return make_int3(slice, c, r);
    case 1:
        return make_int3(c, slice, r);
    default:
        return make_int3(c, r, slice);
    }
}

} // namespace

int readParticles(float4* positions, float4* velocities, int capacity) {
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    // Only the live prefix is copied, truncated to the caller's capacity.
    if (!g_solver.setUp || !positions || !velocities || capacity <= 0 || pool.live <= 0) return 0;
    return copyPair(positions, pool.position, velocities, pool.velocity, std::min(pool.live, capacity));
}

int readParticleIds(std::uint32_t* ids, int capacity) {
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    // When ids are not kept, pool.id is null and the call returns 0.
    if (!g_solver.setUp || !ids || !pool.id || capacity <= 0 || pool.live <= 0) return 0;
    const int count = std::min(pool.live, capacity);
    return FluidCuda::copyToHost(ids, pool.id, FluidCuda::bytesOf<std::uint32_t>(count)) ? count : 0;
}

int readParticleMaterials(std::uint8_t* bytes, int n, int stride) {
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    if (!g_solver.setUp || !bytes || !pool.flags || n <= 0 || pool.live <= 0) return 0;
    const long long step = std::max(1, stride);
    // The written count is ceil(live / step), capped at n. For example, live 10 with stride 3
    // reads particles 0, 3, 6 and 9, giving 4; with n = 2 it writes 2.
    const long long written = std::min<long long>(n, (pool.live + step - 1) / step);
    // Flags up to the last particle read: (written - 1) x step + 1 of them.
    std::vector<std::uint32_t> flags((written - 1) * step + 1);
    if (!FluidCuda::copyToHost(flags.data(), pool.flags, FluidCuda::bytesOf<std::uint32_t>(flags.size())))
        return 0;
    for (long long i = 0; i < written; ++i)
        bytes[i] = static_cast<std::uint8_t>(flagsMaterial(flags[i * step]));
    return static_cast<int>(written);
}

int readWhitewater(float4* positions, float4* velocities, int n) {
    const FluidCuda::WhitewaterPool& ww = g_solver.whitewater;
    if (!g_solver.setUp || !ww.position || !ww.velocity || ww.capacity <= 0 || !positions || !velocities ||
        n <= 0)
        return 0;
    // The count is bounded by the whitewater capacity, not by a live count, so free slots are
    // copied too.
    return copyPair(positions, ww.position, velocities, ww.velocity, std::min(ww.capacity, n));
}

int readSand(float4* positions, float4* velocities, int capacity) {
    const FluidCuda::SandPool& sand = g_solver.sand;
    if (!g_solver.setUp || !sand.position || !sand.velocity || !positions || !velocities || capacity <= 0 ||
        sand.count <= 0)
        return 0;
    return copyPair(positions, sand.position, velocities, sand.velocity, std::min(sand.count, capacity));
}

long long readGridSlice(int axis, int slice, std::uint8_t* bytes, long long capacity, int& width,
                        int& height) {
    using namespace FluidCuda;
    const SolverState& s = g_solver;
    const GridP& g = s.config.grid;
    // The outputs are zeroed first, so any early return leaves width and height at 0.
    width = height = 0;
    if (!s.setUp || axis < 0 || axis > 2 || !s.grid.cellCount || !s.grid.solidMask) return 0;
    // The dimensions are set before bytes and capacity are checked, so a call with no buffer still
    // reports the image size.
    width = axis == 0 ? g.ny : g.nx;
    height = axis == 2 ? g.ny : g.nz;
    if (!bytes || capacity <= 0) return 0;
    // The image fills row-major from its start, so a buffer short of width x height bytes gets
    // only the leading rows.
    const long long written = std::min(static_cast<long long>(width) * height, capacity);
    const int depth = axis == 0 ? g.nx : (axis == 1 ? g.ny : g.nz);
    // A slice outside the grid still reports its dimensions and returns the zero-filled count.
    if (slice < 0 || slice >= depth) {
        std::fill(bytes, bytes + written, std::uint8_t{0});
        return written;
    }
    const long long cells = cellCountOf(g);
    g_sliceCounts.resize(cells);
    g_sliceSolids.resize(cells);
    // The whole count and solid grids are copied even though only one slice is read.
    if (!copyToHost(g_sliceCounts.data(), s.grid.cellCount, bytesOf<std::int32_t>(cells)) ||
        !copyToHost(g_sliceSolids.data(), s.grid.solidMask, bytesOf<std::uint8_t>(cells)))
        return 0;
    for (long long at = 0; at < written; ++at) {
        // The row is at / width and the column is at % width. For example, on axis 2 with nx = 4,
        // at = 9 gives row 2, column 1, which is cell (1, 2, slice).
        const int3 c = sliceCell(axis, slice, static_cast<int>(at / width), static_cast<int>(at % width));
        const long long cell = cellIndex(g, c.x, c.y, c.z);
        bytes[at] =
            g_sliceSolids[cell] ? 200 : static_cast<std::uint8_t>(std::clamp(g_sliceCounts[cell], 0, 255));
    }
    return written;
}
