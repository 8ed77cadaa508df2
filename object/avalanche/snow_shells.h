// The snow shells: each snow display point as a small tetrahedron appended to the liquid mesh, in the
// snow's material id.
#pragma once

class KestrineFluidObject;
class Mesh;
struct SimSettings;

// Material id of the snow in the fluid object's mesh.
constexpr int kSnowMaterialId = 9;

// With avalancheOn and a built terrain: refreshes the snow points and appends one tetrahedron per point
// (edge max(particleSize, 0.05), times psRenderMult while the render mesh is built), with four zero
// vertices each in map channel 1 and, when the mesh has vertex colours, its point's colour.
void appendSnowShells(KestrineFluidObject& object, Mesh& mesh, const SimSettings& settings);
