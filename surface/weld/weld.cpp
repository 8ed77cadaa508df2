// The corner weld of the surface builder: quantised keys, vertex lookup or creation, and the face test.
#include "surface/weld/weld.h"

#include <algorithm>

namespace {

// Starts a vertex from one corner: its position, its attribute as the whole sum, and a count of 1.
// The index it returns is the last one, so positions, attributeSum and attributeCount must always
// grow together.
std::int32_t appendVertex(SurfaceMeshBuilder& builder, const Point3& position, float attribute) {
    builder.positions.push_back(position);
    builder.attributeSum.push_back(attribute);
    builder.attributeCount.push_back(1);
    return builder.vertexCount() - 1;
}

// With tolerance ≤ 0, every corner gets a vertex of its own and the weld map is never touched.
// Otherwise, the corner's key finds its vertex or reserves a slot for a new one.
std::int32_t weldCorner(SurfaceMeshBuilder& builder, const Point3& position, float attribute,
                        float tolerance) {
    if (tolerance <= 0.0f) return appendVertex(builder, position, attribute);
    bool isNew = false;
    // The slot's value is written after appendVertex. That is sound because appendVertex touches
    // only the builder's vectors, never the map.
    std::int32_t& vertex = builder.weldMap.findOrInsert(weldKey(position, tolerance), isNew);
    if (isNew) {
        vertex = appendVertex(builder, position, attribute);
    } else {
        // A joined corner leaves the vertex at the position of the corner that made it. Only the
        // attribute sum and the corner count grow.
        builder.attributeSum[std::size_t(vertex)] += attribute;
        builder.attributeCount[std::size_t(vertex)] += 1;
    }
    return vertex;
}

} // namespace

// One welded record is reserved per face, though records are kept only when welding with a
// tolerance.
void SurfaceMeshBuilder::reserveMore(std::size_t vertices, std::size_t faces) {
    positions.reserve(positions.size() + vertices);
    attributeSum.reserve(attributeSum.size() + vertices);
    attributeCount.reserve(attributeCount.size() + vertices);
    faceIndices.reserve(faceIndices.size() + 3 * faces);
    faceIds.reserve(faceIds.size() + faces);
    welded.reserve(welded.size() + faces);
}

bool flatTriangle(const float triangle[9]) {
    const Point3 corners[3] = {Point3(triangle), Point3(triangle + 3), Point3(triangle + 6)};
    // For example, a right triangle with legs of 1e-3 has a doubled area of 1e-6, which squared is
    // 1e-12, so it counts as flat.
    return ((corners[1] - corners[0]) ^ (corners[2] - corners[0])).LengthSquared() <= 1e-12f;
}

void addWeldedTriangle(SurfaceMeshBuilder& builder, const float triangle[9], const float* cornerAttributes,
                       float tolerance, std::int32_t passId) {
    const Point3 corners[3] = {Point3(triangle), Point3(triangle + 3), Point3(triangle + 6)};
    const bool flat = flatTriangle(triangle);
    // Without a tolerance there is no record to keep, so a flat triangle leaves no trace.
    if (flat && tolerance <= 0.0f) return;
    std::int32_t vertices[3];
    for (int c = 0; c < 3; ++c) {
        // Flat corners only look up their keys. They never make a vertex or add an attribute, and
        // give -1 when their key has no vertex yet.
        if (flat) {
            const std::int32_t* found = builder.weldMap.find(weldKey(corners[c], tolerance));
            vertices[c] = found ? *found : -1;
        } else {
            vertices[c] =
                weldCorner(builder, corners[c], cornerAttributes ? cornerAttributes[c] : 0.0f, tolerance);
        }
    }
    if (tolerance > 0.0f) {
        WeldedTriangle& record = builder.welded.emplace_back();
        std::copy_n(triangle, 9, record.corners);
        for (int c = 0; c < 3; ++c) {
            record.attributes[c] = cornerAttributes ? cornerAttributes[c] : 0.0f;
            record.vertices[c] = vertices[c];
        }
        record.passId = passId;
        // This is read before the face is added, so a kept face's faceBefore is its own index.
        record.faceBefore = builder.faceCount();
        record.flat = flat;
        // The queue holds the record's index in welded, for nameLateCorners to fill in later.
        if (flat && std::find(vertices, vertices + 3, -1) != vertices + 3)
            builder.unnamedFlat.push_back(std::int32_t(builder.welded.size() - 1));
    }
    if (flat) return;
    // A collapsed face is dropped, but its corners still count in the vertices they joined, and
    // its record stays.
    if (vertices[0] == vertices[1] || vertices[1] == vertices[2] || vertices[0] == vertices[2]) return;
    builder.faceIndices.insert(builder.faceIndices.end(), vertices, vertices + 3);
    builder.faceIds.push_back(passId);
    if (tolerance > 0.0f) ++builder.weldedFaces;
}

void nameLateCorners(SurfaceMeshBuilder& builder, float tolerance, std::int32_t passId) {
    if (tolerance <= 0.0f) return;
    // The loop compacts unnamedFlat in place. Records that are still missing a corner are moved to
    // the front, and everything after them is cut off.
    std::size_t stillUnnamed = 0;
    for (const std::int32_t n : builder.unnamedFlat) {
        WeldedTriangle& t = builder.welded[std::size_t(n)];
        // Records from other passes skip the lookup but stay queued.
        for (int c = 0; c < 3 && t.passId == passId; ++c) {
            if (t.vertices[c] >= 0) continue;
            const std::int32_t* found = builder.weldMap.find(weldKey(Point3(t.corners + 3 * c), tolerance));
            if (found) t.vertices[c] = *found;
        }
        if (std::find(t.vertices, t.vertices + 3, -1) != t.vertices + 3)
            builder.unnamedFlat[stillUnnamed++] = n;
    }
    builder.unnamedFlat.resize(stillUnnamed);
}
