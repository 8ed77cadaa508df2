// Picking and bounding a mesh as a node draws it: shared by the host's mesh-carrying objects.
#pragma once

#include "inode.h"

namespace kfx::max {

// Distance in pixels from screen point p to the segment a-b.
float segmentDistance(Point2 p, Point2 a, Point2 b);

// Whether screen point p lies on a face of `mesh` drawn with objectToWorld in the viewport, within
// tolerance pixels of the face.
bool meshHit(const Mesh& mesh, const Matrix3& objectToWorld, const ViewExp& view, IPoint2 p, float tolerance);

// The hit test of a mesh object: nothing without a live viewport or a node.
int hitTestMeshObject(Mesh& mesh, TimeValue t, INode* inode, IPoint2* p, ViewExp* vpt);

// World box of the mesh under the node's object transform, or the local box without a node.
void meshWorldBox(Mesh& mesh, TimeValue t, INode* inode, Box3& box);

} // namespace kfx::max
