// The unit solids' tables and the appender of particle solids.
#include "object/output/particle_solids.h"

#include "settings/settings_record.h"

#include <mesh.h>

#include <array>

namespace {

constexpr float kA = 0.5257f, kB = 0.8507f;

const std::array<Point3, 4> kTetraVertices = {Point3(0.0f, 1.0f, 0.0f), Point3(-0.82f, -0.33f, 0.47f),
                                              Point3(0.82f, -0.33f, 0.47f), Point3(0.0f, -0.33f, -0.94f)};
constexpr std::array<std::uint8_t, 12> kTetraFaces = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};

const std::array<Point3, 6> kOctaVertices = {Point3(1.0f, 0.0f, 0.0f), Point3(-1.0f, 0.0f, 0.0f),
                                             Point3(0.0f, 1.0f, 0.0f), Point3(0.0f, -1.0f, 0.0f),
                                             Point3(0.0f, 0.0f, 1.0f), Point3(0.0f, 0.0f, -1.0f)};
constexpr std::array<std::uint8_t, 24> kOctaFaces = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4,
                                                     2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};

const std::array<Point3, 12> kIcosaVertices = {
    Point3(-kA, kB, 0.0f), Point3(kA, kB, 0.0f), Point3(-kA, -kB, 0.0f), Point3(kA, -kB, 0.0f),
    Point3(0.0f, -kA, kB), Point3(0.0f, kA, kB), Point3(0.0f, -kA, -kB), Point3(0.0f, kA, -kB),
    Point3(kB, 0.0f, -kA), Point3(kB, 0.0f, kA), Point3(-kB, 0.0f, -kA), Point3(-kB, 0.0f, kA)};
constexpr std::array<std::uint8_t, 60> kIcosaFaces = {
    0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
    3, 9,  4, 3, 4, 2, 3, 2, 6, 3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1};

} // namespace

ParticleShape particleShape(int level) {
    if (level <= 0) return {kTetraVertices, kTetraFaces};
    if (level == 1) return {kOctaVertices, kOctaFaces};
    return {kIcosaVertices, kIcosaFaces};
}

ParticleShape shapeForClass(const SimSettings& s, int level) {
    return particleShape(level > 2 ? s.wwDotShape : level);
}

// Face indices in the unit tables count from the solid's own first vertex, so adding `base` ties
// each solid's faces to its own vertices only: a second icosahedron appended after a first starts
// at base 12, and its face 0, 11, 5 becomes 12, 23, 17.
int appendParticleShapes(ShapeAppendContext& context, const ParticleShape& shape, float x, float y, float z,
                         float size, bool withColour, const Color& colour, int materialId) {
    Mesh& mesh = context.mesh;
    const int base = context.vertexCount;
    // Channel 1 is touched only when it is both requested and supported, so a mesh without that
    // channel is never indexed through Map(1).
    const bool mapped = context.mapChannel && mesh.mapSupport(1);
    const Point3 centre(x, y, z);
    const Point3 colourPoint(colour.r, colour.g, colour.b);
    for (int i = 0; i < shape.vertexCount(); ++i) {
        mesh.verts[base + i] = shape.vertices[std::size_t(i)] * size + centre;
        // Vertex colours share the geometry's indices (the colour faces below reuse a, b, c), so
        // the colour array must be sized in step with the vertex array.
        if (withColour) mesh.vertCol[base + i] = colourPoint;
        if (mapped) mesh.Map(1).tv[base + i] = context.mapValue;
    }
    for (int f = 0; f < shape.faceCount(); ++f) {
        const int a = base + shape.faces[std::size_t(3 * f)], b = base + shape.faces[std::size_t(3 * f + 1)],
                  c = base + shape.faces[std::size_t(3 * f + 2)];
        // Faces are written at the running face count, so solids land one after another in the
        // order they are appended.
        Face& face = mesh.faces[context.faceCount];
        face.setVerts(a, b, c);
        face.setEdgeVisFlags(EDGE_VIS, EDGE_VIS, EDGE_VIS);
        face.setSmGroup(1);
        face.setMatID(MtlID(materialId));
        if (withColour) mesh.vcFace[context.faceCount].setTVerts(a, b, c);
        if (mapped) mesh.Map(1).tf[context.faceCount].setTVerts(a, b, c);
        ++context.faceCount;
    }
    // The vertex count moves on only after every face has been written, so all of this solid's
    // faces use the same base.
    context.vertexCount += shape.vertexCount();
    return shape.vertexCount();
}
