// Test entry of the surface mesher: marches a node field the caller supplies through the same field
// shaping and march as a particle pass. Built into the mesher's tests only.
#pragma once

#include "surface/mesher/mesher_params.h"
#include "surface/mesher/mesher_views.h"

#include <cstdint>

struct SuppliedField {
    GridP nodes;                // node lattice: nx, ny, nz nodes, h = fine cell size, node 0 at the origin
    const float* weights;       // host, one per node: the field as a splat leaves it
    const float* attributeSums; // host, one per node: attribute x weight as a splat leaves it; null: zeros
    const SnowLayer* snow;      // device arrays of a snow layer to merge when params.snow is set; null: none
    const float* positionSums[3]; // host, one per node: world x, y, z x weight; null: no implicit surface
    float implicitRadius;         // world radius of the implicit surface over the position sums
};

// Shapes and marches the supplied field with params (refinement = detail clamped to 0.35..8, which sets the
// blur count; the implicit surface only with position sums, the foam attribute never). Returns the
// readable triangles, as buildSurfaceMesh does; no solver set-up is needed.
std::int32_t marchSuppliedField(const SuppliedField& field, const MesherParams& params);
