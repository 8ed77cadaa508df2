// The sand bed's fill (kSandFill): the bed pool is replaced by grains in the cells below its top; the
// liquid pool is not touched. One launch over the grid's cells.
#include "particles/fills.h"

#include "particles/fills_sand.cuh"
#include "solver/core/device_memory.h"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"
#include "solver/pool/ordered_append.h"

#include <algorithm>

namespace FluidCuda {

__global__ void kSandFill(SandFillLaunch f, AppendOrder order, long long cells) {
    const long long cell = threadIndex();
    if (cell >= cells) return;
    fillSandCell(f, order, cell);
}

} // namespace FluidCuda

int fillSand(float level, float heightFraction, std::uint32_t seed) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    SandPool& sand = s.sand;
    if (!s.setUp || !sand.position || !sand.velocity) return 0;
    sand.count = 0;
    if (!(level > 0.001f) || !s.words.counter) return 0;
    const GridP& g = s.config.grid;
    const float zTop =
        g.oz + std::clamp(level, 0.02f, 0.3f) * heightFraction * static_cast<float>(g.nz) * g.h;
    const long long cells = cellCountOf(g);
    const SandFillLaunch launch{g,
                                zTop,
                                seed,
                                s.grid.solidMask,
                                sand.position,
                                sand.velocity,
                                s.words.counter,
                                static_cast<int>(kSandPoolSlots)};
    // The grains are listed in cell order, so the bed and every sum taken over it are the same on every run.
    OrderedAppend append(cells);
    const bool filled =
        append.run(0, AppendTarget{s.words.counter, nullptr, launch.capacity}, [&](const AppendOrder& order) {
            KFX_LAUNCH(kSandFill, blocksFor(cells), kBlockThreads)(launch, order, cells);
        });
    if (!filled) return 0;
    cudaDeviceSynchronize();
    std::int32_t grains = 0;
    if (!copyToHost(&grains, s.words.counter, sizeof grains)) grains = 0;
    sand.count = std::clamp(grains, 0, static_cast<int>(kSandPoolSlots));
    return sand.count;
}
