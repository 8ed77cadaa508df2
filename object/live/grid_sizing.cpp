// Grid sizing and the particle balancing of PARTICLES FOLLOW RESOLUTION. Host arithmetic only: the
// balancing asks estimateSolverVram for at most 13 trial configs per pass and 4 passes.
#include "object/live/grid_sizing.h"

#include "settings/domain_size.h"
#include "settings/settings_record.h"
#include "solver/solver.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWhitewaterSlotsWhenOff = 65536; // the pool set-up claims with whitewater off
constexpr double kParticleCeiling = kMaxPoolParticles;
constexpr int kBalancingPasses = 4;
constexpr int kHalvings = 12;
constexpr int kCoarsenSteps = 64;

double expectedFill = 0.0;

int roundUpToThousand(double count) {
    return static_cast<int>((count + 999.0) / 1000.0) * 1000;
}

// Particles a box filled to fillHeight makes at cell size h.
double fillParticles(const SimSettings& s, float h) {
    const int layers = std::max(1, axisCells(std::max(s.fillHeight, 0.0f) * s.domZ, h));
    const int perCell = s.particlesPerVoxel > 0 ? s.particlesPerVoxel : 8;
    return static_cast<double>(axisCells(s.domX, h)) * axisCells(s.domY, h) * layers * perCell;
}

float coarsenToCaps(const SimSettings& s, float h, GridCaps caps) {
    for (int step = 0; step < kCoarsenSteps && exceedsCaps(s, h, caps); ++step)
        h *= 1.06f;
    return h;
}

// Whether a solver of `particles` at cell size h fits the free video memory with the reserve to spare.
struct VramEstimate {
    double needGB = 0.0;
    double freeGB = 0.0;
    bool fits = false;
};

VramEstimate estimateTrial(const SimSettings& s, float h, double particles) {
    SolverConfig trial{};
    trial.grid = GridP{axisCells(s.domX, h), axisCells(s.domY, h), axisCells(s.domZ, h), h, 0.0f, 0.0f, 0.0f};
    trial.maxParticles = static_cast<int>(particles);
    trial.keepIds = s.stableParticleId != 0 ? 1 : 0; // the ids' channels are part of what the card holds
    trial.whitewaterCapacity = s.wwEnable ? s.wwMax : kWhitewaterSlotsWhenOff;
    VramEstimate estimate;
    estimateSolverVram(trial, estimate.needGB, estimate.freeGB);
    const double reserveGB = s.vramReserveMB > 0 ? s.vramReserveMB / 1024.0 : 0.5;
    estimate.fits = estimate.freeGB > estimate.needGB * 1.6 + reserveGB;
    return estimate;
}

// A whitewater pool far beyond what the water can feed only takes memory from the water.
void lowerWhitewaterPool(SimSettings& s, double need) {
    const double water = std::min(kParticleCeiling, need);
    const double cap = std::clamp(4.0 * water, 1e6, 4e7);
    if (s.wwMax <= cap * 1.05) return;
    const int old = s.wwMax;
    s.wwMax = roundUpToThousand(cap);
    logEvent(
        kEventWarn, "fill",
        "PARTICLES FOLLOW RESOLUTION: the whitewater pool was %.1fM slots (%.2f GB reserved) against a "
        "water budget of %.1fM - lowered to %.1fM so the card can spend the room on WATER. The pool only "
        "reserves memory; it never bought work.",
        old / 1e6, old * 52.0 / 1073741824.0, water / 1e6, s.wwMax / 1e6);
}

// Raises maxParticles to the most the card holds, halving from what the box needs. True when that covers
// the need.
bool raiseToWhatTheCardHolds(SimSettings& s, float h, double need) {
    double held = std::min(kParticleCeiling, need);
    bool found = false;
    for (int halving = 0; halving < kHalvings && held > s.maxParticles; ++halving) {
        if (estimateTrial(s, h, held).fits) {
            found = true;
            break;
        }
        held /= 2.0;
    }
    if (!found || held <= s.maxParticles * 1.02) return false;
    const int old = s.maxParticles;
    s.maxParticles = roundUpToThousand(held);
    logEvent(
        kEventInfo, "fill",
        "PARTICLES FOLLOW RESOLUTION: the box needs %.1fM; the card holds %.1fM - Max particles %.1fM -> "
        "%.1fM (the grid is only coarsened for what is still missing)",
        need / 1e6, held / 1e6, old / 1e6, s.maxParticles / 1e6);
    return s.maxParticles * 1.02 >= need;
}

