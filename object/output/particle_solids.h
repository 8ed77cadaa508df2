// The small closed solids that stand for particles in a mesh (tetrahedron, octahedron, icosahedron) and
// the appender that writes one scaled, coloured, material-tagged solid per particle into a sized mesh.
#pragma once

#include <color.h>
#include <point3.h>

#include <cstdint>
#include <span>

class Mesh;
struct SimSettings;

// A unit solid: vertices, then faces as counter-clockwise vertex index triples (outward normals).
struct ParticleShape {
    std::span<const Point3> vertices;
    std::span<const std::uint8_t> faces; // three indices a face
    int vertexCount() const { return int(vertices.size()); }
    int faceCount() const { return int(faces.size() / 3); }
};

// The tetrahedron for a detail level of 0 or below, the octahedron for 1, the icosahedron for 2 or above.
ParticleShape particleShape(int level);
// The solid of a whitewater class whose own shape setting is `level`; a level above 2 (3 follows the
// master) takes wwDotShape instead.
ParticleShape shapeForClass(const SimSettings& settings, int level);

// One mesh being filled with solids. The running counts start at 0; the caller has sized the mesh's
// vertices, faces and (when used) colour and channel-1 arrays for every solid it appends.
struct ShapeAppendContext {
    Mesh& mesh;
    int vertexCount = 0;
    int faceCount = 0;
    // Channel 1 receives mapValue at every vertex when this is on and the mesh supports the channel.
    bool mapChannel = false;
    Point3 mapValue{0.0f, 0.0f, 0.0f};
};

// Appends `shape` scaled by `size` at (x, y, z): every face with all edges visible, smoothing group 1 and
// material id `materialId`; with `withColour` every vertex coloured `colour`. Returns the vertex count of
// the solid.
int appendParticleShapes(ShapeAppendContext& context, const ParticleShape& shape, float x, float y, float z,
                         float size, bool withColour, const Color& colour, int materialId);
