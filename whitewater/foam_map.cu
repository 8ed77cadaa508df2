// The ocean foam map: a 384 x 384 top view of the domain, advected by the surface flow of the column under
// each map cell, sharpened and faded. kColumnTop finds each column's top cell; kFoamField writes the next
// map from the current one (each thread its own cell), and the host swaps the two. Foam lies in patches: a
// step works out only the tiles of the map that foam can reach within it, from the tiles holding foam
// (kFoamInTiles) and the flow's fastest face (kFaceSpeedBound, kWorkedTiles); every other cell reads 0,
// which is what its own sums would give.
#include "solver/core/launch.h"
#include "solver/core/launch_shape.h"
#include "whitewater/foam_map.cuh"
#include "whitewater/foam_map_kernels.h"
#include "whitewater/foam_map_lanes.h"

#include <cmath>

namespace FluidCuda {

namespace {
constexpr int kTile = 16; // 16 x 16 threads a block; 24 x 24 blocks cover the map
static_assert(kFoamMapSide % kTile == 0, "the map is tiled exactly");
static_assert(kFoamMapSide % kFoamMapTile == 0, "the map's tiles cover it exactly");
} // namespace

// The largest |u| and |v| of the faces, Run faces a thread: bounds the flow any map cell samples.
template <int Run>
__global__ void kFaceSpeedBound(const float* faceU, long long uFaces, const float* faceV, long long vFaces,
                                std::uint32_t* word) {
    const long long first = threadIndex() * Run;
    const long long end = runEnd(first, uFaces + vFaces, Run);
    std::uint32_t bits = 0;
    for (long long f = first; f < end; ++f) {
        const std::uint32_t speed = __float_as_uint(fabsf(f < uFaces ? faceU[f] : faceV[f - uFaces]));
        bits = speed > bits ? speed : bits;
    }
    kfxBlockMax(word, bits);
}

__global__ void kFoamInTiles(const float* map, std::int32_t* foam) {
    const long long tile = threadIndex();
    if (tile >= kFoamMapTiles * kFoamMapTiles) return;
    const int column = static_cast<int>(tile % kFoamMapTiles) * kFoamMapTile;
    const int row = static_cast<int>(tile / kFoamMapTiles) * kFoamMapTile;
    std::int32_t any = 0;
    for (int y = row; y < row + kFoamMapTile; ++y)
        for (int x = column; x < column + kFoamMapTile; ++x)
            any |= map[y * kFoamMapSide + x] != 0.0f;
    foam[tile] = any;
}

__global__ void kWorkedTiles(whitewater::FoamMapTileWords words, GridP g, float dt) {
    const long long tile = threadIndex();
    if (tile >= kFoamMapTiles * kFoamMapTiles) return;
    const float speed = __uint_as_float(*words.speedBits);
    words.worked[tile] = whitewater::foamWithinTiles(words.foam, static_cast<int>(tile),
                                                     whitewater::foamReachInTiles(g, speed, dt));
}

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

__global__ void kFoamField(whitewater::FoamMapStep f) {
    const int column = static_cast<int>(blockIdx.x * blockDim.x + threadIdx.x);
    const int row = static_cast<int>(blockIdx.y * blockDim.y + threadIdx.y);
    if (column >= kFoamMapSide || row >= kFoamMapSide) return;
    float3 point;
    float& out = f.dst[row * kFoamMapSide + column];
    if (!f.worked[whitewater::foamMapTileOf(column, row)] ||
        !whitewater::foamMapPoint(f, column, row, point)) {
        out = 0.0f;
        return;
    }
    const GridP& g = f.w.g;
    out = whitewater::nextFoamMapValue(f, column, row, point, sampleFace(f.w.faceU, g, 0, point),
                                       sampleFace(f.w.faceV, g, 1, point));
}

namespace whitewater {

void launchFoamMap(const WWGrid& w, float* map, float* mapNext, std::int32_t* columnTop,
                   std::int32_t* mapTiles, float dt, float decay, float sharpen) {
    const dim3 tile(kTile, kTile);
    KFX_LAUNCH(kColumnTop, dim3((w.g.nx + kTile - 1) / kTile, (w.g.ny + kTile - 1) / kTile), tile)
    (w.cellCount, w.g, columnTop);
    const FoamMapTileWords words = foamMapTileWords(mapTiles);
    const long long uFaces = uFaceCountOf(w.g), vFaces = vFaceCountOf(w.g);
    cudaMemset(words.speedBits, 0, sizeof *words.speedBits);
    launchRuns<kBlockTotalRun>(uFaces + vFaces, [&](auto run, unsigned blocks, int threads) {
        KFX_LAUNCH(kFaceSpeedBound<decltype(run)::value>, blocks, threads)
        (w.faceU, uFaces, w.faceV, vFaces, words.speedBits);
    });
    const int tiles = kFoamMapTiles * kFoamMapTiles;
    KFX_LAUNCH(kFoamInTiles, blocksFor(tiles), kBlockThreads)(map, words.foam);
    KFX_LAUNCH(kWorkedTiles, blocksFor(tiles), kBlockThreads)(words, w.g, dt);
    const FoamMapStep step{map, mapNext, columnTop, words.worked, w, dt, std::exp(-decay * dt), sharpen};
#if KFX_LANE_SHAPES
    if (laneShapes()) return launchFoamMapInLanes(step);
#endif
    KFX_LAUNCH(kFoamField, dim3(kFoamMapSide / kTile, kFoamMapSide / kTile), tile)(step);
}

} // namespace whitewater
} // namespace FluidCuda
