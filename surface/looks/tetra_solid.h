// The small tetrahedron that stands for a particle in the liquid's mesh (display particles, whitewater
// shells): four corners about a centre and four outward-wound faces, all edges visible.
#pragma once

#include <mesh.h>

inline constexpr int kTetraFaceCorners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};

// Writes the tetrahedron of `size` about `centre` into vertices [firstVertex, +4) and faces
// [firstFace, +4) of a Mesh already sized for them, with material id `materialId` and smoothing `group`.
inline void writeTetraSolid(Mesh& mesh, int firstVertex, int firstFace, const Point3& centre, float size,
                            MtlID materialId, DWORD group) {
    const float s = size;
    mesh.verts[firstVertex + 0] = centre + Point3(0.0f, s, 0.0f);
    mesh.verts[firstVertex + 1] = centre + Point3(-0.82f * s, -0.33f * s, 0.47f * s);
    mesh.verts[firstVertex + 2] = centre + Point3(0.82f * s, -0.33f * s, 0.47f * s);
    mesh.verts[firstVertex + 3] = centre + Point3(0.0f, -0.33f * s, -0.94f * s);
    for (int f = 0; f < 4; ++f) {
        Face& face = mesh.faces[firstFace + f];
        face.setVerts(firstVertex + kTetraFaceCorners[f][0], firstVertex + kTetraFaceCorners[f][1],
                      firstVertex + kTetraFaceCorners[f][2]);
        face.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
        face.setMatID(materialId);
        face.setSmGroup(group);
    }
}

// The tetrahedron's map faces in a channel: the same corners over its four map vertices from firstMapVertex.
inline void writeTetraMapFaces(TVFace* faces, int firstFace, int firstMapVertex) {
    for (int f = 0; f < 4; ++f)
        faces[firstFace + f].setTVerts(firstMapVertex + kTetraFaceCorners[f][0],
                                       firstMapVertex + kTetraFaceCorners[f][1],
                                       firstMapVertex + kTetraFaceCorners[f][2]);
}
