// The ocean foam map: a 384 x 384 top view of the domain, advected by the surface flow of the column under
// each map cell, sharpened and faded. kColumnTop finds each column's top cell; kFoamField writes the next
// map from the current one (each thread its own cell), and the host swaps the two.
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"
#include "whitewater/foam_field.cuh"
#include "whitewater/foam_map_kernels.h"

namespace FluidCuda {

namespace {
constexpr int kTile = 16; // 16 x 16 threads a block; 24 x 24 blocks cover the map
static_assert(kFoamMapSide % kTile == 0, "the map is tiled exactly");

__device__ __forceinline__ float mapAt(const float* map, int column, int row) {
    column = column < 0 ? 0 : (column > kFoamMapSide - 1 ? kFoamMapSide - 1 : column);
    row = row < 0 ? 0 : (row > kFoamMapSide - 1 ? kFoamMapSide - 1 : row);
    return map[row * kFoamMapSide + column];
}
} // namespace

__global__ void kColumnTop(const std::int32_t* cellCount, GridP g, std::int32_t* top) {
    const int x = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int y = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (x >= g.nx || y >= g.ny) return;
    int highest = -1;
    for (int z = g.nz - 1; z >= 0; --z)
        if (cellCount[cellIndex(g, x, y, z)] != 0) {
            highest = z;
            break;
        }
    top[static_cast<long long>(y) * g.nx + x] = highest;
}

__global__ void kFoamField(const float* src, float* dst, const std::int32_t* top, whitewater::WWGrid w,
                           float dt, float decay, float sharpen) {
    const int column = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int row = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (column >= kFoamMapSide || row >= kFoamMapSide) return;
    const GridP& g = w.g;
    const float width = g.h * g.nx / kFoamMapSide, depth = g.h * g.ny / kFoamMapSide;
    const float x = g.ox + (column + 0.5f) * width, y = g.oy + (row + 0.5f) * depth;
    const int cx = clampedIndex((x - g.ox) / g.h, g.nx - 1), cy = clampedIndex((y - g.oy) / g.h, g.ny - 1);
    const int highest = top[static_cast<long long>(cy) * g.nx + cx];
    float& out = dst[row * kFoamMapSide + column];
    if (highest < 0) {
        out = 0.0f;
        return;
    }
    const float3 U = whitewater::gridVelocityAt(w, make_float3(x, y, g.oz + g.h * (highest + 0.5f)));
    const float sx = (x - U.x * dt - g.ox) / width - 0.5f, sy = (y - U.y * dt - g.oy) / depth - 0.5f;
    const float fx = floorf(sx), fy = floorf(sy);
    const float tx = fminf(fmaxf(sx - fx, 0.0f), 1.0f), ty = fminf(fmaxf(sy - fy, 0.0f), 1.0f);
    const float limit = static_cast<float>(kFoamMapSide);
    const int ix = static_cast<int>(fminf(fmaxf(fx, -1.0f), limit)),
              iy = static_cast<int>(fminf(fmaxf(fy, -1.0f), limit));
    float value = (1.0f - ty) * ((1.0f - tx) * mapAt(src, ix, iy) + tx * mapAt(src, ix + 1, iy)) +
                  ty * ((1.0f - tx) * mapAt(src, ix, iy + 1) + tx * mapAt(src, ix + 1, iy + 1));
    const float around = mapAt(src, column - 1, row) + mapAt(src, column + 1, row) +
                         mapAt(src, column, row - 1) + mapAt(src, column, row + 1);
    value += sharpen * (value - 0.25f * around);
    out = whitewater::foamClamp(value * expf(-decay * dt));
}

namespace whitewater {

void launchFoamMap(const WWGrid& w, float* map, float* mapNext, std::int32_t* columnTop, float dt,
                   float decay, float sharpen) {
    const dim3 tile(kTile, kTile);
    KFX_LAUNCH(kColumnTop, dim3((w.g.nx + kTile - 1) / kTile, (w.g.ny + kTile - 1) / kTile), tile)
    (w.cellCount, w.g, columnTop);
    KFX_LAUNCH(kFoamField, dim3(kFoamMapSide / kTile, kFoamMapSide / kTile), tile)
    (map, mapNext, columnTop, w, dt, decay, sharpen);
}

} // namespace whitewater
} // namespace FluidCuda
