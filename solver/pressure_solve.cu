// The pressure Poisson solve over liquid cells: a Jacobi-preconditioned conjugate gradient whose four dot
// products are summed in double per block on the device (32 bytes read back per iteration), or plain
// Jacobi sweeps. The reducing kernels keep every thread to the block reduction, out-of-range ones adding 0.
#include "solver/pressure.h"

#include "solver/device_memory.h"
#include "solver/launch.h"
#include "solver/pressure.cuh"

#include <algorithm>
#include <utility>

namespace FluidCuda {
namespace {

// Slots of the dot-product buffer.
enum DotSlot { kDotRz = 0, kDotPq = 1, kDotBb = 2, kDotRr = 3 };

} // namespace

// r = b - A x with b = -divergence h^2, z = r / d, p = z; sums r.z and b.b.
__global__ void kPcgInit(const float* pressure, const float* divergence, const std::int32_t* cellCount,
                         const std::uint8_t* solidMask, GridP grid, int mask, float h2, float* r, float* z,
                         float* p, double* dotRz, double* dotBb) {
    const long long t = threadIndex();
    double rz = 0.0, bb = 0.0;
    if (t < cellCountOf(grid)) {
        float ri = 0.0f, zi = 0.0f;
        if (isLiquidCell(cellCount, solidMask, t)) {
            const PressureRow row = pressureRow(pressure, cellCount, solidMask, grid, mask, t);
            const float b = -divergence[t] * h2;
            ri = b - (row.diagonal * pressure[t] - row.neighbourSum);
            zi = preconditioned(ri, row.diagonal);
            rz = static_cast<double>(ri) * zi;
            bb = static_cast<double>(b) * b;
        }
        r[t] = ri;
        z[t] = zi;
        p[t] = zi;
    }
    kfxBlockAdd(dotRz, rz);
    kfxBlockAdd(dotBb, bb);
}

// q = A p over liquid cells (0 elsewhere); sums p.q.
__global__ void kPcgApplyA(const float* p, const std::int32_t* cellCount, const std::uint8_t* solidMask,
                           GridP grid, int mask, float* q, double* dotPq) {
    const long long t = threadIndex();
    double pq = 0.0;
    if (t < cellCountOf(grid)) {
        float qi = 0.0f;
        if (isLiquidCell(cellCount, solidMask, t)) {
            const PressureRow row = pressureRow(p, cellCount, solidMask, grid, mask, t);
            qi = row.diagonal * p[t] - row.neighbourSum;
            pq = static_cast<double>(p[t]) * qi;
        }
        q[t] = qi;
    }
    kfxBlockAdd(dotPq, pq);
}

// x += alpha p, r -= alpha q, z = r / d over liquid cells; sums the new r.z and r.r.
__global__ void kPcgUpdate(float* pressure, float* r, float* z, const float* p, const float* q,
                           const std::int32_t* cellCount, const std::uint8_t* solidMask, GridP grid, int mask,
                           float alpha, double* dotRz, double* dotRr) {
    const long long t = threadIndex();
    double rz = 0.0, rr = 0.0;
    if (t < cellCountOf(grid) && isLiquidCell(cellCount, solidMask, t)) {
        pressure[t] += alpha * p[t];
        const float ri = r[t] - alpha * q[t];
        const float zi =
            preconditioned(ri, pressureRow(nullptr, cellCount, solidMask, grid, mask, t).diagonal);
        r[t] = ri;
        z[t] = zi;
        rz = static_cast<double>(ri) * zi;
        rr = static_cast<double>(ri) * ri;
    }
    kfxBlockAdd(dotRz, rz);
    kfxBlockAdd(dotRr, rr);
}

__global__ void kPcgDir(float* p, const float* z, const std::int32_t* cellCount,
                        const std::uint8_t* solidMask, GridP grid, float beta) {
    const long long t = threadIndex();
    if (t >= cellCountOf(grid)) return;
    p[t] = isLiquidCell(cellCount, solidMask, t) ? z[t] + beta * p[t] : 0.0f;
}

// One unweighted sweep into pressureAlt: (sum of liquid neighbours - divergence h^2) / d, 0 off liquid.
__global__ void kJacobi(const float* pressure, float* pressureAlt, const float* divergence,
                        const std::int32_t* cellCount, const std::uint8_t* solidMask, GridP grid, float h2,
                        int mask) {
    const long long t = threadIndex();
    if (t >= cellCountOf(grid)) return;
    float value = 0.0f;
    if (isLiquidCell(cellCount, solidMask, t)) {
        const PressureRow row = pressureRow(pressure, cellCount, solidMask, grid, mask, t);
        value = preconditioned(row.neighbourSum - divergence[t] * h2, row.diagonal);
    }
    pressureAlt[t] = value;
}

namespace {

void freeConjugateGradientArrays(PressureWork& work) {
    for (float** array : {&work.r, &work.z, &work.p, &work.q})
        deviceFree(*array);
    work.cells = 0;
}

// The four work arrays at the current cell count and the dot buffer; on failure the arrays are gone, the
// error is cleared and the caller falls back to Jacobi (the next substep tries again).
bool conjugateGradientReady(PressureWork& work, long long cells) {
    bool ready = work.cells >= cells && work.r && work.z && work.p && work.q;
    if (!ready) {
        freeConjugateGradientArrays(work);
        ready = deviceAlloc(work.r, cells) == cudaSuccess && deviceAlloc(work.z, cells) == cudaSuccess &&
                deviceAlloc(work.p, cells) == cudaSuccess && deviceAlloc(work.q, cells) == cudaSuccess;
        if (ready)
            work.cells = cells;
        else
            freeConjugateGradientArrays(work);
    }
    if (ready && !work.dots) ready = deviceAlloc(work.dots, 4) == cudaSuccess;
    if (!ready) cudaGetLastError();
    return ready;
}

bool readDots(const PressureWork& work, double (&dots)[4]) {
    return cudaMemcpy(dots, work.dots, sizeof dots, cudaMemcpyDeviceToHost) == cudaSuccess;
}

bool zeroDot(const PressureWork& work, DotSlot slot) {
    return cudaMemset(work.dots + slot, 0, sizeof(double)) == cudaSuccess;
}

} // namespace

int conjugateGradient(const MacGrid& m, PressureWork& work, const GridP& g, int openSides,
                      int maxIterations) {
    const long long cells = cellCountOf(g);
    const unsigned blocks = blocksFor(cells);
    const float h2 = g.h * g.h;
    double dots[4] = {};
    if (cudaMemset(work.dots, 0, sizeof dots) != cudaSuccess) return 0;
    KFX_LAUNCH(kPcgInit, blocks, kBlockThreads)
    (m.pressure, m.divergence, m.cellCount, m.solidMask, g, openSides, h2, work.r, work.z, work.p,
     work.dots + kDotRz, work.dots + kDotBb);
    if (!readDots(work, dots)) return 0;
    double rz = dots[kDotRz];
    const double bb = dots[kDotBb];
    int iterations = 0;
    // A failed copy stops the solve: with the device in error nothing it reads back can be trusted.
    while (rz > 1e-30) {
        double pq = 0.0;
        if (!zeroDot(work, kDotPq)) break;
        KFX_LAUNCH(kPcgApplyA, blocks, kBlockThreads)
        (work.p, m.cellCount, m.solidMask, g, openSides, work.q, work.dots + kDotPq);
        if (cudaMemcpy(&pq, work.dots + kDotPq, sizeof pq, cudaMemcpyDeviceToHost) != cudaSuccess ||
            !(pq > 1e-30))
            break;
        if (!zeroDot(work, kDotRz) || !zeroDot(work, kDotRr)) break;
        KFX_LAUNCH(kPcgUpdate, blocks, kBlockThreads)
        (m.pressure, work.r, work.z, work.p, work.q, m.cellCount, m.solidMask, g, openSides,
         static_cast<float>(rz / pq), work.dots + kDotRz, work.dots + kDotRr);
        if (!readDots(work, dots)) break;
        ++iterations;
        if (dots[kDotRr] <= 1e-8 * bb || iterations >= maxIterations) break;
        KFX_LAUNCH(kPcgDir, blocks, kBlockThreads)
        (work.p, work.z, m.cellCount, m.solidMask, g, static_cast<float>(dots[kDotRz] / rz));
        rz = dots[kDotRz];
    }
    return iterations;
}

int jacobiSweeps(MacGrid& m, const GridP& g, int openSides, int sweeps) {
    const float h2 = g.h * g.h;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        KFX_LAUNCH(kJacobi, blocksFor(cellCountOf(g)), kBlockThreads)
        (m.pressure, m.pressureAlt, m.divergence, m.cellCount, m.solidMask, g, h2, openSides);
        std::swap(m.pressure, m.pressureAlt);
    }
    return sweeps;
}

int solvePressure(MacGrid& m, PressureWork& work, const GridP& g, int openSides, int solverKind,
                  int iterations) {
    const int maxIterations = std::max(1, iterations);
    if (solverKind == 1 && conjugateGradientReady(work, cellCountOf(g)))
        return conjugateGradient(m, work, g, openSides, maxIterations);
    return jacobiSweeps(m, g, openSides, maxIterations);
}

} // namespace FluidCuda
