// Solver set-up: device selection, the video- and system-memory budgets, then every array in a fixed order.
// A refused set-up keeps the running solver; a failed allocation leaves no solver and nothing allocated.
#include "solver/core/device_budget.h"
#include "solver/core/device_memory.h"
#include "solver/pressure/liquid_cells.h"
#include "solver/transfer/particle_sort.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

namespace FluidCuda {
namespace {

// No device holds this many cells; refusing above it keeps every byte count far inside 64 bits.
constexpr double kMaxCells = 1099511627776.0; // 2^40

bool validConfig(const SolverConfig& c) {
    const GridP& g = c.grid;
    const bool finite =
        std::isfinite(g.h) && std::isfinite(g.ox) && std::isfinite(g.oy) && std::isfinite(g.oz);
    return g.nx > 0 && g.ny > 0 && g.nz > 0 && finite && g.h > 0.0f &&
           static_cast<double>(g.nx) * g.ny * g.nz <= kMaxCells && c.maxParticles > 0 &&
           c.whitewaterCapacity >= 0;
}

// A failed numbered step becomes the set-up's error text; the error state is cleared for what follows.
bool step(cudaError_t status, int line) {
    if (status == cudaSuccess) return true;
    setSolverError("CUDA %s (line %d)", cudaGetErrorString(status), line);
    cudaGetLastError();
    return false;
}

template <class T> bool allocate(T*& ptr, long long count, int line) {
    return step(deviceAlloc(ptr, count), line);
}

template <class T> bool allocateZeroed(T*& ptr, long long count, int line) {
    return allocate(ptr, count, line) && step(deviceZero(ptr, count), line);
}

// Selects the preferred device when it exists; failing that, set-up goes on with the current one.
void selectPreferredDevice(int preferred) {
    int count = 0;
    if (preferred >= 0 && cudaGetDeviceCount(&count) == cudaSuccess && count > preferred &&
        cudaSetDevice(preferred) != cudaSuccess) {
        cudaGetLastError();
        logEvent(kEventWarn, "gpu", "could not select GPU %d - it may be in use by another application",
                 preferred);
    }
#if defined(KFX_CUDA)
    // The CPU execution layer maps host memory without being asked and has no such call.
    cudaSetDeviceFlags(cudaDeviceMapHost);
#endif
    cudaGetLastError();
}

bool withinVideoMemory(const SolverConfig& config, double runningNeedGB) {
    double needGB = 0.0, freeGB = 0.0;
    estimateSolverVram(config, needGB, freeGB);
    const double availableGB = freeGB + runningNeedGB;
    if (availableGB > 0.05 && needGB > 0.9 * availableGB) {
        setSolverError(
            "needs %.1f GB VRAM, ceiling is %.1f GB (90%% of %.1f GB free) - lower Max particles or "
            "Resolution. The running simulation was kept.",
            needGB, 0.9 * availableGB, availableGB);
        return false;
    }
    return true;
}

bool withinSystemMemory(const SolverConfig& config) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return true;
    const double totalGB = static_cast<double>(status.ullTotalPhys) / kGB;
    const double availableGB = static_cast<double>(status.ullAvailPhys) / kGB;
    if (totalGB <= 0.5) return true;
    const double needGB = static_cast<double>(cellCountOf(config.grid)) * 14.0 / kGB + 64000000.0 / kGB;
    if ((totalGB - availableGB) + needGB > 0.9 * totalGB) {
        setSolverError("needs %.1f GB system RAM, only %.1f GB free (90%% cap) - lower Resolution", needGB,
                       availableGB);
        return false;
    }
    return true;
}

// The per-cell and per-face arrays and the small words, in their fixed order.
bool allocateGridArrays(SolverState& s) {
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    const long long uFaces = uFaceCountOf(g), vFaces = vFaceCountOf(g), wFaces = wFaceCountOf(g);
    const long long foamMapCells = static_cast<long long>(kFoamMapSide) * kFoamMapSide;
    const long long columns = static_cast<long long>(g.nx) * g.ny;
    MacGrid& m = s.grid;
    DeviceWords& d = s.words;
    FoamField& foam = s.foam;
    if (s.config.keepIds && !allocateZeroed(s.pool.nextId, 1, 12507)) return false;
    std::fill(std::begin(d.censusHost), std::end(d.censusHost), 0);
    // One step per line, numbered as the error text reports it. Arrays read before any pass of a step writes
    // them start zeroed: the vent words (read by the readouts before the first step), density (read by the
    // vent probe and the grain hardening, and kept between steps), the heat and wet-sand grids (their
    // writing passes are not in every build), the per-cell particle counts (the sparse mesher reads them to
    // find the liquid's surface, also when a frame is meshed before its first step).
    // clang-format off
    return allocateZeroed(d.census, 5, 12510) &&
           allocate(m.faceU, uFaces, 12515) && allocate(m.weightU, uFaces, 12516) &&
           allocate(m.savedU, uFaces, 12517) &&
           allocate(m.faceV, vFaces, 12518) && allocate(m.weightV, vFaces, 12519) &&
           allocate(m.savedV, vFaces, 12520) &&
           allocate(m.faceW, wFaces, 12521) && allocate(m.weightW, wFaces, 12522) &&
           allocate(m.savedW, wFaces, 12523) &&
           allocateZeroed(d.ventWord, 1, 12525) && allocateZeroed(d.volumeCorrection, 2, 12526) &&
           allocateZeroed(d.ventProbe, 1, 12527) &&
           allocateZeroed(m.pressure, cells, 12528) && allocateZeroed(m.pressureAlt, cells, 12530) &&
           allocate(m.divergence, cells, 12532) && allocateZeroed(m.cellCount, cells, 12533) &&
           allocate(m.solidMask, cells, 12548) && step(deviceZero(m.solidMask, cells), 12549) &&
           (clearFineColliderMask(), true) &&
           allocateZeroed(m.density, cells, 12553) && allocate(m.surfaceLevel, cells, 12596) && allocateZeroed(m.wetSource, cells, 12554) &&
           allocate(m.solidVelocity, 3 * cells, 12555) &&
           step(deviceZero(m.solidVelocity, 3 * cells), 12556) &&
           allocateZeroed(m.temperatureGrid, cells, 12557) &&
           allocate(m.bandFaceU, uFaces, 12558) && allocate(m.bandFaceV, vFaces, 12559) &&
           allocate(m.bandFaceW, wFaces, 12560) &&
           allocate(m.bandDistance, cells, 12561) && allocate(m.bandDistanceAlt, cells, 12562) &&
           allocate(m.bandDeep, cells, 12563) && allocate(m.bandBallast, cells, 12564) &&
           allocateZeroed(m.bandHeldHeat, cells, 12564) && allocateZeroed(m.bandHeldCount, cells, 12564) &&
           allocateZeroed(m.bandHeldMaterial, cells, 12564) &&
           allocate(d.bandInventory, 1, 12565) &&
           allocate(s.sand.position, kSandPoolSlots, 12566) &&
           allocate(s.sand.velocity, kSandPoolSlots, 12567) &&
           allocateZeroed(m.exclusionMask, cells, 12579) &&
           allocate(foam.map, foamMapCells, 12581) && allocate(foam.mapNext, foamMapCells, 12582) &&
           allocate(foam.columnTop, columns, 12583) && allocate(foam.mapTiles, kFoamMapTileWords, 12584) &&
           step(deviceZero(foam.map, foamMapCells), 12583) &&
           step(deviceZero(foam.mapNext, foamMapCells), 12583) &&
           step(deviceZero(m.bandFaceU, uFaces), 12583) && step(deviceZero(m.bandFaceV, vFaces), 12583) &&
           step(deviceZero(m.bandFaceW, wFaces), 12583) && step(deviceZero(m.bandDeep, cells), 12583) &&
           step(deviceZero(m.bandBallast, cells), 12583) &&
           allocate(d.counter, 4, 12594) && allocate(d.maxSpeed, 1, 12595);
    // clang-format on
}

// The three slot channels in mapped host memory; any failure gives back what was obtained.
bool mapWhitewater(SolverState& s, long long slots) {
    WhitewaterPool& ww = s.whitewater;
    float4** hostBlocks[] = {&ww.hostPosition, &ww.hostVelocity, &ww.hostShape};
    float4** deviceViews[] = {&ww.position, &ww.velocity, &ww.shape};
    for (int b = 0; b < 3; ++b) {
        void* host = nullptr;
        void* view = nullptr;
        bool mapped = cudaHostAlloc(&host, bytesOf<float4>(slots), cudaHostAllocMapped) == cudaSuccess;
        if (mapped) *hostBlocks[b] = static_cast<float4*>(host);
        if (mapped && cudaHostGetDevicePointer(&view, host, 0) == cudaSuccess) {
            *deviceViews[b] = static_cast<float4*>(view);
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            hostMappedFree(*hostBlocks[k]);
            *deviceViews[k] = nullptr;
        }
        cudaGetLastError();
        s.mappedFailed = true;
        return false;
    }
    s.mappedFailed = false;
    s.whitewaterMapped = true;
    return true;
}

bool allocateWhitewater(SolverState& s) {
    const long long slots = s.config.whitewaterCapacity;
    if (slots <= 0) return true;
    WhitewaterPool& ww = s.whitewater;
    ww.capacity = static_cast<int>(slots);
    if (!s.whitewaterInHostMemory || !mapWhitewater(s, slots)) {
        s.whitewaterMapped = false;
        if (!allocate(ww.position, slots, 12649) || !allocate(ww.velocity, slots, 12650) ||
            !allocate(ww.shape, slots, 12651))
            return false;
    }
    if (!allocate(ww.counter, 1, 12653) || !step(deviceZero(ww.counter, 1), 12654) ||
        !allocate(ww.freeList, slots, 12655) || !allocate(ww.scan, 1, 12656) ||
        !step(deviceZero(ww.scan, 1), 12659))
        return false;
    clearWhitewaterSlots(ww.position, ww.velocity, slots);
    ww.window = static_cast<int>(std::min<long long>(slots, kWhitewaterWindowStart));
    return true;
}

// What every step makes for itself (the sort by cell, the liquid-cell list) is claimed with the rest, so
// that a solver which sets up can step and holds from the start what the budget counts for it.
bool allocateStepArrays(SolverState& s) {
    const long long cells = cellCountOf(s.config.grid);
    if (particleSortReady(s.particleSort, cells, s.pool.capacity) && liquidListReady(s.pressureWork, cells))
        return true;
    return step(cudaErrorMemoryAllocation, 12597);
}

// A missing event only disables its timing.
void createTimingEvents(SolverState& s) {
    for (cudaEvent_t& event : s.timing) {
        if (cudaEventCreate(&event) != cudaSuccess) {
            event = nullptr;
            cudaGetLastError();
        }
    }
}

} // namespace
} // namespace FluidCuda

