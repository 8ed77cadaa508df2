// kFoamFieldLanes, the ocean foam map's step kStencilLanes cells of a row a thread: the CPU layer's shape of
// kFoamField. The flow at the cells' points is sampled on lane stencils, which give each lane the bits the
// trilinear sample of its point alone gives, so both shapes write the same map.
#include "whitewater/foam_map_lanes.h"

#include "solver/core/launch.h"

namespace FluidCuda {

static_assert(kFoamMapTile % kStencilLanes == 0, "a thread's cells lie in one row of one tile");

__global__ void kFoamFieldLanes(whitewater::FoamMapStep f) {
    const long long first = threadIndex() * kStencilLanes;
    if (first >= static_cast<long long>(kFoamMapSide) * kFoamMapSide) return;
    const int row = static_cast<int>(first / kFoamMapSide);
    const int firstColumn = static_cast<int>(first % kFoamMapSide);
    float* out = f.dst + first;
    if (!f.worked[whitewater::foamMapTileOf(firstColumn, row)]) {
        for (int lane = 0; lane < kStencilLanes; ++lane)
            out[lane] = 0.0f;
        return;
    }
    float coordinate[3][kStencilLanes];
    float3 point[kStencilLanes];
    bool wet[kStencilLanes];
    for (int lane = 0; lane < kStencilLanes; ++lane) {
        wet[lane] = whitewater::foamMapPoint(f, firstColumn + lane, row, point[lane]);
        coordinate[0][lane] = point[lane].x;
        coordinate[1][lane] = point[lane].y;
        coordinate[2][lane] = point[lane].z;
    }
    long long index[8][kStencilLanes];
    float weight[8][kStencilLanes];
    float u[kStencilLanes], v[kStencilLanes];
    laneStencils<0>(f.w.g, coordinate, index, weight);
    weighLanes(f.w.faceU, index, weight, u);
    laneStencils<1>(f.w.g, coordinate, index, weight);
    weighLanes(f.w.faceV, index, weight, v);
    for (int lane = 0; lane < kStencilLanes; ++lane)
        out[lane] = wet[lane] ? whitewater::nextFoamMapValue(f, firstColumn + lane, row, point[lane], u[lane],
                                                             v[lane])
                              : 0.0f;
}

namespace whitewater {

void launchFoamMapInLanes(const FoamMapStep& step) {
    KFX_LAUNCH(kFoamFieldLanes,
               warpBlocksFor(static_cast<long long>(kFoamMapSide) * kFoamMapSide, kStencilLanes),
               kWarpBlockThreads)
    (step);
}

} // namespace whitewater
} // namespace FluidCuda
