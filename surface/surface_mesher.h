// The GPU surface mesher's public calls: one pass turns the particles into outward-wound triangles in the
// device triangle buffer, which the caller then copies out. One mesher per process, main thread only.
#pragma once

#include "surface/mesher/mesh_readback.h"
#include "surface/mesher/mesher_params.h"

#include <cstdint>

// Splats, shapes and marches one pass; returns the triangles the read-back calls can copy (0 on any failure
// or when there is nothing to mesh). A pass overwrites both buffers of the previous one. A main-pool pass
// with params.sparse set and no snow keeps its field in bricks near the surface (sparseMeshStats says so).
std::int32_t buildSurfaceMesh(const MesherParams& params);
