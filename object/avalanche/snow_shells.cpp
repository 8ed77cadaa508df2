// Appending the snow points to a mesh as tetrahedra: the existing vertices, faces, map vertices and colours
// stay; each shell adds four of each.
#include "object/avalanche/snow_shells.h"

#include "object/avalanche/avalanche_host.h"
#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"

#include <mesh.h>

#include <algorithm>

namespace {

// The count serves as both the corners and the faces of one shell, since a tetrahedron has four of
// each; shell p owns entries 4p to 4p + 3 in every array below.
constexpr int kShellCorners = 4;
// Corners of the unit tetrahedron, and its outward faces.
const Point3 kCorners[kShellCorners] = {
    {0.0f, 1.0f, 0.0f}, {-0.82f, -0.33f, 0.47f}, {0.82f, -0.33f, 0.47f}, {0.0f, -0.33f, -0.94f}};
const int kFaces[kShellCorners][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
constexpr int kTextureChannel = 1;

} // namespace

// The snow points are sampled again on each call, so a pool driven as snow yields none and nothing
// is added. The size is at least 0.05; in render mode it is scaled by at least 0.01, so 0.02 with
// psRenderMult 3 gives 0.15.
void appendSnowShells(KestrineFluidObject& object, Mesh& mesh, const SimSettings& s) {
    AvalancheHost& host = object.avalanche;
    if (!s.avalancheOn || !host.armed) return;
    sampleSnowParticles(host, s);
    const int points = static_cast<int>(host.snowPoints.size());
    if (points == 0) return;
    float size = std::max(s.particleSize, 0.05f);
    if (object.renderMode) size *= std::max(s.psRenderMult, 0.01f);

    // The counts are read before any resize, so every new element lands after the existing ones
    // and the old ones keep their indices.
    const int firstVert = mesh.getNumVerts(), firstFace = mesh.getNumFaces();
    // Colours are written only when the mesh already carries vertex colours.
    const bool coloured = mesh.getNumVertCol() > 0;
    const int firstColour = mesh.getNumVertCol();
    mesh.setMapSupport(kTextureChannel, TRUE);
    const int firstMapVert = mesh.getNumMapVerts(kTextureChannel);
    const int added = kShellCorners * points;
    mesh.setNumVerts(firstVert + added, TRUE);
    mesh.setNumFaces(firstFace + added, TRUE);
    mesh.setNumMapVerts(kTextureChannel, firstMapVert + added, TRUE);
    // The map faces grow to the same count as the faces, so one face index addresses both.
    mesh.setNumMapFaces(kTextureChannel, firstFace + added, TRUE, firstFace);
    if (coloured) {
        mesh.setNumVertCol(firstColour + added, TRUE);
        mesh.setNumVCFaces(firstFace + added, TRUE, firstFace);
    }
    // The pointers are fetched after the resizes, so they address the enlarged arrays.
    UVVert* mapVerts = mesh.mapVerts(kTextureChannel);
    TVFace* mapFaces = mesh.mapFaces(kTextureChannel);
    for (int p = 0; p < points; ++p) {
        const int offset = kShellCorners * p;
        for (int c = 0; c < kShellCorners; ++c) {
            // Each corner is offset from the point by the unit corner times size: corner 0 with
            // size 0.15 sits 0.15 above the point in y.
            mesh.setVert(firstVert + offset + c, host.snowPoints[std::size_t(p)] + kCorners[c] * size);
            mapVerts[firstMapVert + offset + c] = UVVert(0.0f, 0.0f, 0.0f);
            if (coloured) {
                const Color& colour = host.snowColours[std::size_t(p)];
                mesh.vertCol[firstColour + offset + c] = VertColor(colour.r, colour.g, colour.b);
            }
        }
        for (int f = 0; f < kShellCorners; ++f) {
            const int* corner = kFaces[f];
            Face& face = mesh.faces[firstFace + offset + f];
            face.setVerts(firstVert + offset + corner[0], firstVert + offset + corner[1],
                          firstVert + offset + corner[2]);
            face.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
            face.setMatID(kSnowMaterialId);
            mapFaces[firstFace + offset + f].setTVerts(firstMapVert + offset + corner[0],
                                                       firstMapVert + offset + corner[1],
                                                       firstMapVert + offset + corner[2]);
            // Colour faces index from firstColour, which can differ from firstVert.
            if (coloured)
                mesh.vcFace[firstFace + offset + f].setTVerts(firstColour + offset + corner[0],
                                                              firstColour + offset + corner[1],
                                                              firstColour + offset + corner[2]);
        }
    }
}
