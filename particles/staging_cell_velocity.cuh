// The velocity at a cell centre: per component the mean of the two faces of the cell across that axis.
#pragma once

#include "solver/core/grid_layout.cuh"

namespace FluidCuda {

__host__ __device__ __forceinline__ float3 cellCentreVelocity(const GridP& g, const float* u, const float* v,
                                                              const float* w, int3 c) {
    return make_float3(0.5f * (u[uFaceIndex(g, c.x, c.y, c.z)] + u[uFaceIndex(g, c.x + 1, c.y, c.z)]),
                       0.5f * (v[vFaceIndex(g, c.x, c.y, c.z)] + v[vFaceIndex(g, c.x, c.y + 1, c.z)]),
                       0.5f * (w[wFaceIndex(g, c.x, c.y, c.z)] + w[wFaceIndex(g, c.x, c.y, c.z + 1)]));
}

} // namespace FluidCuda
