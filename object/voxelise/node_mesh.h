// A scene node's triangle mesh, read once and checked, for the voxelisers: the node's object converted to
// a triangle mesh at a time, its vertices in the object's own space.
#pragma once

#include <maxtypes.h>
#include <point3.h>

#include <array>
#include <vector>

class INode;

struct NodeMesh {
    std::vector<Point3> verts;
    std::vector<std::array<int, 3>> faces;
};

enum class NodeMeshRead {
    Read,
    NoMesh,    // no node, no object, or an object that does not convert to a triangle mesh
    Malformed, // faces that name vertices the mesh does not have (reading them would fault)
};

NodeMeshRead readNodeMesh(INode* node, TimeValue t, NodeMesh& out);
