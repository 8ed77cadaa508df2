// Reads a node's triangle mesh through the host's conversion, deleting the converted copy it may make.
#include "object/voxelise/node_mesh.h"

#include <inode.h>
#include <triobj.h>

namespace {

// Checks the counts and pointers first, then each face's vertex indices as they are copied; a
// Malformed return can leave out partly filled.
NodeMeshRead copyMesh(const Mesh& mesh, NodeMesh& out) {
    if (mesh.numVerts < 0 || mesh.numFaces < 0 || (mesh.numVerts > 0 && !mesh.verts) ||
        (mesh.numFaces > 0 && !mesh.faces))
        return NodeMeshRead::Malformed;
    out.verts.assign(mesh.verts, mesh.verts + mesh.numVerts);
    out.faces.resize(static_cast<std::size_t>(mesh.numFaces));
    for (int f = 0; f < mesh.numFaces; ++f)
        for (int c = 0; c < 3; ++c) {
            const DWORD v = mesh.faces[f].v[c];
            // DWORD is unsigned, so this one comparison rejects any index at or past numVerts.
            if (v >= static_cast<DWORD>(mesh.numVerts)) return NodeMeshRead::Malformed;
            out.faces[static_cast<std::size_t>(f)][static_cast<std::size_t>(c)] = static_cast<int>(v);
        }
    return NodeMeshRead::Read;
}

} // namespace

NodeMeshRead readNodeMesh(INode* node, TimeValue t, NodeMesh& out) {
    // Cleared first, so every NoMesh return leaves out empty.
    out.verts.clear();
    out.faces.clear();
    if (!node) return NodeMeshRead::NoMesh;
    Object* object = node->EvalWorldState(t).obj;
    if (!object || !object->CanConvertToType(triObjectClassID)) return NodeMeshRead::NoMesh;
    // The result may be the object itself or a new copy. Only a new copy is deleted, here on a
    // throw and below on a normal return.
    Object* converted = object->ConvertToType(t, triObjectClassID);
    if (!converted) return NodeMeshRead::NoMesh;
    NodeMeshRead read = NodeMeshRead::NoMesh;
    try {
        read = copyMesh(static_cast<TriObject*>(converted)->GetMesh(), out);
    } catch (...) {
        if (converted != object) converted->DeleteThis();
        throw;
    }
    if (converted != object) converted->DeleteThis();
    return read;
}
