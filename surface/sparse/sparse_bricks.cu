// kSpMarkP, kSpDilate, kSpLeaveOutDeep, kSpAssign and kSpSlotTable with their host stages: the brick grid
// of a sparse pass, the active bricks near the liquid's surface, and their storage slots, given in brick
// order.
#include "surface/mesher/mesher_stages.h"
#include "surface/sparse/sparse_bricks.cuh"
#include "surface/sparse/sparse_stages.h"
#include "surface/mesher/splat.cuh"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace FluidCuda {

// One thread per simulation cell: whether an empty cell lies within reach of it, for the particles in it.
__global__ void kSpSurfaceCells(const std::int32_t* cellCount, GridP sim, int reach, int wallsAreSurface,
                                std::uint8_t* surfaceCells) {
    const long long cell = threadIndex();
    if (cell >= cellCountOf(sim)) return;
    const int i = static_cast<int>(cell % sim.nx), j = static_cast<int>(cell / sim.nx % sim.ny);
    const int k = static_cast<int>(cell / (static_cast<long long>(sim.nx) * sim.ny));
    surfaceCells[cell] = nearEmptyCell(cellCount, sim, i, j, k, reach, wallsAreSurface != 0) ? 1 : 0;
}

__global__ void kSpMarkP(const float4* positions, const std::uint32_t* flags, long long count,
                         std::uint32_t materialMask, SpGrid grid, GridP sim, const std::uint8_t* surfaceCells,
                         std::uint8_t* marked) {
    const long long p = threadIndex();
    if (p >= count || !keepsMaterial(materialMask, flags, p)) return;
    const float3 world = make_float3(positions[p].x, positions[p].y, positions[p].z);
    if (!particleMarksBrick(world, surfaceCells, sim)) return;
    marked[brickOfPosition(grid, world)] = 1;
}

__global__ void kSpDilate(const std::uint8_t* marked, std::uint8_t* dilated, SpGrid grid, int reach) {
    const long long brick = threadIndex();
    if (brick >= brickGridCount(grid)) return;
    dilated[brick] = brickInReach(marked, grid, brick, reach) ? 1 : 0;
}

__global__ void kSpLeaveOutDeep(std::uint8_t* dilated, SpGrid grid, LiquidDepth depth) {
    const long long brick = threadIndex();
    if (brick < brickGridCount(grid) && dilated[brick] && brickDeepInside(grid, brick, depth))
        dilated[brick] = 0;
}

// Counts the active bricks (slotBricks null), or lists them in the slots they take from the counter and
// marks every brick unassigned; kSpSlotTable then enters the slots of the sorted list.
__global__ void kSpAssign(const std::uint8_t* dilated, long long bricks, std::int32_t* slots,
                          std::int32_t* slotBricks, long long capacity, std::int32_t* counter) {
    const long long brick = threadIndex();
    if (brick >= bricks) return;
    if (slotBricks) slots[brick] = -1;
    if (!dilated[brick]) return;
    const int slot = atomicAdd(counter, 1);
    if (slotBricks && slot < capacity) slotBricks[slot] = static_cast<std::int32_t>(brick);
}

__global__ void kSpSlotTable(const std::int32_t* slotBricks, long long active, std::int32_t* slots) {
    const long long slot = threadIndex();
    if (slot < active) slots[slotBricks[slot]] = static_cast<std::int32_t>(slot);
}

