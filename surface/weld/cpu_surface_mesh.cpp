// Writing the welded surface into the Mesh, and the degenerate-face removal that compacts geometry and
// map channels together.
#include "surface/weld/cpu_surface_mesh.h"

#include <mesh.h>

#include <algorithm>
#include <vector>

namespace {

bool isDegenerate(const Mesh& mesh, const Face& face) {
    const DWORD a = face.v[0], b = face.v[1], c = face.v[2];
    if (a == b || b == c || a == c) return true;
    const Point3& p0 = mesh.verts[a];
    return ((mesh.verts[b] - p0) ^ (mesh.verts[c] - p0)).LengthSquared() < 1e-14f;
}

// Renumbers the entries that `corners` (3 per kept face) use, in their previous order: corners are
// rewritten to the new numbers and the used entries of `values` are moved down. Returns the entries kept.
// A corner beyond the entries (a channel that was already broken) is left as it is.
template <class T> int compactReferenced(T* values, int count, DWORD* corners, int cornerCount) {
    std::vector<int> renumbered(std::size_t(count), -1);
    for (int c = 0; c < cornerCount; ++c)
        if (corners[c] < DWORD(count)) renumbered[corners[c]] = 0;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (renumbered[std::size_t(i)] == 0) {
            values[kept] = values[i];
            renumbered[std::size_t(i)] = kept++;
        }
    for (int c = 0; c < cornerCount; ++c)
        if (corners[c] < DWORD(count)) corners[c] = DWORD(renumbered[corners[c]]);
    return kept;
}

void compactChannel(Mesh& mesh, int channel, const std::vector<int>& keptFaces) {
    MeshMap& map = mesh.Map(channel);
    std::vector<DWORD> corners;
    corners.reserve(3 * keptFaces.size());
    for (const int f : keptFaces)
        corners.insert(corners.end(), map.tf[f].t, map.tf[f].t + 3);
    const int kept = compactReferenced(map.tv, map.vnum, corners.data(), int(corners.size()));
    for (std::size_t f = 0; f < keptFaces.size(); ++f)
        map.tf[f].setTVerts(corners.data() + 3 * f);
    map.setNumVerts(kept, TRUE);
}

} // namespace

void writeSurfaceMesh(const SurfaceMeshBuilder& builder, Mesh& mesh) {
    mesh.FreeAll();
    mesh.setNumVerts(builder.vertexCount());
    mesh.setNumFaces(builder.faceCount());
    std::copy(builder.positions.begin(), builder.positions.end(), mesh.verts);
    for (int f = 0; f < builder.faceCount(); ++f) {
        const std::int32_t* v = builder.faceIndices.data() + 3 * std::size_t(f);
        mesh.faces[f].setVerts(v[0], v[1], v[2]);
        mesh.faces[f].setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
    }
}

int removeDegenerateFaces(Mesh& mesh) {
    std::vector<int> keptFaces;
    keptFaces.reserve(std::size_t(mesh.numFaces));
    for (int f = 0; f < mesh.numFaces; ++f)
        if (!isDegenerate(mesh, mesh.faces[f])) keptFaces.push_back(f);
    const int removed = mesh.numFaces - int(keptFaces.size());
    if (removed == 0) return 0;

    for (int channel = 0; channel < mesh.getNumMaps(); ++channel)
        if (mesh.mapSupport(channel) && mesh.Map(channel).fnum == mesh.numFaces)
            compactChannel(mesh, channel, keptFaces);
    std::vector<DWORD> corners;
    corners.reserve(3 * keptFaces.size());
    for (std::size_t f = 0; f < keptFaces.size(); ++f) {
        mesh.faces[f] = mesh.faces[keptFaces[f]];
        corners.insert(corners.end(), mesh.faces[f].v, mesh.faces[f].v + 3);
    }
    const int keptVertices =
        compactReferenced(mesh.verts, mesh.numVerts, corners.data(), int(corners.size()));
    for (std::size_t f = 0; f < keptFaces.size(); ++f)
        mesh.faces[f].setVerts(corners.data() + 3 * f);
    mesh.setNumVerts(keptVertices, TRUE);
    mesh.setNumFaces(int(keptFaces.size()), TRUE);
    mesh.InvalidateGeomCache();
    return removed;
}
