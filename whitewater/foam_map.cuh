// The ocean foam map's rule for one map cell, which both launch shapes of the map's step call: where the cell
// samples the flow (its centre at the height of its column's top liquid cell) and the next value from the
// flow there (the current map read back along it, sharpened, faded).
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/core/face_sampling.cuh"
#include "solver/core/solver_state.h"
#include "whitewater/foam_field.cuh"
#include "whitewater/whitewater_records.h"

#include <cstdint>

namespace FluidCuda::whitewater {

// One step of the map: src is read, dst written; fade is the step's decay, exp(-decay dt), worked out once
// on the host rather than in every cell.
struct FoamMapStep {
    const float* src;
    float* dst;
    const std::int32_t* top;    // each grid column's top liquid cell, -1 where it holds none
    const std::int32_t* worked; // per tile: 0 where no foam reaches it this step, so its cells read 0
    WWGrid w;
    float dt;
    float fade;
    float sharpen;
};

// The words of FoamField::mapTiles.
struct FoamMapTileWords {
    std::int32_t* foam;
    std::int32_t* worked;
    std::uint32_t* speedBits; // the largest |u| or |v| of any face, as its float's bits
};

__host__ __device__ __forceinline__ FoamMapTileWords foamMapTileWords(std::int32_t* words) {
    return FoamMapTileWords{words, words + kFoamMapTiles * kFoamMapTiles,
                            reinterpret_cast<std::uint32_t*>(words + 2 * kFoamMapTiles * kFoamMapTiles)};
}

__host__ __device__ __forceinline__ int foamMapTileOf(int column, int row) {
    return (row / kFoamMapTile) * kFoamMapTiles + column / kFoamMapTile;
}

// Whether tile `tile` holds foam the step can carry as far as the tile `reach` tiles away on either axis.
__host__ __device__ __forceinline__ bool foamWithinTiles(const std::int32_t* foam, int tile, int reach) {
    const int tx = tile % kFoamMapTiles, ty = tile / kFoamMapTiles;
    for (int y = max(ty - reach, 0); y <= min(ty + reach, kFoamMapTiles - 1); ++y)
        for (int x = max(tx - reach, 0); x <= min(tx + reach, kFoamMapTiles - 1); ++x)
            if (foam[y * kFoamMapTiles + x]) return true;
    return false;
}

// How many tiles away foam can reach a cell in one step: the cell reads the map back along the flow (at most
// speed dt across), the two cells of its bilinear read and its four neighbours, and a cell for rounding. A
// speed that is no number or a map without size reach everything.
__host__ __device__ __forceinline__ int foamReachInTiles(const GridP& g, float speed, float dt) {
    const float cell = fminf(g.h * g.nx / kFoamMapSide, g.h * g.ny / kFoamMapSide);
    const float cells = speed * dt / cell + 3.0f;
    if (!(cells < static_cast<float>(kFoamMapSide))) return kFoamMapTiles;
    return static_cast<int>(cells) / kFoamMapTile + 1;
}

__host__ __device__ __forceinline__ float foamMapAt(const float* map, int column, int row) {
    column = column < 0 ? 0 : (column > kFoamMapSide - 1 ? kFoamMapSide - 1 : column);
    row = row < 0 ? 0 : (row > kFoamMapSide - 1 ? kFoamMapSide - 1 : row);
    return map[row * kFoamMapSide + column];
}

// Where map cell (column, row) samples the flow; false (the cell then reads 0) where its column holds no
// liquid, and the point is still one inside the grid's bounds.
__host__ __device__ __forceinline__ bool foamMapPoint(const FoamMapStep& f, int column, int row,
                                                      float3& point) {
    const GridP& g = f.w.g;
    const float width = g.h * g.nx / kFoamMapSide, depth = g.h * g.ny / kFoamMapSide;
    const float x = g.ox + (column + 0.5f) * width, y = g.oy + (row + 0.5f) * depth;
    const int cx = clampedIndex((x - g.ox) / g.h, g.nx - 1), cy = clampedIndex((y - g.oy) / g.h, g.ny - 1);
    const int highest = f.top[static_cast<long long>(cy) * g.nx + cx];
    point = make_float3(x, y, g.oz + g.h * (highest + 0.5f));
    return highest >= 0;
}

// The next value of map cell (column, row) whose point moves at (ux, uy) across the map.
__host__ __device__ __forceinline__ float nextFoamMapValue(const FoamMapStep& f, int column, int row,
                                                           float3 point, float ux, float uy) {
    const GridP& g = f.w.g;
    const float width = g.h * g.nx / kFoamMapSide, depth = g.h * g.ny / kFoamMapSide;
    const float sx = (point.x - ux * f.dt - g.ox) / width - 0.5f,
                sy = (point.y - uy * f.dt - g.oy) / depth - 0.5f;
    const float fx = floorf(sx), fy = floorf(sy);
    const float tx = clampTo(sx - fx, 0.0f, 1.0f), ty = clampTo(sy - fy, 0.0f, 1.0f);
    const float limit = static_cast<float>(kFoamMapSide);
    const int ix = static_cast<int>(clampTo(fx, -1.0f, limit)),
              iy = static_cast<int>(clampTo(fy, -1.0f, limit));
    const float* src = f.src;
    float value = (1.0f - ty) * ((1.0f - tx) * foamMapAt(src, ix, iy) + tx * foamMapAt(src, ix + 1, iy)) +
                  ty * ((1.0f - tx) * foamMapAt(src, ix, iy + 1) + tx * foamMapAt(src, ix + 1, iy + 1));
    const float around = foamMapAt(src, column - 1, row) + foamMapAt(src, column + 1, row) +
                         foamMapAt(src, column, row - 1) + foamMapAt(src, column, row + 1);
    value += f.sharpen * (value - 0.25f * around);
    return foamClamp(value * f.fade);
}

} // namespace FluidCuda::whitewater