namespace {

int readCounter(const std::int32_t* counter) {
    std::int32_t value = 0;
    if (cudaMemcpy(&value, counter, sizeof value, cudaMemcpyDeviceToHost) != cudaSuccess) {
        cudaGetLastError();
        return -1;
    }
    return value;
}

// Distance in simulation cells along the axes within which an empty cell makes a particle a surface
// particle: one cell beyond the kernel, 2..6.
int surfaceReach(float splatRadius) {
    return std::clamp(static_cast<int>(std::ceil(splatRadius)) + 1, 2, 6);
}

// Bricks around a marked brick that the kernels of its particles (stretched by anisotropy) can reach, plus
// one, at most 3.
int brickReach(const MesherParams& params, float refinement) {
    const double stretch = params.anisotropy > 0.01f ? 2.6 : 1.0;
    const double fineCells = stretch * params.splatRadius * refinement + 1.0;
    return std::min(3, static_cast<int>(std::ceil(fineCells / kBrickSide)) + 1);
}

long long countActiveBricks(const SpGrid& grid) {
    const SparseBrickBuffers& b = g_solver.mesher.sparse;
    const long long bricks = brickGridCount(grid);
    deviceZero(b.counter, 1);
    KFX_LAUNCH(kSpAssign, blocksFor(bricks), kBlockThreads)
    (b.dilated, bricks, nullptr, nullptr, 0LL, b.counter);
    return readCounter(b.counter);
}

void releaseAfterRefusal() {
    freeSparseBricks(g_solver.mesher.sparse);
    cudaGetLastError();
}

bool allocateStorage(SparseBrickBuffers& b, long long active, bool positionSums, bool attribute) {
    const long long floats = active * kBrickNodes;
    bool allocated =
        deviceAlloc(b.slotBricks, active) == cudaSuccess && deviceAlloc(b.weight, floats) == cudaSuccess &&
        deviceAlloc(b.field, floats) == cudaSuccess && deviceAlloc(b.scratch, floats) == cudaSuccess;
    for (float*& sum : b.positionSum)
        allocated = allocated && (!positionSums || deviceAlloc(sum, floats) == cudaSuccess);
    return allocated && (!attribute || deviceAlloc(b.attribute, floats) == cudaSuccess);
}

// Sorts the listed bricks so that slots follow brick order whatever order the blocks ran in.
bool sortSlotList(std::int32_t* slotBricks, long long active) {
    std::vector<std::int32_t> bricks(static_cast<std::size_t>(active));
    const std::size_t bytes = bytesOf<std::int32_t>(active);
    if (cudaMemcpy(bricks.data(), slotBricks, bytes, cudaMemcpyDeviceToHost) != cudaSuccess) return false;
    std::sort(bricks.begin(), bricks.end());
    return cudaMemcpy(slotBricks, bricks.data(), bytes, cudaMemcpyHostToDevice) == cudaSuccess;
}

} // namespace

SpGrid planBrickGrid(const GridP& sim, float refinement) {
    const float l = sim.h / refinement;
    SpGrid grid{};
    grid.nodes = GridP{axisNodes(static_cast<double>(sim.nx) * sim.h, l),
                       axisNodes(static_cast<double>(sim.ny) * sim.h, l),
                       axisNodes(static_cast<double>(sim.nz) * sim.h, l),
                       l,
                       sim.ox,
                       sim.oy,
                       sim.oz};
    grid.bx = (grid.nodes.nx + kBrickSide - 1) / kBrickSide;
    grid.by = (grid.nodes.ny + kBrickSide - 1) / kBrickSide;
    grid.bz = (grid.nodes.nz + kBrickSide - 1) / kBrickSide;
    return grid;
}

bool prepareBrickGrid(const SpGrid& grid) {
    SparseBrickBuffers& b = g_solver.mesher.sparse;
    const long long bricks = brickGridCount(grid);
    if (b.brickCapacity < bricks || !b.counter) {
        deviceFree(b.marked);
        deviceFree(b.dilated);
        deviceFree(b.slots);
        b.brickCapacity = 0;
        if (deviceAlloc(b.marked, bricks) != cudaSuccess || deviceAlloc(b.dilated, bricks) != cudaSuccess ||
            deviceAlloc(b.slots, bricks) != cudaSuccess ||
            (!b.counter && deviceAlloc(b.counter, 1) != cudaSuccess)) {
            releaseAfterRefusal();
            return false;
        }
        b.brickCapacity = bricks;
    }
    deviceZero(b.marked, bricks);
    return true;
}

