// zeroedCellSums: the shared per-cell scratch sums, grown to the grid and zeroed.
#include "solver/core/cell_sums.h"

#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"

namespace FluidCuda {

bool zeroedCellSums(SolverState& s) {
    CellSums& sums = s.cellSums;
    const long long cells = cellCountOf(s.config.grid);
    if (sums.cells != cells || !sums.a || !sums.b) {
        sums.cells = reallocateDevice(sums.a, cells) && reallocateDevice(sums.b, cells) ? cells : 0;
        if (sums.cells == 0) {
            deviceFree(sums.a);
            deviceFree(sums.b);
            return false;
        }
    }
    return deviceZero(sums.a, cells) == cudaSuccess && deviceZero(sums.b, cells) == cudaSuccess;
}

} // namespace FluidCuda