// Passes of PARTICLES FOLLOW RESOLUTION; returns the cell size to build with.
float balanceParticles(SimSettings& s, float h, int resolution) {
    const float longest = longestDomainSide(s);
    for (int pass = 0; pass < kBalancingPasses; ++pass) {
        const double need = fillParticles(s, h);
        if (need <= s.maxParticles * 1.02) break;
        if (s.wwEnable && s.wwMax > 0) lowerWhitewaterPool(s, need);
        // When the whole need fits, the search's first trial is this one and raises maxParticles to it.
        const VramEstimate first = estimateTrial(s, h, std::min(kParticleCeiling, need));
        if (raiseToWhatTheCardHolds(s, h, need)) break;
        // The card cannot hold the box: coarsen the grid instead.
        if (s.gridByCell && s.cellSize > 0.0001f) {
            const double ratio = need / std::max(s.maxParticles, 1);
            const float cell = static_cast<float>(std::max(1.0, std::cbrt(ratio)) * s.cellSize);
            if (cell <= s.cellSize * 1.001f) break;
            logEvent(
                kEventInfo, "fill",
                "PARTICLES FOLLOW RESOLUTION: the box needs %.1fM, Max particles is %.1fM and the card "
                "cannot hold more (est. %.1f GB of %.1f free) - Cell size %.3f -> %.3f (GRID BY CELL SIZE "
                "is on, so the cell is the lever)",
                need / 1e6, s.maxParticles / 1e6, first.needGB * 1.6, first.freeGB, s.cellSize, cell);
            s.cellSize = cell;
            s.cellSizeCells = std::max(8, static_cast<int>(longest / cell));
            h = cell;
        } else {
            const int lower = std::max(32, static_cast<int>(std::cbrt(s.maxParticles / need) * resolution));
            if (lower >= resolution) break;
            logEvent(kEventInfo, "fill",
                     "PARTICLES FOLLOW RESOLUTION: the box needs %.1fM, Max particles is %.1fM and the card "
                     "cannot hold more (est. %.1f GB of %.1f free) - Resolution %d -> %d",
                     need / 1e6, s.maxParticles / 1e6, first.needGB * 1.6, first.freeGB, resolution, lower);
            s.resolution = lower;
            s.cellSizeCells = lower;
            resolution = lower;
            h = longest / static_cast<float>(lower);
        }
    }
    return h;
}

SolverConfig solverConfigFor(const SimSettings& s, float h) {
    SolverConfig config{};
    config.grid = GridP{std::max(8, axisCells(s.domX, h)),
                        std::max(8, axisCells(s.domY, h)),
                        std::max(8, axisCells(s.domZ, h)),
                        h,
                        -s.domX / 2.0f,
                        -s.domY / 2.0f,
                        0.0f};
    config.maxParticles = std::clamp(s.maxParticles, kMinPoolParticles, kMaxPoolParticles);
    config.keepIds = s.stableParticleId != 0 ? 1 : 0;
    config.whitewaterCapacity = s.wwEnable ? std::clamp(s.wwMax, 0, 300'000'000) : kWhitewaterSlotsWhenOff;
    return config;
}

} // namespace

int axisCells(float side, float cellSize) {
    // Rounded to the nearest whole cell: side / cellSize lands a rounding's width above or below the whole
    // number a domain was drawn for, and the ceiling of 30.000001 gave a sliver column past the domain
    // that the fill (cells whose centres it covers) left empty, into which a still pool fell.
    return std::max(1, static_cast<int>(std::lround(side / cellSize)));
}

bool exceedsCaps(const SimSettings& s, float cellSize, GridCaps caps) {
    const long long nx = axisCells(s.domX, cellSize);
    const long long ny = axisCells(s.domY, cellSize);
    const long long nz = axisCells(s.domZ, cellSize);
    return std::max({nx, ny, nz}) > caps.cellsPerAxis || nx * ny * nz > caps.cells;
}

GridRequest requestedGrid(SimSettings& s) {
    const float longest = longestDomainSide(s);
    int resolution = s.resolution;
    if (s.gridByCell && s.cellSize > 0.0001f)
        resolution = static_cast<int>(std::clamp(longest / s.cellSize, 1.0f, 4'000'000.0f) + 0.5f);
    const int asked = resolution;
    resolution = std::clamp(resolution, kMinResolution, kMaxResolution);
    s.cellSizeCells = resolution;
    return {resolution, longest / static_cast<float>(resolution), asked};
}

SolverConfig sizeSolverGrid(SimSettings& s, GridRequest request, GridCaps caps) {
    float h = coarsenToCaps(s, request.cellSize, caps);
    expectedFill = fillParticles(s, h);
    if (s.fillFollowRes && !s.emitterOnly && !s.narrowBand) h = balanceParticles(s, h, request.resolution);
    return solverConfigFor(s, h);
}

double expectedFillParticles() {
    return expectedFill;
}
