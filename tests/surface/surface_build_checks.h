// The CPU surface build's results in the shape of the mesher's checks (welded vertices and faces), and a
// sphere field to march: its iso-1 surface is the sphere of radius r about the centre.
#pragma once

#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "surface/weld/weld.h"

#include <mesh.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace meshtest {

inline Welded asWelded(const SurfaceMeshBuilder& builder) {
    Welded mesh;
    for (const Point3& p : builder.positions)
        mesh.vertices.push_back({p.x, p.y, p.z});
    for (std::size_t f = 0; f + 2 < builder.faceIndices.size(); f += 3)
        mesh.faces.push_back(
            {builder.faceIndices[f], builder.faceIndices[f + 1], builder.faceIndices[f + 2]});
    return mesh;
}

inline Welded asWelded(const Mesh& host) {
    Welded mesh;
    for (int v = 0; v < host.numVerts; ++v)
        mesh.vertices.push_back({host.verts[v].x, host.verts[v].y, host.verts[v].z});
    for (int f = 0; f < host.numFaces; ++f)
        mesh.faces.push_back({int(host.faces[f].v[0]), int(host.faces[f].v[1]), int(host.faces[f].v[2])});
    return mesh;
}

// Volume enclosed by outward-wound faces of a welded mesh.
inline double enclosedVolume(const Welded& mesh) {
    double volume = 0.0;
    for (const auto& f : mesh.faces) {
        const Point &a = mesh.vertices[std::size_t(f[0])], &b = mesh.vertices[std::size_t(f[1])],
                    &c = mesh.vertices[std::size_t(f[2])];
        volume += (double(a[0]) * (double(b[1]) * c[2] - double(b[2]) * c[1]) -
                   double(a[1]) * (double(b[0]) * c[2] - double(b[2]) * c[0]) +
                   double(a[2]) * (double(b[0]) * c[1] - double(b[1]) * c[0])) /
                  6.0;
    }
    return volume;
}

struct SphereNodes {
    float cx, cy, cz, r;
    NodeField field;
    SphereNodes(const GridP& lattice, float x, float y, float z, float radius)
        : cx(x), cy(y), cz(z), r(radius), field(lattice, [this](float px, float py, float pz) {
              return 2.0f -
                     std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy) + (pz - cz) * (pz - cz)) / r;
          }) {}
};

// Every used map channel has one map face per face, and every corner names one of its map vertices.
inline std::string channelProblems(const Mesh& mesh) {
    std::string problems;
    for (int channel = 0; channel < mesh.getNumMaps(); ++channel) {
        if (!mesh.mapSupport(channel)) continue;
        const MeshMap& map = mesh.Map(channel);
        if (map.fnum != mesh.numFaces)
            problems += "channel " + std::to_string(channel) + ": " + std::to_string(map.fnum) +
                        " faces for " + std::to_string(mesh.numFaces) + "; ";
        for (int f = 0; f < std::min(map.fnum, mesh.numFaces); ++f)
            for (int c = 0; c < 3; ++c)
                if (map.tf[f].t[c] >= DWORD(map.vnum)) {
                    problems += "channel " + std::to_string(channel) + " face " + std::to_string(f) +
                                " out of range; ";
                    f = map.fnum;
                    break;
                }
    }
    return problems;
}

} // namespace meshtest
