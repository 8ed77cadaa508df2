// Whitewater as geometry in the liquid's mesh: one small tetrahedron per staged whitewater point, sized by
// class and age and coloured by class, so that foam, spray and bubbles render with the surface.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "surface/looks/face_materials.h"

class Mesh;
struct SimSettings;

// Material id of the shells of whitewater class 0 (foam); class c takes this + c, so that each class is a
// material of its own, clear of the liquid and substances (0..15) and the foam shell (16).
inline constexpr int kWhitewaterShellMaterialId = kFoamShellMaterialId + 1;
// Classes 0 (foam) to 5 (mist); a code beyond them is drawn as foam.
inline constexpr int kWhitewaterShellClasses = 6;

int whitewaterShellMaterialId(int whitewaterClass);

// `count` WhitewaterPoints (x, y, z, class + remaining-life fraction; w below 0 for none) and, when given,
// their velocities (x, y, z in scene units per second). Each point with w >= 0 adds 4 vertices and 4 faces
// (its class's material id, smoothing group 0), and 4 map vertices in every map channel the Mesh uses:
// their colour in the vertex colours (when the Mesh has some), the point's velocity in channel 1 (0 without
// velocities), (remaining life, 1, 1) in channel 2 and full foam cover (1, 0, 1) in channel 3.
void appendWhitewaterShells(const float4* points, const float4* velocities, int count, bool rendering,
                            Mesh& mesh, const SimSettings& settings);
