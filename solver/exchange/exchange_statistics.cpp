// Read-backs of the solver's counters and statistics for the status read-outs and the diagnostic log:
// grid, ledger, timings, solver and pass statistics, clusters and the whitewater pool's census.
#include "solver/core/exchange_copy.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <algorithm>

namespace {

using FluidCuda::g_solver;

// Every out-parameter of a statistics read-back reads 0 while no solver is set up.
template <class... T> bool readyOrZero(T&... outs) {
    // Once set up, the outputs are left for the caller to fill.
    if (g_solver.setUp) return true;
    ((outs = T{}), ...);
    return false;
}

} // namespace

long long getGridInfo(int& nx, int& ny, int& nz, float& h, float& ox, float& oy, float& oz) {
    if (!readyOrZero(nx, ny, nz, h, ox, oy, oz)) return 0;
    const GridP& g = g_solver.config.grid;
    nx = g.nx;
    ny = g.ny;
    nz = g.nz;
    h = g.h;
    ox = g.ox;
    oy = g.oy;
    oz = g.oz;
    // The cell count is returned, or 0 before set-up.
    return cellCountOf(g);
}

int getFilledCount() {
    return g_solver.setUp ? g_solver.stats.filledCount : 0;
}

bool getParticleLedger(unsigned long long& addedByBand, unsigned long long& removedByBand,
                       unsigned long long& removedAtOpenSides, unsigned long long& removedInSolids) {
    if (!readyOrZero(addedByBand, removedByBand, removedAtOpenSides, removedInSolids)) return false;
    // The ledger's slots are in this order: added by band, removed by band, removed at open sides,
    // removed in solids.
    const unsigned long long(&ledger)[4] = g_solver.stats.ledger;
    addedByBand = ledger[0];
    removedByBand = ledger[1];
    removedAtOpenSides = ledger[2];
    removedInSolids = ledger[3];
    return true;
}

int getSubstepCount() {
    return g_solver.setUp ? g_solver.stats.substepsUsed : 0;
}

float getStepMs() {
    return g_solver.setUp ? g_solver.stats.totalMs : 0.0f;
}

bool getStepTimings(float& substepMs, float& whitewaterMs, float& postMs) {
    if (!readyOrZero(substepMs, whitewaterMs, postMs)) return false;
    const FluidCuda::SolverStatistics& stats = g_solver.stats;
    // -1 marks a substep time that was not measured. This keeps it distinct from the 0 reported
    // before set-up.
    substepMs = stats.substepTimingValid ? stats.substepMs : -1.0f;
    whitewaterMs = stats.whitewaterMs;
    postMs = stats.postMs;
    return true;
}

bool getPressureStats(int& iterations, float& residual) {
    if (!readyOrZero(iterations, residual)) return false;
    iterations = g_solver.stats.pressureIterations;
    residual = g_solver.stats.maxResidual;
    return true;
}

unsigned long long getNarrowBandInventory() {
    return g_solver.setUp ? g_solver.stats.narrowBandInventory : 0;
}

bool getClassifyStats(int& water, int& spray, int& foam, int& fringe, int& bubble) {
    if (!readyOrZero(water, spray, foam, fringe, bubble)) return false;
    // This is a host-side copy, so no device read happens here. Slot order is water, spray, foam,
    // fringe, bubble.
    const std::int32_t(&census)[5] = g_solver.words.censusHost;
    water = census[0];
    spray = census[1];
    foam = census[2];
    fringe = census[3];
    bubble = census[4];
    return true;
}

bool getGrainCrushStats(int& made, int& lost) {
    if (!readyOrZero(made, lost)) return false;
    made = g_solver.materialScratch.crushMade;
    lost = g_solver.materialScratch.crushLost;
    return true;
}

bool getDeformationStats(int& count, int& nonFinite, float& mean, float& minimum, float& maximum) {
    if (!readyOrZero(count, nonFinite, mean, minimum, maximum)) return false;
    const FluidCuda::SolverStatistics& stats = g_solver.stats;
    count = stats.deformationCount;
    nonFinite = stats.deformationNonFinite;
    mean = stats.deformationMean;
    minimum = stats.deformationMin;
    maximum = stats.deformationMax;
    return true;
}

bool getEjectStats(long long& solidCells, int& found, int& removed) {
    if (!readyOrZero(solidCells, found, removed)) return false;
    const FluidCuda::SolverStatistics& stats = g_solver.stats;
    solidCells = stats.ejectSolidCells;
    found = stats.ejectFound;
    removed = stats.ejectRemoved;
    return true;
}

int getClusterCount() {
    // This does not check set-up, so it reports the configured clusters even without a solver. An
    // edge of 0 gives 0; an edge of 5 gives 125.
    const int edge = g_solver.tunables.clusterEdge;
    return edge >= 2 ? edge * edge * edge : 0;
}

unsigned long long getClusterBindCount() {
    return g_solver.setUp ? g_solver.clusters.bindTotal : 0;
}

int getWhitewaterSlots() {
    return g_solver.setUp ? g_solver.whitewater.window : 0;
}

int getWhitewaterCapacity() {
    // This is the configured pool capacity, not the active window that getWhitewaterSlots reports.
    return g_solver.setUp ? g_solver.config.whitewaterCapacity : 0;
}

int getWhitewaterCensus(int& capacity, int& alive, int& second) {
    const FluidCuda::WhitewaterPool& ww = g_solver.whitewater;
    // Capacity is filled even when no scan can be read.
    capacity = getWhitewaterCapacity();
    alive = second = 0;
    WhitewaterScan scan{};
    // Without a readable scan from the last step, alive and second stay 0. The return value is 1
    // when set up and 0 otherwise.
    if (!g_solver.setUp || !ww.ranLastStep || !ww.scan || !FluidCuda::copyToHost(&scan, ww.scan, sizeof scan))
        return g_solver.setUp ? 1 : 0;
    // A scan record from before a clear can count more free slots than the window now holds.
    alive = std::max(ww.window - scan.freeCount, 0);
    // second receives the scan's claim cursor unchanged.
    second = scan.claimCursor;
    return alive;
}
