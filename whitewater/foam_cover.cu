// The top-view foam cover of the mesh's foam channel: foam particles of the pool counted into a 256 x 256
// grid over the square extent max(nx, ny) x h (kFoamCoverGrid), read back as a coverage in 0..1, together
// with the current 384 x 384 ocean foam map.
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <vector>

namespace FluidCuda {

static_assert(kFoamMapReadSide == kFoamMapSide, "the read-back copies the whole foam map");

__global__ void kFoamCoverGrid(const float4* position, const float4* velocity, int window, GridP g,
                               float extent, std::int32_t* counts) {
    const long long t = threadIndex();
    if (t >= window) return;
    const float4 p = position[t];
    // Live foam: a slot in use (age not negative) whose class (integer part of velocity w) is 0.
    if (!(p.w >= 0.0f) || !(fabsf(velocity[t].w) < 1.0f)) return;
    const float ux = (p.x - g.ox) / extent * kFoamCoverSide, uy = (p.y - g.oy) / extent * kFoamCoverSide;
    // Truncation towards zero, as the cell of a point just below the origin is cell 0.
    if (!(ux > -1.0f && ux < kFoamCoverSide && uy > -1.0f && uy < kFoamCoverSide)) return;
    const int ix = static_cast<int>(ux), iy = static_cast<int>(uy);
    atomicAdd(&counts[iy * kFoamCoverSide + ix], 1);
}

} // namespace FluidCuda

bool readFoamCover(float* cover, float* map) {
    using namespace FluidCuda;
    std::fill(cover, cover + kFoamCoverSide * kFoamCoverSide, 0.0f);
    std::fill(map, map + kFoamMapSide * kFoamMapSide, 0.0f);
    SolverState& s = g_solver;
    WhitewaterPool& ww = s.whitewater;
    const GridP& g = s.config.grid;
    if (!s.setUp || !ww.position || !ww.velocity || ww.window <= 0) return false;
    constexpr long long cells = static_cast<long long>(kFoamCoverSide) * kFoamCoverSide;
    if (!s.foam.coverGrid && deviceAlloc(s.foam.coverGrid, cells) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    if (deviceZero(s.foam.coverGrid, cells) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    const int side = std::max(g.nx, g.ny);
    KFX_LAUNCH(kFoamCoverGrid, blocksFor(ww.window), kBlockThreads)
    (ww.position, ww.velocity, ww.window, g, static_cast<float>(side) * g.h, s.foam.coverGrid);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(cells));
    if (cudaPeekAtLastError() != cudaSuccess ||
        !copyToHost(counts.data(), s.foam.coverGrid, bytesOf<std::int32_t>(cells))) {
        cudaGetLastError();
        return false;
    }
    // A cover cell spans d x d simulation columns; 4 foam particles per column cover it.
    const float d = static_cast<float>(side) / kFoamCoverSide;
    const float full = std::max(1.0f, 4.0f * d * d);
    for (long long i = 0; i < cells; ++i)
        cover[i] = std::min(1.0f, static_cast<float>(counts[static_cast<std::size_t>(i)]) / full);
    const long long mapCells = static_cast<long long>(kFoamMapSide) * kFoamMapSide;
    // The map is optional: a failed copy leaves it zero and the cover stands.
    if (s.foam.map && !copyToHost(map, s.foam.map, bytesOf<float>(mapCells)))
        std::fill(map, map + mapCells, 0.0f);
    return true;
}
