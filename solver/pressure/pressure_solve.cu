// The pressure Poisson solve over liquid cells: a Jacobi-preconditioned conjugate gradient over the
// substep's liquid-cell list, or plain Jacobi sweeps over the grid. The conjugate gradient keeps r, z and q
// per listed cell and p per grid cell (A p reads it at the neighbours). Its dot products are summed in
// double per block on the device into one word per block and slot, and a one-thread-per-slot kernel adds
// those words in block order: a sum taken in whatever order blocks finished would change the last bits,
// then alpha and beta, then the pressure, and a re-run of a scene would not repeat. The kernels work out
// alpha from the slots themselves, so an iteration is five launches and one 48-byte read-back. The reducing
// kernels keep every thread to the block reduction, out-of-range ones adding 0.
#include "solver/pressure/pressure.h"

#include "solver/core/block_partials.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/launch_shape.h"
#include "solver/pressure/liquid_cells.cuh"
#include "solver/pressure/pressure.cuh"

#include <algorithm>
#include <cmath>
#include <utility>

namespace FluidCuda {
namespace {

// Slots of the dot-product buffer. r.z and p.q alternate between two slots by iteration parity: an
// iteration reads the r.z of the last and sums the next one.
enum DotSlot { kDotRz0 = 0, kDotRz1 = 1, kDotPq0 = 2, kDotPq1 = 3, kDotBb = 4, kDotRr = 5, kDotSlots = 6 };

constexpr unsigned slotBit(int slot) {
    return 1u << slot;
}

constexpr double kPi = 3.14159265358979323846;

// The weight of sweep k of the Chebyshev semi-iteration for a Jacobi sweep of spectral radius `radius`,
// from the weight of sweep k - 1: 1 for the first sweep, then 1 / (1 - r^2 / 2), then 1 / (1 - r^2 w / 4).
// Radius 0 keeps every weight at 1, the unweighted sweep.
double chebyshevWeight(int sweep, double radius, double previous) {
    const double r2 = radius * radius;
    if (sweep == 0) return 1.0;
    return 1.0 / (1.0 - (sweep == 1 ? r2 / 2.0 : r2 * previous / 4.0));
}

} // namespace

// r = b - A x with b = -divergence h^2, z = r / d, p = z; sums r.z and b.b.
__global__ void kPcgInit(const long long* liquid, long long count, const float* pressure,
                         const float* divergence, PressureCells cells, GridP grid, int mask, float h2,
                         float* r, float* z, float* p, double* partials) {
    const long long t = threadIndex();
    double rz = 0.0, bb = 0.0;
    if (t < count) {
        const long long cell = listedCell(liquid, t);
        float ri = 0.0f, zi = 0.0f;
        if (isPressureCell(cells, cell)) {
            const PressureRow row = pressureRow(pressure, cells, grid, mask, cell);
            const float b = -divergence[cell] * h2;
            ri = b - (row.diagonal * pressure[cell] - row.neighbourSum);
            zi = preconditioned(ri, row.diagonal);
            rz = static_cast<double>(ri) * zi;
            bb = static_cast<double>(b) * b;
        }
        r[t] = ri;
        z[t] = zi;
        p[cell] = zi;
    }
    kfxBlockPartial(blockPartial(partials, kDotRz0), rz);
    kfxBlockPartial(blockPartial(partials, kDotBb), bb);
}

// q = A p over liquid cells (0 elsewhere); sums p.q into its slot for this iteration.
__global__ void kPcgApplyA(const long long* liquid, long long count, const float* p, PressureCells cells,
                           GridP grid, int mask, float* q, double* partials, int parity) {
    const long long t = threadIndex();
    double pq = 0.0;
    if (t < count) {
        const long long cell = listedCell(liquid, t);
        float qi = 0.0f;
        if (isPressureCell(cells, cell)) {
            const PressureRow row = pressureRow(p, cells, grid, mask, cell);
            qi = row.diagonal * p[cell] - row.neighbourSum;
            pq = static_cast<double>(p[cell]) * qi;
        }
        q[t] = qi;
    }
    kfxBlockPartial(blockPartial(partials, kDotPq0 + parity), pq);
}

// alpha = r.z / p.q; x += alpha p, r -= alpha q, z = r / d over liquid cells; sums the new r.z and r.r. With
// p.q not above 1e-30 the solve has broken down: nothing changes and the host stops.
__global__ void kPcgUpdate(const long long* liquid, long long count, float* pressure, float* r, float* z,
                           const float* p, const float* q, PressureCells cells, GridP grid, int mask,
                           const double* dots, double* partials, int parity) {
    const long long t = threadIndex();
    const double pq = dots[kDotPq0 + parity];
    double rz = 0.0, rr = 0.0;
    if (t < count && pq > 1e-30) {
        const long long cell = listedCell(liquid, t);
        if (isPressureCell(cells, cell)) {
            const float alpha = static_cast<float>(dots[kDotRz0 + parity] / pq);
            pressure[cell] += alpha * p[cell];
            const float ri = r[t] - alpha * q[t];
            const float zi = preconditioned(ri, pressureRow(nullptr, cells, grid, mask, cell).diagonal);
            r[t] = ri;
            z[t] = zi;
            rz = static_cast<double>(ri) * zi;
            rr = static_cast<double>(ri) * ri;
        }
    }
    kfxBlockPartial(blockPartial(partials, kDotRz0 + (parity ^ 1)), rz);
    kfxBlockPartial(blockPartial(partials, kDotRr), rr);
}

// One thread per slot in slots: the slot's block words added in block order into dots, and zeroed for the
// next kernel that sums into them.
__global__ void kPcgSumPartials(double* partials, long long blocks, unsigned slots, double* dots) {
    const long long t = threadIndex();
    if (t >= kDotSlots || !((slots >> t) & 1u)) return;
    double* row = partials + t * blocks;
    double sum = 0.0;
    for (long long b = 0; b < blocks; ++b) {
        sum += row[b];
        row[b] = 0.0;
    }
    dots[t] = sum;
}

__global__ void kPcgDir(const long long* liquid, long long count, float* p, const float* z,
                        PressureCells cells, float beta) {
    const long long t = threadIndex();
    if (t >= count) return;
    const long long cell = listedCell(liquid, t);
    p[cell] = isPressureCell(cells, cell) ? z[t] + beta * p[cell] : 0.0f;
}

// One sweep into pressureAlt over every cell: on liquid cells the Jacobi value (sum of liquid neighbours -
// divergence h^2) / d, weighted as kJacobiPacked's, 0 off liquid.
template <bool Weighted>
__global__ void kJacobi(const float* pressure, float* pressureAlt, const float* divergence,
                        PressureCells cells, GridP grid, float h2, int mask, const float* from,
                        float weight) {
    const long long t = threadIndex();
    if (t >= cellCountOf(grid)) return;
    float value = 0.0f;
    if (isPressureCell(cells, t)) {
        const PressureRow row = pressureRow(pressure, cells, grid, mask, t);
        value = weightedSweep<Weighted>(preconditioned(row.neighbourSum - divergence[t] * h2, row.diagonal),
                                        from, t, weight);
    }
    pressureAlt[t] = value;
}

// Both pressure arrays at 0 off the liquid cells: the listed sweeps write only liquid cells, and a cell
// without liquid must end the solve with no pressure whichever array the last sweep wrote.
__global__ void kClearDryPressure(float* pressure, float* pressureAlt, PressureCells in, long long cells) {
    const long long t = threadIndex();
    if (t >= cells || isPressureCell(in, t)) return;
    pressure[t] = 0.0f;
    pressureAlt[t] = 0.0f;
}

// The listed cells' rows, packed once for all the sweeps of a solve, and, given a word, the longest run of
// liquid cells in a column, counted by the run's lowest cell and kept by one atomic maximum per block.
__global__ void kPackPressureRows(const long long* liquid, long long count, PressureCells cells, GridP grid,
                                  int mask, PackedPressureRow* rows, std::uint32_t* deepestRun) {
    const long long t = threadIndex();
    int run = 0;
    if (t < count) {
        rows[t] = packedPressureRow(cells, grid, mask, liquid[t]);
        if (deepestRun) run = liquidRunAbove(cells.cellCount, cells.solidMask, grid, liquid[t]);
    }
    if (deepestRun) kfxBlockMax(deepestRun, static_cast<std::uint32_t>(run)); // the same for every thread
}

// List entries one lane-shaped thread of the packed sweep takes (solver/core/launch_shape.h). Liquid lies in
// runs along x, and the list is in index order: sixteen entries that name sixteen neighbouring cells are
// swept side by side.
constexpr int kSweepRun = 16;

// kJacobi's sweep on the listed cells from their packed rows: the same sums, in the same order. A row reads
// only liquid neighbours, which every sweep writes. Run entries a thread; in runs, a run of neighbouring
// cells whose neighbours all lie in the grid takes its sums side by side (packedNeighbourSumReadingAll),
// into values of its own first (the arrays might overlap, as far as the compiler knows).
template <bool Weighted, int Run>
__global__ void kJacobiPacked(const long long* liquid, const PackedPressureRow* rows, long long count,
                              const float* pressure, float* pressureAlt, const float* divergence, GridP grid,
                              float h2, const float* from, float weight) {
    const long long first = threadIndex() * Run;
    if (first >= count) return;
    const long long end = runEnd(first, count, Run);
    const long long cell = liquid[first];
    const long long line = grid.nx, layer = line * grid.ny;
    if (Run > 1 && end - first == Run && liquid[end - 1] == cell + Run - 1 && cell >= layer &&
        cell + Run - 1 + layer < cellCountOf(grid)) {
        const NeighbourSteps steps = neighbourSteps(grid);
        float value[Run];
        for (int i = 0; i < Run; ++i) {
            const long long c = cell + i;
            const PackedPressureRow row = rows[first + i];
            value[i] = weightedSweep<Weighted>(
                preconditioned(packedNeighbourSumReadingAll(pressure, steps, c, row) - divergence[c] * h2,
                               row.diagonal),
                from, c, weight);
        }
        for (int i = 0; i < Run; ++i)
            pressureAlt[cell + i] = value[i];
        return;
    }
    for (long long t = first; t < end; ++t) {
        const long long at = liquid[t];
        const PackedPressureRow row = rows[t];
        pressureAlt[at] = weightedSweep<Weighted>(
            preconditioned(packedNeighbourSum(pressure, grid, at, row) - divergence[at] * h2, row.diagonal),
            from, at, weight);
    }
}

// kPackPressureRows' count of the deepest run for a solve without the list: one thread per cell.
__global__ void kDeepestLiquidRun(const std::int32_t* cellCount, const std::uint8_t* solidMask, GridP grid,
                                  std::uint32_t* deepestRun) {
    const long long t = threadIndex();
    const bool liquid = t < cellCountOf(grid) && isLiquidCell(cellCount, solidMask, t);
    kfxBlockMax(deepestRun,
                static_cast<std::uint32_t>(liquid ? liquidRunAbove(cellCount, solidMask, grid, t) : 0));
}

namespace {

void freeConjugateGradientArrays(PressureWork& work) {
    for (float** array : {&work.r, &work.z, &work.p, &work.q})
        deviceFree(*array);
    deviceFree(work.dotPartials);
    work.cells = 0;
}

long long dotPartialWords(long long cells) {
    return kDotSlots * static_cast<long long>(blocksFor(cells));
}

// The four work arrays at the current cell count and the dot buffer; on failure the arrays are gone, the
// error is cleared and the caller falls back to Jacobi (the next substep tries again).
bool conjugateGradientReady(PressureWork& work, long long cells) {
    bool ready = work.cells >= cells && work.r && work.z && work.p && work.q && work.dotPartials;
    if (!ready) {
        freeConjugateGradientArrays(work);
        ready = deviceAlloc(work.r, cells) == cudaSuccess && deviceAlloc(work.z, cells) == cudaSuccess &&
                deviceAlloc(work.p, cells) == cudaSuccess && deviceAlloc(work.q, cells) == cudaSuccess &&
                deviceAlloc(work.dotPartials, dotPartialWords(cells)) == cudaSuccess;
        if (ready)
            work.cells = cells;
        else
            freeConjugateGradientArrays(work);
    }
    if (ready && !work.dots) ready = deviceAlloc(work.dots, kDotSlots) == cudaSuccess;
    if (!ready) cudaGetLastError();
    return ready;
}

bool readDots(const PressureWork& work, double (&dots)[kDotSlots]) {
    return cudaMemcpy(dots, work.dots, sizeof dots, cudaMemcpyDeviceToHost) == cudaSuccess;
}

} // namespace

int conjugateGradient(const MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid,
                      int openSides, int maxIterations) {
    if (liquid.count <= 0) return 0;
    const unsigned blocks = blocksFor(liquid.count);
    const float h2 = g.h * g.h;
    double dots[kDotSlots] = {};
    // Fresh words hold whatever memory held; after this every sum leaves the words it read at zero.
    if (cudaMemset(work.dotPartials, 0, dotPartialWords(liquid.count) * sizeof(double)) != cudaSuccess)
        return 0;
    const auto sumPartials = [&](unsigned slots) {
        KFX_LAUNCH(kPcgSumPartials, 1, kBlockThreads)(work.dotPartials, blocks, slots, work.dots);
    };
    KFX_LAUNCH(kPcgInit, blocks, kBlockThreads)
    (liquid.cells, liquid.count, m.pressure, m.divergence, pressureCellsOf(m), g, openSides, h2, work.r,
     work.z, work.p, work.dotPartials);
    sumPartials(slotBit(kDotRz0) | slotBit(kDotBb));
    if (!readDots(work, dots)) return 0;
    double rz = dots[kDotRz0];
    const double bb = dots[kDotBb];
    int iterations = 0;
    // A failed copy stops the solve: with the device in error nothing it reads back can be trusted.
    for (int parity = 0; rz > 1e-30; parity ^= 1) {
        KFX_LAUNCH(kPcgApplyA, blocks, kBlockThreads)
        (liquid.cells, liquid.count, work.p, pressureCellsOf(m), g, openSides, work.q, work.dotPartials,
         parity);
        sumPartials(slotBit(kDotPq0 + parity));
        KFX_LAUNCH(kPcgUpdate, blocks, kBlockThreads)
        (liquid.cells, liquid.count, m.pressure, work.r, work.z, work.p, work.q, pressureCellsOf(m), g,
         openSides, work.dots, work.dotPartials, parity);
        sumPartials(slotBit(kDotRz0 + (parity ^ 1)) | slotBit(kDotRr));
        if (!readDots(work, dots) || !(dots[kDotPq0 + parity] > 1e-30)) break;
        ++iterations;
        const double nextRz = dots[kDotRz0 + (parity ^ 1)];
        if (dots[kDotRr] <= 1e-8 * bb || iterations >= maxIterations) break;
        KFX_LAUNCH(kPcgDir, blocks, kBlockThreads)
        (liquid.cells, liquid.count, work.p, work.z, pressureCellsOf(m), static_cast<float>(nextRz / rz));
        rz = nextRz;
    }
    return iterations;
}

double jacobiRadiusForDepth(int depth) {
    if (depth <= 0) return 0.0;
    // Four neighbours across and two along the column, of six: (4 + 2 cos theta) / 6, with the quarter wave
    // theta = pi / (2 depth + 1) of a column held at 0 above its top and closed below its floor.
    return 1.0 - (1.0 - std::cos(kPi / (2.0 * depth + 1.0))) / 3.0;
}

double chebyshevRadiusLimit(int sweeps) {
    if (sweeps <= 0) return 0.0;
    return 1.0 / std::cosh(std::acosh(7.0) / sweeps);
}

namespace {

// The word the deepest column run is counted into, zeroed; null when it cannot be had.
std::uint32_t* zeroedDepthWord(PressureWork& work) {
    if ((work.deepestRun || deviceAlloc(work.deepestRun, 1) == cudaSuccess) &&
        deviceZero(work.deepestRun, 1) == cudaSuccess)
        return work.deepestRun;
    cudaGetLastError();
    return nullptr;
}

// The depth counted into the word; 0 without it or when it cannot be read back.
int readDepth(const std::uint32_t* word) {
    std::uint32_t run = 0;
    if (!word || cudaMemcpy(&run, word, sizeof run, cudaMemcpyDeviceToHost) != cudaSuccess) return 0;
    return static_cast<int>(run);
}

template <bool Weighted>
void sweepOnce(MacGrid& m, const GridP& g, const LiquidCellList& liquid, bool listed, int openSides, float h2,
               const float* from, float weight) {
    if (listed) {
        launchRuns<kSweepRun>(liquid.count, [&](auto run, unsigned blocks, int threads) {
            KFX_LAUNCH((kJacobiPacked<Weighted, decltype(run)::value>), blocks, threads)
            (liquid.cells, liquid.rows, liquid.count, m.pressure, m.pressureAlt, m.divergence, g, h2, from,
             weight);
        });
    } else {
        KFX_LAUNCH(kJacobi<Weighted>, blocksFor(cellCountOf(g)), kBlockThreads)
        (m.pressure, m.pressureAlt, m.divergence, pressureCellsOf(m), g, h2, openSides, from, weight);
    }
}

} // namespace

int jacobiSweeps(MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid, int openSides,
                 int sweeps) {
    const float h2 = g.h * g.h;
    const bool listed = liquid.cells && liquid.rows;
    if (listed) {
        KFX_LAUNCH(kClearDryPressure, blocksFor(cellCountOf(g)), kBlockThreads)
        (m.pressure, m.pressureAlt, pressureCellsOf(m), cellCountOf(g));
        if (liquid.count <= 0) return sweeps;
    }
    std::uint32_t* const depthWord = zeroedDepthWord(work);
    if (listed) {
        KFX_LAUNCH(kPackPressureRows, blocksFor(liquid.count), kBlockThreads)
        (liquid.cells, liquid.count, pressureCellsOf(m), g, openSides, liquid.rows, depthWord);
    } else if (depthWord) {
        KFX_LAUNCH(kDeepestLiquidRun, blocksFor(cellCountOf(g)), kBlockThreads)
        (m.cellCount, m.solidMask, g, depthWord);
    }
    // The solve's error leaves each mode of the Jacobi sweep times a polynomial P of the sweep. Its leftover
    // comes back: the velocity keeps the divergence the solve left, and the next substep starts from this
    // pressure, so a mode with P below -1/3 grows from substep to substep; one with P in [0, 1) dies away.
    // The sweeps therefore run as two equal Chebyshev runs (and one half-weighted sweep for an odd count),
    // whose product Q^2 is never negative whatever the true spectrum. The weights are for the deepest
    // column's radius, but no closer to 1 than chebyshevRadiusLimit: near 1 they barely damp the short
    // modes, which the changing set of liquid cells keeps stirring. The divergence a solve leaves in them
    // bunches the particles cell by cell: left a quarter, a sloshing tank packed its floor rows half as dense
    // again within seconds; left a fiftieth, it stays even.
    const double radius =
        std::min(jacobiRadiusForDepth(readDepth(depthWord)), chebyshevRadiusLimit(sweeps / 2));
    const auto sweep = [&](const float* from, float weight) {
        if (weight == 1.0f)
            sweepOnce<false>(m, g, liquid, listed, openSides, h2, nullptr, 1.0f);
        else
            sweepOnce<true>(m, g, liquid, listed, openSides, h2, from, weight);
        std::swap(m.pressure, m.pressureAlt);
    };
    if (sweeps % 2 == 1) sweep(m.pressure, 0.5f);
    for (int run = 0; run < 2; ++run) {
        double weight = 1.0;
        for (int n = 0; n < sweeps / 2; ++n) {
            weight = chebyshevWeight(n, radius, weight);
            sweep(m.pressureAlt, static_cast<float>(weight));
        }
    }
    return sweeps;
}

int solvePressure(MacGrid& m, PressureWork& work, const GridP& g, const LiquidCellList& liquid, int openSides,
                  int solverKind, int iterations) {
    const int maxIterations = std::max(1, iterations);
    if (solverKind == 1 && conjugateGradientReady(work, cellCountOf(g)))
        return conjugateGradient(m, work, g, liquid, openSides, maxIterations);
    return jacobiSweeps(m, work, g, liquid, openSides, maxIterations);
}

} // namespace FluidCuda
