// The liquid-cell list: each thread counts the liquid cells of one segment of 32, one thread per group of
// 256 segments turns the counts into offsets within the group, one thread scans the group totals, and each
// segment's thread then writes its cells at its offset. Every write lands at a place fixed by the cell
// index, so the list is in index order whatever order the blocks run in.
#include "solver/liquid_cells.h"

#include "solver/device_memory.h"
#include "solver/launch.h"
#include "solver/liquid_cells.cuh"
#include "solver/pressure.cuh"

namespace FluidCuda {

__global__ void kCountLiquidSegments(const std::int32_t* cellCount, const std::uint8_t* solidMask,
                                     long long cells, std::int32_t* segmentCounts, long long segments) {
    const long long s = threadIndex();
    if (s >= segments) return;
    const long long first = s * kLiquidSegmentCells;
    const long long end = min(first + kLiquidSegmentCells, cells);
    std::int32_t count = 0;
    for (long long cell = first; cell < end; ++cell)
        count += isLiquidCell(cellCount, solidMask, cell);
    segmentCounts[s] = count;
}

// Segment counts become exclusive offsets within their group; the group's total goes to groupOffsets.
__global__ void kScanSegmentGroups(std::int32_t* segmentCounts, long long segments, long long* groupOffsets,
                                   long long groups) {
    const long long group = threadIndex();
    if (group >= groups) return;
    const long long first = group * kLiquidGroupSegments;
    const long long end = min(first + kLiquidGroupSegments, segments);
    std::int32_t running = 0;
    for (long long s = first; s < end; ++s) {
        const std::int32_t count = segmentCounts[s];
        segmentCounts[s] = running;
        running += count;
    }
    groupOffsets[group] = running;
}

// Group totals become exclusive offsets; groupOffsets[groups] receives the number of liquid cells.
__global__ void kScanGroups(long long* groupOffsets, long long groups) {
    if (threadIndex() != 0) return;
    long long running = 0;
    for (long long group = 0; group < groups; ++group) {
        const long long total = groupOffsets[group];
        groupOffsets[group] = running;
        running += total;
    }
    groupOffsets[groups] = running;
}

__global__ void kScatterLiquidSegments(const std::int32_t* cellCount, const std::uint8_t* solidMask,
                                       long long cells, const std::int32_t* segmentOffsets,
                                       const long long* groupOffsets, long long segments, long long* list) {
    const long long s = threadIndex();
    if (s >= segments) return;
    long long out = groupOffsets[s / kLiquidGroupSegments] + segmentOffsets[s];
    const long long first = s * kLiquidSegmentCells;
    const long long end = min(first + kLiquidSegmentCells, cells);
    for (long long cell = first; cell < end; ++cell)
        if (isLiquidCell(cellCount, solidMask, cell)) list[out++] = cell;
}

namespace {

long long segmentsOf(long long cells) {
    return (cells + kLiquidSegmentCells - 1) / kLiquidSegmentCells;
}

long long groupsOf(long long segments) {
    return (segments + kLiquidGroupSegments - 1) / kLiquidGroupSegments;
}

// The list and its scan arrays for the current cell count, grown with it like the solver's work arrays.
bool liquidListReady(PressureWork& work, long long cells) {
    if (work.liquidCapacity >= cells && work.liquidCells && work.segmentCounts && work.groupOffsets)
        return true;
    freeLiquidCellList(work);
    const long long segments = segmentsOf(cells);
    if (deviceAlloc(work.liquidCells, cells) == cudaSuccess &&
        deviceAlloc(work.segmentCounts, segments) == cudaSuccess &&
        deviceAlloc(work.groupOffsets, groupsOf(segments) + 1) == cudaSuccess) {
        work.liquidCapacity = cells;
        return true;
    }
    freeLiquidCellList(work);
    cudaGetLastError();
    return false;
}

} // namespace

void freeLiquidCellList(PressureWork& work) {
    deviceFree(work.liquidCells);
    deviceFree(work.segmentCounts);
    deviceFree(work.groupOffsets);
    work.liquidCapacity = 0;
}

LiquidCellList listLiquidCells(PressureWork& work, const MacGrid& m, const GridP& g) {
    const long long cells = cellCountOf(g);
    const LiquidCellList everyCell{nullptr, cells};
    if (cells <= 0 || !liquidListReady(work, cells)) return everyCell;
    const long long segments = segmentsOf(cells);
    const long long groups = groupsOf(segments);
    KFX_LAUNCH(kCountLiquidSegments, blocksFor(segments), kBlockThreads)
    (m.cellCount, m.solidMask, cells, work.segmentCounts, segments);
    KFX_LAUNCH(kScanSegmentGroups, blocksFor(groups), kBlockThreads)
    (work.segmentCounts, segments, work.groupOffsets, groups);
    KFX_LAUNCH(kScanGroups, 1, 1)(work.groupOffsets, groups);
    KFX_LAUNCH(kScatterLiquidSegments, blocksFor(segments), kBlockThreads)
    (m.cellCount, m.solidMask, cells, work.segmentCounts, work.groupOffsets, segments, work.liquidCells);
    long long count = 0;
    // A failed copy leaves the device's error for the step to see; the sweeps then cover every cell.
    if (cudaMemcpy(&count, work.groupOffsets + groups, sizeof count, cudaMemcpyDeviceToHost) != cudaSuccess)
        return everyCell;
    return LiquidCellList{work.liquidCells, count};
}

} // namespace FluidCuda
