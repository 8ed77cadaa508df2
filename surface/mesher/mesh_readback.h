// What a mesher pass leaves to read: its triangles and their corner attributes copied out, the buffers
// sized for them, and the figures of the last pass. Part of the mesher's public calls (surface_mesher.h).
#pragma once

#include <cstdint>

// Copy min(readable, maxTriangles) triangles of 9 floats (corner 0, 1, 2 as x, y, z in world units, counter-
// clockwise seen from outside the liquid) / their 3 corner attributes; return the count copied, 0 when
// dst is null, maxTriangles <= 0 or nothing is readable.
std::int32_t readMeshTriangles(float* dst, std::int32_t maxTriangles);
std::int32_t readMeshAttributes(float* dst, std::int32_t maxTriangles);

// Sizes the triangle and corner-attribute buffers for `triangles` (clamped to 2,000,000..120,000,000 and
// to the free device memory less 512 MiB); keeps buffers that are already big enough. False when even
// 2,000,000 triangles cannot be allocated.
bool reserveMeshBuffers(std::int32_t triangles);

// Status of the last pass; freeSurfaceMesher (solver.h) resets the counts.
float meshCellSize();                // fine cell size in world units
float meshRefinement();              // fine cells per simulation cell after fitting into memory
std::int32_t meshCoarsened();        // 1 when the refinement had to be lowered to fit
std::int32_t droppedTriangleCount(); // triangles the last march made beyond the buffer
bool meshShortOfMemory();            // the device's memory cut the last pass short: part or all of it is lost
std::int32_t triangleCount();        // triangles the last march made, before clamping to the buffer
void sparseMeshStats(std::int32_t* used, std::int64_t* bricks, std::int64_t* cells);
