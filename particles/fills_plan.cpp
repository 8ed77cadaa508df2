// What a fill asks for and what limits it (the pool's maximum, the lattice cap), and the statistics of the
// last fill that the status read-outs show.
#include "particles/fills.h"
#include "particles/fills_statistics.h"

#include <algorithm>
#include <iterator>

namespace {

// The record of the last fill, zero-initialised until the first recordFillPlan. It is written in
// two steps: recordFillPlan stores the request, status, cap, lattice and per-cell count, and
// recordFillMade stores the made count afterwards.
FillStatistics lastFill;

int clampPerCell(int particlesPerCell) {
    return std::clamp(particlesPerCell, 1, 16);
}

// The pool limit wins over the lattice limit.
void applyPoolLimit(FillPlan& plan, int maxParticles) {
    // This check runs after the lattice status is set, so exceeding the pool's maximum replaces a
    // lattice status. For example, with requested 500,000,000 and a maximum of 1,000,000, the
    // status becomes pool and the cap 1,000,000. Otherwise the cap is the lattice cap when the
    // lattice limited the fill, else 0.
    if (plan.requested > maxParticles) {
        plan.status = kFillLimitedByPool;
        plan.cap = maxParticles;
    } else {
        plan.cap = plan.status == kFillLimitedByLattice ? kFillLatticeCap : 0;
    }
}

} // namespace

FillPlan planBoxFill(long long cells, int particlesPerCell, int maxParticles) {
    FillPlan plan{};
    plan.perCell = plan.launchedPerCell = clampPerCell(particlesPerCell);
    plan.requested = cells * plan.perCell;
    // A box keeps its full per-cell count and only truncates the candidates. For example,
    // 30,000,000 cells x 16 = 480,000,000 gives 402,653,184 candidates with the lattice status.
    plan.candidates = std::min(plan.requested, kFillLatticeCap);
    plan.status = plan.requested > kFillLatticeCap ? kFillLimitedByLattice : kFillFitted;
    applyPoolLimit(plan, maxParticles);
    return plan;
}

FillPlan planMaskFill(long long markedCells, int particlesPerCell, int maxParticles) {
    FillPlan plan{};
    plan.perCell = clampPerCell(particlesPerCell);
    plan.requested = markedCells * plan.perCell;
    int launched = plan.perCell;
    // The loop lowers the count one step at a time and stops at 1 even if the marked cells alone
    // exceed the cap. For example, 30,000,000 marked cells at 16 drop to 13, because 13 x 30M =
    // 390M fits and 14 x 30M = 420M does not.
    while (launched > 1 && markedCells * launched > kFillLatticeCap)
        --launched;
    plan.launchedPerCell = launched;
    plan.candidates = markedCells * launched;
    // The request still uses the unlowered perCell, so requested can exceed candidates while the
    // status reads lattice.
    plan.status = launched < plan.perCell ? kFillLimitedByLattice : kFillFitted;
    applyPoolLimit(plan, maxParticles);
    return plan;
}

void recordFillPlan(const FillPlan& plan, const int (&lattice)[3]) {
    lastFill.requested = plan.requested;
    lastFill.status = plan.status;
    lastFill.cap = plan.cap;
    std::copy(std::begin(lattice), std::end(lattice), lastFill.lattice);
    lastFill.perCell = plan.perCell;
}

void recordFillMade(long long made) {
    lastFill.made = made;
}

void getFillStats(long long& requested, long long& made, int& status) {
    requested = lastFill.requested;
    made = lastFill.made;
    status = lastFill.status;
}

long long getFillCap() {
    return lastFill.cap;
}

void getFillLattice(int (&counts)[3], int& particlesPerCell) {
    std::copy(std::begin(lastFill.lattice), std::end(lastFill.lattice), counts);
    particlesPerCell = lastFill.perCell;
}
