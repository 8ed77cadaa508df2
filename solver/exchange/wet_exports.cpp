// The wet-map snapshot behind the exports: a host copy of the map and the grid it was taken on. A failed
// snapshot marks itself with nx = 0, and the copy then hands out nothing, so a caller never reads an older
// map after being told there is none.
#include "solver/exchange/wet_exports.h"

#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <vector>

namespace {

struct WetSnapshot {
    std::vector<float> values;
    GridP grid = {}; // nx = 0: the last snapshot failed
};

WetSnapshot& wetSnapshot() {
    static WetSnapshot snapshot;
    return snapshot;
}

bool snapshotWetGrid() {
    using namespace FluidCuda;
    WetSnapshot& snapshot = wetSnapshot();
    snapshot.grid.nx = 0;
    const SolverState& s = g_solver;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    if (!s.setUp || !s.wet.map || cells <= 0 || s.wet.cells != cells) return false;
    snapshot.values.resize(static_cast<std::size_t>(cells));
    if (!copyToHost(snapshot.values.data(), s.wet.map, bytesOf<float>(cells))) return false;
    snapshot.grid = g;
    return true;
}

} // namespace

int KestrineFluid_WetDims(std::int32_t* nx, std::int32_t* ny, std::int32_t* nz, float* cellSize,
                          float* originX, float* originY, float* originZ) {
    if (!snapshotWetGrid()) return 0;
    const GridP& g = wetSnapshot().grid;
    if (nx) *nx = g.nx;
    if (ny) *ny = g.ny;
    if (nz) *nz = g.nz;
    if (cellSize) *cellSize = g.h;
    if (originX) *originX = g.ox;
    if (originY) *originY = g.oy;
    if (originZ) *originZ = g.oz;
    return 1;
}

int KestrineFluid_WetCopy(float* destination, int n) {
    const WetSnapshot& snapshot = wetSnapshot();
    if (!destination || n <= 0 || snapshot.grid.nx == 0 || snapshot.values.empty()) return 0;
    const std::size_t count = std::min(static_cast<std::size_t>(n), snapshot.values.size());
    std::copy_n(snapshot.values.begin(), count, destination);
    return static_cast<int>(count);
}
