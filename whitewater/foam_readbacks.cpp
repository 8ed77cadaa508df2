// The binding statistics, and readSurfaceFoamField: the surface foam field's grid record and values for the
// fluid object's foam snapshot. The caller's capacity bounds the copy, so a field re-created between a
// caller's size query and its copy can never overrun the caller's buffer.
#include "solver/core/exchange_copy.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

int getFoamBinnedCount() {
    return FluidCuda::g_solver.setUp ? FluidCuda::g_solver.foam.binnedCount : 0;
}

int getFoamOverfullBins() {
    return FluidCuda::g_solver.setUp ? FluidCuda::g_solver.foam.overfullBins : 0;
}

bool readSurfaceFoamField(GridP& grid, float* values, long long capacity) {
    using namespace FluidCuda;
    const SolverState& s = g_solver;
    const FoamField& foam = s.foam;
    grid = GridP{0, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f};
    if (!s.setUp || !foam.fieldA || foam.cells <= 0 || foam.grid.nx <= 0 || foam.grid.ny <= 0 ||
        foam.grid.nz <= 0)
        return false;
    grid = foam.grid;
    if (!values) return true;
    if (foam.cells > capacity) return false;
    return copyToHost(values, foam.fieldA, bytesOf<float>(foam.cells));
}
