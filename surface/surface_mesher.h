// The GPU surface mesher's public calls: one pass turns the particles into outward-wound triangles in the
// device triangle buffer, which the caller then copies out and welds; the welded surface is smoothed on the
// device. One mesher per process, main thread only.
#pragma once

#include "surface/mesher/mesh_readback.h"
#include "surface/mesher/mesher_params.h"
#include "surface/weld/smooth.h"

#include <cstdint>

// Splats, shapes and marches one pass; returns the triangles the read-back calls can copy (0 on any failure
// or when there is nothing to mesh). A pass overwrites both buffers of the previous one. A main-pool pass
// with params.sparse set and no snow keeps its field in bricks near the surface (sparseMeshStats says so).
std::int32_t buildSurfaceMesh(const MesherParams& params);

// The materials a main-pool pass finds liquid of, bit m for material m: live particles, or cells the narrow
// band holds; every bit when the device cannot tell. A substance pass for a material without a bit meshes
// nothing.
std::uint32_t materialsToMesh();

// The welded surface's Taubin smoothing on the device: the steps taubinSmooth (surface/weld/smooth.h) takes
// on the host, with its result bit for bit where every operation is rounded apart (the CPU execution layer;
// a GPU build fuses products into additions and differs in the last bits). Moves the `vertices` positions
// (x, y, z each) of a surface of `faces` faces (3 vertex indices each, every index below `vertices`) by
// `steps` steps, even steps by factors.lambda and odd steps by factors.mu. Returns false, the positions
// untouched, when the device cannot take the surface (its memory refused): the caller then smooths it on the
// host. Keeps its arrays for the next surface while the device has memory to spare.
bool smoothSurfaceOnDevice(float* positions, std::int32_t vertices, const std::int32_t* faceIndices,
                           std::int64_t faces, int steps, TaubinFactors factors);
