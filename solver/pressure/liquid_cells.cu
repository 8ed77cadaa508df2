// The liquid-cell list: each thread counts the liquid cells of one segment of 32, the counts are scanned
// into offsets (the particle sort's exclusive scan), and each segment's thread then writes its cells at its
// offset. Every write lands at a place fixed by the cell
// index, so the list is in index order whatever order the blocks run in.
#include "solver/pressure/liquid_cells.h"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/pressure/liquid_cells.cuh"
#include "solver/core/exclusive_scan.h"
#include "solver/pressure/pressure.cuh"

namespace FluidCuda {

__global__ void kCountLiquidSegments(PressureCells in, long long cells, std::int32_t* segmentCounts,
                                     long long segments) {
    const long long s = threadIndex();
    if (s >= segments) return;
    const long long first = s * kLiquidSegmentCells;
    const long long end = min(first + kLiquidSegmentCells, cells);
    std::int32_t count = 0;
    for (long long cell = first; cell < end; ++cell)
        count += isPressureCell(in, cell);
    segmentCounts[s] = count;
}

__global__ void kScatterLiquidSegments(PressureCells in, long long cells, const std::int32_t* segmentOffsets,
                                       long long segments, long long* list) {
    const long long s = threadIndex();
    if (s >= segments) return;
    long long out = segmentOffsets[s];
    const long long first = s * kLiquidSegmentCells;
    const long long end = min(first + kLiquidSegmentCells, cells);
    for (long long cell = first; cell < end; ++cell)
        if (isPressureCell(in, cell)) list[out++] = cell;
}

namespace {

long long segmentsOf(long long cells) {
    return (cells + kLiquidSegmentCells - 1) / kLiquidSegmentCells;
}

} // namespace

bool liquidListReady(PressureWork& work, long long cells) {
    if (work.liquidCapacity >= cells && work.liquidCells && work.liquidRows && work.segmentCounts &&
        work.segmentOffsets && work.scanScratch)
        return true;
    freeLiquidCellList(work);
    const long long segments = segmentsOf(cells);
    if (deviceAlloc(work.liquidCells, cells) == cudaSuccess && deviceAlloc(work.liquidRows, cells) == cudaSuccess &&
        deviceAlloc(work.segmentCounts, segments) == cudaSuccess &&
        deviceAlloc(work.segmentOffsets, segments + 1) == cudaSuccess &&
        deviceAlloc(work.scanScratch, scanScratchCount(segments) + 1) == cudaSuccess) {
        work.liquidCapacity = cells;
        return true;
    }
    freeLiquidCellList(work);
    cudaGetLastError();
    return false;
}

void freeLiquidCellList(PressureWork& work) {
    deviceFree(work.liquidCells);
    deviceFree(work.liquidRows);
    deviceFree(work.segmentCounts);
    deviceFree(work.segmentOffsets);
    deviceFree(work.scanScratch);
    work.liquidCapacity = 0;
}

LiquidCellList listLiquidCells(PressureWork& work, const MacGrid& m, const GridP& g) {
    const long long cells = cellCountOf(g);
    const LiquidCellList everyCell{nullptr, cells, nullptr};
    if (cells <= 0 || !liquidListReady(work, cells)) return everyCell;
    const long long segments = segmentsOf(cells);
    KFX_LAUNCH(kCountLiquidSegments, blocksFor(segments), kBlockThreads)
    (pressureCellsOf(m), cells, work.segmentCounts, segments);
    scanExclusive(work.segmentCounts, segments, work.segmentOffsets, work.scanScratch);
    KFX_LAUNCH(kScatterLiquidSegments, blocksFor(segments), kBlockThreads)
    (pressureCellsOf(m), cells, work.segmentOffsets, segments, work.liquidCells);
    std::int32_t count = 0;
    // A failed copy leaves the device's error for the step to see; the sweeps then cover every cell.
    if (cudaMemcpy(&count, work.segmentOffsets + segments, sizeof count, cudaMemcpyDeviceToHost) !=
        cudaSuccess)
        return everyCell;
    return LiquidCellList{work.liquidCells, count, work.liquidRows};
}

} // namespace FluidCuda
