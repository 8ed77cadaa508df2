// Where a main-pool pass over the implicit surface needs no exact field: the particles whose kernels reach
// no node near the surface are left out of the splat, and the nodes deep inside take the implicit surface's
// inside value, so the field the march reads is built only near the surface.
#pragma once

#include "surface/mesher/liquid_depth.h"

#include "solver/core/grid.h"

// The cell of the depth grid along one axis that holds `coordinate`, clamped to the grid.
__device__ __forceinline__ int depthCellAlong(float coordinate, float origin, float h, int n) {
    return min(max(__float2int_rd((coordinate - origin) / h), 0), n - 1);
}

__device__ __forceinline__ int cellDepthAt(const LiquidDepth& d, float3 world) {
    const GridP& g = d.cells;
    const long long cell =
        cellIndex(g, depthCellAlong(world.x, g.ox, g.h, g.nx), depthCellAlong(world.y, g.oy, g.h, g.ny),
                  depthCellAlong(world.z, g.oz, g.h, g.nz));
    return d.depth[cell];
}

// A node at world position `world` whose value no shaping carries to the surface.
__device__ __forceinline__ bool interiorNode(const LiquidDepth& d, float3 world) {
    return d.depth && cellDepthAt(d, world) > d.interior;
}

// A particle whose kernel, reaching `reach` world units, adds to interior nodes only: the cells of two points
// at most reach apart differ by at most ceil(reach / h) along each axis (a hundredth of a cell more covers
// the rounding of the cell coordinates), and a cell's depth differs from its neighbour's by at most one.
__device__ __forceinline__ bool deepParticle(const LiquidDepth& d, float3 world, float reach) {
    return d.depth && reach < kDepthCap * d.cells.h &&
           cellDepthAt(d, world) > d.interior + __float2int_ru(reach / d.cells.h + 0.01f);
}
