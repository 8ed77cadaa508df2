// Whitewater as geometry in the liquid's mesh: one small tetrahedron per staged whitewater point, sized by
// class and age and coloured by class, so that foam, spray and bubbles render with the surface.
#pragma once

#include "platform/cuda/kfx_cuda.h"

class Mesh;
struct SimSettings;

// Material id of the whitewater shells' faces.
inline constexpr int kWhitewaterShellMaterialId = 1;

// `count` WhitewaterPoints (x, y, z, class + remaining-life fraction; w below 0 for none). Each point with
// w >= 0 adds 4 vertices and 4 faces (material id 1, smoothing group 0); map channel 1 gets zero values
// for them, and the vertex colours their colour when the Mesh has vertex colours.
void appendWhitewaterShells(const float4* points, int count, bool rendering, Mesh& mesh,
                            const SimSettings& settings);
