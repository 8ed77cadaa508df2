// Whitewater as geometry in the liquid's mesh: one small tetrahedron per staged whitewater point, sized by
// class and age and coloured by class, so that foam, spray and bubbles render with the surface.
#pragma once

#include "platform/cuda/kfx_cuda.h"

class Mesh;
struct SimSettings;

// Material id of the whitewater shells' faces.
inline constexpr int kWhitewaterShellMaterialId = 1;

// `count` WhitewaterPoints (x, y, z, class + remaining-life fraction; w below 0 for none). Each point with
// w >= 0 adds 4 vertices and 4 faces (material id 1, smoothing group 0), and 4 map vertices in every map
// channel the Mesh uses: their colour in the vertex colours (when the Mesh has some), zero velocity in
// channel 1, (remaining life, 1, 1) in channel 2 and full foam cover (1, 0, 1) in channel 3.
void appendWhitewaterShells(const float4* points, int count, bool rendering, Mesh& mesh,
                            const SimSettings& settings);