double estimateSolverVram(const SolverConfig& config, double& needGB, double& freeGB) {
    using FluidCuda::kGB;
    needGB = FluidCuda::solverDeviceBytes(config) / kGB;
    std::size_t freeBytes = 0, totalBytes = 0;
    freeGB =
        cudaMemGetInfo(&freeBytes, &totalBytes) == cudaSuccess ? static_cast<double>(freeBytes) / kGB : 0.0;
    return freeGB;
}

bool setupSolver(const SolverConfig& config) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    freeSurfaceMesher();
    cudaGetLastError();
    if (!validConfig(config)) {
        setSolverError(
            "cannot build a %dx%dx%d grid of cell size %g with %d particles and %d whitewater slots",
            config.grid.nx, config.grid.ny, config.grid.nz, static_cast<double>(config.grid.h),
            config.maxParticles, config.whitewaterCapacity);
        return false;
    }
    selectPreferredDevice(s.preferredGpu);
    if (!hasCudaDevice()) {
        setSolverError("no CUDA device available");
        return false;
    }
    s.errorText[0] = '\0';

    // The running solver's memory counts as available only on the device the new one will use: on another
    // card freeing it makes no room.
    int device = 0;
    cudaGetDevice(&device);
    const bool sameDevice = device == s.solverDevice;
    double runningNeedGB = 0.0, unusedFreeGB = 0.0;
    if (s.setUp && sameDevice) estimateSolverVram(s.config, runningNeedGB, unusedFreeGB);
    if (!withinVideoMemory(config, runningNeedGB) || !withinSystemMemory(config)) {
        if (s.setUp && !sameDevice)
            cudaSetDevice(s.solverDevice); // the kept solver goes on running where its memory is
        cudaGetLastError();
        return false;
    }

    if (s.setUp) {
        if (!sameDevice) cudaSetDevice(s.solverDevice);
        teardownSolver();
        if (!sameDevice) cudaSetDevice(device);
        cudaGetLastError();
    }
    s.pool.live = 0;
    s.setUp = false;
    s.pool.capacity = 0;
    s.config = config;
    s.domainCells = make_int3(config.grid.nx, config.grid.ny, config.grid.nz);
    s.domainWallsMarked = false;

    if (!growParticlePool(s.growPoolAsNeeded ? kPoolGrowthStart : config.maxParticles, false)) {
        setSolverError("out of VRAM claiming the particle pool: %d particles x 80 bytes = %.2f GB. Lower Max "
                       "particles, or tick GROW POOL AS NEEDED.",
                       config.maxParticles, static_cast<double>(config.maxParticles) * 80.0 / kGB);
        return false;
    }
    if (!allocateGridArrays(s) || !allocateWhitewater(s) || !allocateStepArrays(s)) {
        teardownSolver();
        return false;
    }
    createTimingEvents(s);
    s.solverDevice = device;
    s.setUp = true;
    s.pool.live = 0;
    std::fill(std::begin(s.stats.ledger), std::end(s.stats.ledger), 0ull);
    s.stats.lastSubDt = 0.0f; // the new pressure is zero: the first step starts cold, as after clearPressure
    s.stats.lastKickDt = 0.0f;
    s.stats.substepShortfallTold = 0; // a new grid may need other substeps: said afresh
    // Nothing has filled the new pool: the volume correction measures its fill ratio afresh (an emitter-only
    // run kept the last solver's), and the run's counters start again.
    s.stats.fillRatio = -1.0f;
    s.stats.fillParticlesPerCell = 0;
    s.stats.filledCount = 0;
    s.stats.lastFrameDt = 0.0f; // no frame has been stepped: the first emission spreads along no path
    restartRunCounters(s.stats);
    return true;
}
