// Built-in box, plane and sphere meshes for scene nodes.
#include "builtin_meshes.h"

#include <cmath>

namespace kfx::host {

namespace {

// Every face starts with all three edges visible and smoothing group 1. buildBox and buildPlane
// then hide the third edge, the quad's diagonal, and buildBox also replaces the group.
void setFace(Mesh& mesh, int f, int a, int b, int c) {
    mesh.faces[f].setVerts(a, b, c);
    mesh.faces[f].setEdgeVisFlags(1, 1, 1);
    mesh.faces[f].setSmGroup(1);
}

} // namespace

void buildBox(Mesh& mesh, float width, float length, float height) {
    const float x = width * 0.5f, y = length * 0.5f;
    mesh.setNumVerts(8);
    // Bits 0, 1 and 2 of i pick +x, +y and the top, so corner 5 is (x, -y, height).
    for (int i = 0; i < 8; ++i)
        mesh.verts[i] = Point3((i & 1) ? x : -x, (i & 2) ? y : -y, (i & 4) ? height : 0.0f);
    // Quads as corner indices (bit 0: +x, bit 1: +y, bit 2: top), counter-clockwise from outside.
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    mesh.setNumFaces(12);
    for (int q = 0; q < 6; ++q) {
        // Each quad a, b, c, d splits into (a, b, c) and (c, d, a); both list the diagonal a-c as
        // their third edge, which is the edge hidden below.
        setFace(mesh, 2 * q, quads[q][0], quads[q][1], quads[q][2]);
        setFace(mesh, 2 * q + 1, quads[q][2], quads[q][3], quads[q][0]);
        mesh.faces[2 * q].setEdgeVisFlags(1, 1, 0);
        mesh.faces[2 * q + 1].setEdgeVisFlags(1, 1, 0);
        // A smoothing group per side, as the host's box has: its edges stay sharp.
        mesh.faces[2 * q].setSmGroup(DWORD(1) << (q + 1));
        // Gives groups 2, 4, ..., 64 for q = 0..5, each a single bit shared with neither group 1
        // nor another side.
        mesh.faces[2 * q + 1].setSmGroup(DWORD(1) << (q + 1));
    }
}

void buildPlane(Mesh& mesh, float width, float length, int segmentsX, int segmentsY) {
    const int columns = segmentsX + 1;
    mesh.setNumVerts(columns * (segmentsY + 1));
    // Vertex (i, j) sits at j * columns + i. i / segmentsX runs 0..1, so X spans
    // -width/2..width/2, and Y spans -length/2..length/2 the same way.
    for (int j = 0; j <= segmentsY; ++j)
        for (int i = 0; i <= segmentsX; ++i)
            mesh.verts[j * columns + i] = Point3(width * (float(i) / float(segmentsX) - 0.5f),
                                                 length * (float(j) / float(segmentsY) - 0.5f), 0.0f);
    mesh.setNumFaces(2 * segmentsX * segmentsY);
    int f = 0;
    for (int j = 0; j < segmentsY; ++j) {
        for (int i = 0; i < segmentsX; ++i) {
            // For 2 x 1 segments the first quad is a = 0, b = 1, c = 4, d = 3, giving triangles
            // (0, 1, 4) and (4, 3, 0).
            const int a = j * columns + i, b = a + 1, c = a + columns + 1, d = a + columns;
            setFace(mesh, f, a, b, c);
            mesh.faces[f++].setEdgeVisFlags(1, 1, 0);
            setFace(mesh, f, c, d, a);
            mesh.faces[f++].setEdgeVisFlags(1, 1, 0);
        }
    }
}

void buildSphere(Mesh& mesh, float radius, int segments) {
    const int rings = segments / 2;
    const float pi = 3.14159265358979f;
    // Two poles plus (rings - 1) rings of `segments` vertices.
    mesh.setNumVerts(2 + (rings - 1) * segments);
    mesh.verts[0] = Point3(0.0f, 0.0f, radius);
    for (int r = 1; r < rings; ++r) {
        // With 8 segments, rings = 4, and r = 1..3 sit at 45, 90 and 135 degrees from the north
        // pole.
        const float polar = pi * float(r) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float around = 2.0f * pi * float(s) / float(segments);
            mesh.verts[1 + (r - 1) * segments + s] =
                Point3(radius * std::sin(polar) * std::cos(around),
                       radius * std::sin(polar) * std::sin(around), radius * std::cos(polar));
        }
    }
    const int south = 1 + (rings - 1) * segments;
    mesh.verts[south] = Point3(0.0f, 0.0f, -radius);
    // A fan of `segments` triangles at each pole, plus two per quad in the rings - 2 bands between
    // rings: with 8 segments, 8 + 32 + 8 = 48 = 2 * 8 * 3.
    mesh.setNumFaces(2 * segments * (rings - 1));
    int f = 0;
    // s % segments wraps s + 1 of the last column back to column 0, closing each ring.
    const auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        setFace(mesh, f++, 0, ring(1, s), ring(1, s + 1));
    for (int r = 1; r < rings - 1; ++r) {
        for (int s = 0; s < segments; ++s) {
            setFace(mesh, f++, ring(r, s), ring(r + 1, s), ring(r + 1, s + 1));
            setFace(mesh, f++, ring(r + 1, s + 1), ring(r, s + 1), ring(r, s));
        }
    }
    // The south fan lists its ring in the reverse order of the north fan, so it faces the other
    // way along the axis.
    for (int s = 0; s < segments; ++s)
        setFace(mesh, f++, south, ring(rings - 1, s + 1), ring(rings - 1, s));
}

} // namespace kfx::host
