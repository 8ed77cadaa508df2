// buildWaterSurface: the liquid surface of one frame as a host Mesh. Runs the GPU mesher passes (one per
// substance, z tiles, or one), welds their triangles, relaxes the result with Taubin smoothing, writes it
// and finishes it for rendering: vertex colours, attribute and foam channels, face material ids, display
// particle tetrahedra and ripples.
#pragma once

#include "surface/looks/surface_details.h"

struct GridP;
struct SimSettings;
class KestrineFluidObject;
class Mesh;

// Fills `mesh` with the surface of the solver's current particles for the object's simulation grid and
// simulated time, with the object's display particles as tetrahedra; an empty result leaves an empty
// Mesh. What memory cut short - the graphics card's or the computer's (which leaves the mesh empty rather
// than end the process) - is said in the event log (surface_shortfalls.h). Writes the read-outs
// materialIdsInUse, meshDetailUsed, meshTriangles, relaxedVertices, surfaceBuildCounter, substancePassCounts,
// substanceGridReady and displayPathFlags, and the object's surfaceFaces. Main thread only.
void buildWaterSurface(KestrineFluidObject& object, Mesh& mesh, SimSettings& settings);

// The same for a simulation grid, a simulated time in seconds and the display particles to show. Returns
// how many of the mesh's faces, from the first, are the welded surface (with the foam shell): what follows
// them is the display particles' tetrahedra.
int buildWaterSurface(const GridP& grid, float time, Mesh& mesh, SimSettings& settings,
                      const SurfaceDisplaySample& display = {});
