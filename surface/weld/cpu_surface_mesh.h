// The welded surface into the host Mesh: vertices and faces, and the removal of degenerate faces with
// every map channel compacted alongside. Internal to the CPU surface build.
#pragma once

#include "surface/weld/weld.h"

class Mesh;

// Replaces the Mesh (channels included) by the builder's vertices and faces, every edge visible.
void writeSurfaceMesh(const SurfaceMeshBuilder& builder, Mesh& mesh);

// Removes faces with a repeated vertex or a doubled area squared below 1e-14. Vertices still used are
// renumbered in their previous order; every map channel in use keeps the map faces of the kept faces and
// its map vertices still used, renumbered in their previous order, so each channel stays aligned with
// its faces. Returns the faces removed.
int removeDegenerateFaces(Mesh& mesh);
