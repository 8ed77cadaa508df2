// Small closed and open triangle meshes for the voxeliser suites (boxes, spheres, tori, quads), and a scene
// node holding one as a triangle-mesh object.
#pragma once

#include <maxapi.h>
#include <triobj.h>

#include <array>
#include <cmath>
#include <vector>

struct TestMesh {
    std::vector<Point3> verts;
    std::vector<std::array<int, 3>> faces;
};

// An axis-aligned box, wound outwards; every face is split along the diagonal through its lo-lo and hi-hi
// corners, so column centres of a box on cell faces lie on the top and bottom diagonals.
inline TestMesh boxMesh(Point3 lo, Point3 hi) {
    TestMesh m;
    for (int c = 0; c < 8; ++c)
        m.verts.emplace_back(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
    // Quads (a, b, c, d) counter-clockwise from outside, split into (a, b, c) and (a, c, d).
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.faces.push_back({q[0], q[1], q[2]});
        m.faces.push_back({q[0], q[2], q[3]});
    }
    return m;
}

// A latitude-longitude sphere of `rings` x 2 `rings` quads.
inline TestMesh sphereMesh(Point3 centre, float radius, int rings) {
    TestMesh m;
    const int segments = 2 * rings;
    const double pi = 3.14159265358979323846;
    m.verts.push_back(centre + Point3(0.0f, 0.0f, -radius));
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double theta = pi * r / rings - pi / 2, phi = 2 * pi * s / segments;
            m.verts.push_back(centre + Point3(float(radius * std::cos(theta) * std::cos(phi)),
                                              float(radius * std::cos(theta) * std::sin(phi)),
                                              float(radius * std::sin(theta))));
        }
    m.verts.push_back(centre + Point3(0.0f, 0.0f, radius));
    const auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    const int top = static_cast<int>(m.verts.size()) - 1;
    for (int s = 0; s < segments; ++s) {
        m.faces.push_back({0, ring(1, s + 1), ring(1, s)});
        for (int r = 1; r + 1 < rings; ++r) {
            m.faces.push_back({ring(r, s), ring(r, s + 1), ring(r + 1, s + 1)});
            m.faces.push_back({ring(r, s), ring(r + 1, s + 1), ring(r + 1, s)});
        }
        m.faces.push_back({ring(rings - 1, s), ring(rings - 1, s + 1), top});
    }
    return m;
}

// A torus about the z axis through centre: a tube of radius `tube` around a ring of radius `ring`, cut into
// `around` x `across` quads, wound outwards. Concave, with a hole through it.
inline TestMesh torusMesh(Point3 centre, float ring, float tube, int around, int across) {
    TestMesh m;
    const double pi = 3.14159265358979323846;
    for (int a = 0; a < around; ++a)
        for (int c = 0; c < across; ++c) {
            const double phi = 2 * pi * a / around, theta = 2 * pi * c / across;
            const double radius = ring + tube * std::cos(theta);
            m.verts.push_back(centre + Point3(float(radius * std::cos(phi)), float(radius * std::sin(phi)),
                                              float(tube * std::sin(theta))));
        }
    const auto at = [&](int a, int c) { return (a % around) * across + (c % across); };
    for (int a = 0; a < around; ++a)
        for (int c = 0; c < across; ++c) {
            m.faces.push_back({at(a, c), at(a + 1, c), at(a + 1, c + 1)});
            m.faces.push_back({at(a, c), at(a + 1, c + 1), at(a, c + 1)});
        }
    return m;
}

// The quad a, b, c, d as two triangles: an open sheet.
inline TestMesh quadMesh(Point3 a, Point3 b, Point3 c, Point3 d) {
    return {{a, b, c, d}, {{0, 1, 2}, {0, 2, 3}}};
}

// A scene node whose object is a triangle mesh with m's vertices and faces.
inline INode* addMeshNode(const TestMesh& m) {
    TriObject* object = CreateNewTriObject();
    Mesh& mesh = object->GetMesh();
    mesh.setNumVerts(static_cast<int>(m.verts.size()));
    mesh.setNumFaces(static_cast<int>(m.faces.size()));
    for (std::size_t v = 0; v < m.verts.size(); ++v)
        mesh.setVert(static_cast<int>(v), m.verts[v]);
    for (std::size_t f = 0; f < m.faces.size(); ++f)
        mesh.faces[f].setVerts(m.faces[f][0], m.faces[f][1], m.faces[f][2]);
    return GetCOREInterface()->CreateObjectNode(object);
}
