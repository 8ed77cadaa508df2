// buildWaterSurface: the liquid surface of one frame as a host Mesh. Runs the GPU mesher passes (one per
// substance, z tiles, or one), welds their triangles, relaxes the result with Taubin smoothing and writes it.
#pragma once

struct GridP;
struct SimSettings;
class KestrineFluidObject;
class Mesh;

// Fills `mesh` with the surface of the solver's current particles for the object's simulation grid and
// simulated time; an empty result leaves an empty Mesh. Writes the read-outs materialIdsInUse,
// meshDetailUsed, meshTriangles, relaxedVertices and surfaceBuildCounter. Main thread only.
void buildWaterSurface(const KestrineFluidObject& object, Mesh& mesh, SimSettings& settings);

// The same for a simulation grid and a simulated time in seconds.
void buildWaterSurface(const GridP& grid, float time, Mesh& mesh, SimSettings& settings);