long long activateBricks(const MesherParams& params, const SpGrid& grid, float refinement) {
    const SolverState& s = g_solver;
    const SparseBrickBuffers& b = s.mesher.sparse;
    const long long bricks = brickGridCount(grid);
    const GridP& sim = s.config.grid;
    // Whether a cell lies near the surface is found once for all the particles in it.
    std::uint8_t* surfaceCells = nullptr;
    if (s.grid.cellCount) {
        // Zeroed, so that if the flags' launch fails no particle marks and the pass yields nothing.
        if (deviceAlloc(surfaceCells, cellCountOf(sim)) != cudaSuccess ||
            deviceZero(surfaceCells, cellCountOf(sim)) != cudaSuccess) {
            deviceFree(surfaceCells);
            releaseAfterRefusal();
            return -1;
        }
        KFX_LAUNCH(kSpSurfaceCells, blocksFor(cellCountOf(sim)), kBlockThreads)
        (s.grid.cellCount, sim, surfaceReach(params.splatRadius), params.closedWalls ? 1 : 0, surfaceCells);
    }
    KFX_LAUNCH(kSpMarkP, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.flags, s.pool.live, params.materialMask, grid, sim, surfaceCells, b.marked);
    deviceFree(surfaceCells);
    KFX_LAUNCH(kSpDilate, blocksFor(bricks), kBlockThreads)
    (b.marked, b.dilated, grid, brickReach(params, refinement));
    return countActiveBricks(grid);
}

long long leaveOutDeepBricks(const SpGrid& grid, const LiquidDepth& depth, long long active) {
    if (!depth.depth) return active;
    KFX_LAUNCH(kSpLeaveOutDeep, blocksFor(brickGridCount(grid)), kBlockThreads)
    (g_solver.mesher.sparse.dilated, grid, depth);
    return countActiveBricks(grid);
}

long long brickStorageBytes(long long active, bool positionSums, bool attribute) {
    const long long floatsPerNode = (positionSums ? 6 : 3) + (attribute ? 1 : 0);
    return (active * kBrickNodes * floatsPerNode + active) * 4;
}

bool assignBrickStorage(SpGrid& grid, long long active, bool positionSums, bool attribute) {
    SparseBrickBuffers& b = g_solver.mesher.sparse;
    if (b.slotCapacity < active || (positionSums && !b.hasPositionSums) || (attribute && !b.hasAttribute)) {
        deviceFree(b.slotBricks);
        for (float** storage : {&b.weight, &b.field, &b.scratch, &b.positionSum[0], &b.positionSum[1],
                                &b.positionSum[2], &b.attribute})
            deviceFree(*storage);
        b.slotCapacity = 0;
        if (!allocateStorage(b, active, positionSums, attribute)) {
            releaseAfterRefusal();
            return false;
        }
        b.slotCapacity = active;
        b.hasPositionSums = positionSums;
        b.hasAttribute = attribute;
    }
    const long long bricks = brickGridCount(grid);
    deviceZero(b.counter, 1);
    KFX_LAUNCH(kSpAssign, blocksFor(bricks), kBlockThreads)
    (b.dilated, bricks, b.slots, b.slotBricks, b.slotCapacity, b.counter);
    if (!sortSlotList(b.slotBricks, active)) {
        releaseAfterRefusal();
        return false;
    }
    KFX_LAUNCH(kSpSlotTable, blocksFor(active), kBlockThreads)(b.slotBricks, active, b.slots);
    grid.slots = b.slots;
    grid.slotBricks = b.slotBricks;
    grid.active = static_cast<std::int32_t>(active);

    const long long floats = active * kBrickNodes;
    deviceZero(b.weight, floats);
    if (positionSums)
        for (float* sum : b.positionSum)
            deviceZero(sum, floats);
    if (attribute) deviceZero(b.attribute, floats);
    return true;
}

} // namespace FluidCuda
