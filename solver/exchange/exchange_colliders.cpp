// The collider grids the voxeliser uploads (solid and exclusion bytes, velocities, owner indices, the
// supersampled bit mask behind `c_fine`) and the per-collider impact table that the particle update fills.
#include "solver/core/constant_tables.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/fixed_point.h"
#include "solver/forces/domain_walls.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

using FluidCuda::g_solver;

// This is the element count of every per-cell array in this file; velocity arrays hold three times
// as many.
long long gridCells() {
    return cellCountOf(g_solver.config.grid);
}

// count elements from the host into a per-cell array of the set-up solver.
template <class T> bool uploadCells(T* device, const T* host, long long count) {
    // Nothing is copied unless the solver is set up and both pointers are non-null. The count is
    // in elements; bytesOf turns it into bytes.
    return g_solver.setUp && device && host &&
           FluidCuda::copyToDevice(device, host, FluidCuda::bytesOf<T>(count));
}

template <class T> void zeroCells(T* device, long long count) {
    // Does nothing before set-up or while the array is unallocated.
    if (g_solver.setUp && device) FluidCuda::deviceZero(device, count);
}

} // namespace

bool uploadSolidMask(const std::uint8_t* solid) {
    const bool uploaded = uploadCells(g_solver.grid.solidMask, solid, gridCells());
    // The upload overwrites the domain-wall marks along with the colliders, so the walls are
    // marked again. This is skipped when the upload fails.
    if (uploaded) FluidCuda::markDomainWalls(g_solver);
    return uploaded;
}

bool uploadExclusionMask(const std::uint8_t* excluded) {
    return uploadCells(g_solver.grid.exclusionMask, excluded, gridCells());
}

bool uploadSolidVelocity(const float* velocity) {
    return uploadCells(g_solver.grid.solidVelocity, velocity, 3 * gridCells());
}

bool uploadColliderIds(const std::int16_t* ids) {
    using namespace FluidCuda;
    MacGrid& m = g_solver.grid;
    if (!g_solver.setUp) return false;
    const long long cells = gridCells();
    // The id array is allocated on first use and reused after that.
    if (!m.colliderIds && !reallocateDevice(m.colliderIds, cells)) return false;
    // A null ids pointer means the grid holds no colliders.
    if (ids) return uploadCells(m.colliderIds, ids, cells);
    // All bytes 0xFF: every cell reads -1, no collider.
    if (cudaMemset(m.colliderIds, 0xFF, bytesOf<std::int16_t>(cells)) == cudaSuccess) return true;
    cudaGetLastError();
    return false;
}

bool uploadFineColliderMask(const std::uint32_t* bits, int refinement) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    const GridP& g = s.config.grid;
    const long long r = refinement;
    // For example, refinement 4 on a 128×64×64 grid gives 512×256×256 fine cells.
    const long long fineX = r * g.nx, fineY = r * g.ny, fineZ = r * g.nz;
    // Fine dimensions are int32 in `c_fine`; bit indices and word counts are 64-bit.
    const bool fits = fineX <= INT_MAX && fineY <= INT_MAX && fineZ <= INT_MAX &&
                      static_cast<double>(fineX) * fineY * fineZ < 9.0e18;
    // Every rejected case clears the fine mask, so a stale record never stays in use. This
    // includes refinement 1, which is no finer than the grid.
    if (!s.setUp || !bits || refinement <= 1 || !fits) {
        clearFineColliderMask();
        return false;
    }
    // The word count rounds up: 33 bits need 2 words, and 512·256·256 bits need exactly 1,048,576
    // words.
    const long long words = (fineX * fineY * fineZ + 31) / 32;
    FineMaskStore& store = s.fineMask;
    // Storage is reallocated only when the word count changes. A failed reallocation records 0
    // words, so the next call tries again.
    if (store.words != words) {
        store.words = reallocateDevice(store.bits, words) ? words : 0;
        if (store.words == 0) {
            clearFineColliderMask();
            return false;
        }
    }
    // Fine cells are h divided by refinement wide and share the grid's origin.
    const FineColliderMask record = {store.bits,
                                     static_cast<std::int32_t>(fineX),
                                     static_cast<std::int32_t>(fineY),
                                     static_cast<std::int32_t>(fineZ),
                                     g.h / static_cast<float>(refinement),
                                     g.ox,
                                     g.oy,
                                     g.oz,
                                     refinement};
    // Short-circuiting means the record is written only after the bits are on the device.
    if (!copyToDevice(store.bits, bits, bytesOf<std::uint32_t>(words)) ||
        writeFineColliderMask(record) != cudaSuccess) {
        cudaGetLastError();
        clearFineColliderMask();
        return false;
    }
    return true;
}

void clearSolidMask() {
    zeroCells(g_solver.grid.solidMask, gridCells());
    // Zeroing also erases the domain walls, so they are marked again.
    FluidCuda::markDomainWalls(g_solver);
}

void clearSolidVelocity() {
    zeroCells(g_solver.grid.solidVelocity, 3 * gridCells());
}

void clearImpactRecords() {
    using namespace FluidCuda;
    DeviceWords& words = g_solver.words;
    if (!g_solver.setUp) return;
    // The table is allocated on the first clear. Its capacity is 0 if the allocation fails, and
    // then nothing is zeroed.
    if (!words.impacts)
        words.impactCapacity = reallocateDevice(words.impacts, kImpactRecordCount) ? kImpactRecordCount : 0;
    if (words.impacts) deviceZero(words.impacts, words.impactCapacity);
}

int getImpactCapacity() {
    return g_solver.setUp ? g_solver.words.impactCapacity : 0;
}

bool readImpactRecords(ImpactRecord* buffer, int n) {
    const FluidCuda::DeviceWords& words = g_solver.words;
    if (!g_solver.setUp || !words.impacts || !buffer || n <= 0) return false;
    // At most impactCapacity records are read. Entries in buffer beyond that count are left
    // untouched.
    const int count = std::min(n, words.impactCapacity);
    std::vector<ImpactSums> sums(static_cast<std::size_t>(count));
    if (!FluidCuda::copyToHost(sums.data(), words.impacts, FluidCuda::bytesOf<ImpactSums>(count)))
        return false;
    for (int i = 0; i < count; ++i) {
        const ImpactSums& sum = sums[static_cast<std::size_t>(i)];
        ImpactRecord& record = buffer[i];
        for (int axis = 0; axis < 3; ++axis)
            record.impulse[axis] = FluidCuda::fixedPointValue(sum.impulse[axis], kImpactUnitsPerSpeed);
        record.contacts = static_cast<float>(sum.contacts);
    }
    return true;
}
