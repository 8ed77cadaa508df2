// The scene file's built-in meshes: a box standing on its pivot, a plane and a sphere centred on it.
// Faces wind counter-clockwise seen from outside, with every edge visible and smoothing group 1.
#pragma once

#include <mesh.h>

namespace kfx::host {

// Width along X, length along Y, height along Z; the base lies on z = 0.
void buildBox(Mesh& mesh, float width, float length, float height);
// In the XY plane, facing +Z, divided into segmentsX x segmentsY quads of two triangles.
void buildPlane(Mesh& mesh, float width, float length, int segmentsX, int segmentsY);
// A UV sphere: `segments` around, segments / 2 from pole to pole.
void buildSphere(Mesh& mesh, float radius, int segments);

} // namespace kfx::host
