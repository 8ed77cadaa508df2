// SurfaceMeshBuilder and the corner weld: triangles from the mesher passes become shared vertices by a
// quantised position key (one hash lookup per corner), with per-vertex attribute sums and per-face pass ids.
#pragma once

#include "surface/weld/weld_map.h"

#include "platform/os/float_rounding.h"

#include <point3.h>

#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

// A triangle as the march made it and the vertices its corners welded into (two or three alike when the
// weld collapsed it), kept so that the weld can be undone where it pinched the surface. A flat triangle
// (dropped for want of area) names the vertices its corners' keys had by then (-1: none yet): it closes
// the surface between its corners once they are told apart again.
struct WeldedTriangle {
    // Left unset: every field is written when a triangle is welded, and a pass's records are made in one
    // resize before threads fill them.
    WeldedTriangle() {}
    float corners[9];
    float attributes[3];
    std::int32_t vertices[3];
    std::int32_t passId;
    // The faces the builder held when the triangle was welded: its own face's index when it made one, else
    // where a face of it would go.
    std::int32_t faceBefore;
    bool flat;
};

// The welded surface of one frame under construction, in host memory.
struct SurfaceMeshBuilder {
    std::vector<Point3> positions;            // world units
    std::vector<float> attributeSum;          // per vertex, sum of the corner attributes welded into it
    std::vector<std::int32_t> attributeCount; // per vertex, corners welded into it
    std::vector<std::int32_t> faceIndices;    // 3 vertex indices per face
    std::vector<std::int32_t> faceIds;        // per face, the id of the pass that made it
    WeldMap weldMap;                          // quantised corner -> vertex
    // Every triangle welded with a tolerance since the last dropWeldLeftovers, in the order of its face; of
    // those, the flat ones with a corner no vertex has been named for yet (in order), and how many made a
    // face.
    std::vector<WeldedTriangle> welded;
    std::vector<std::int32_t> unnamedFlat;
    std::size_t weldedFaces = 0;
    // Vertices from here on belong to the foam shell (its pass comes last and welds to nothing before it).
    std::int32_t shellStart = INT32_MAX;

    std::int32_t vertexCount() const { return std::int32_t(positions.size()); }
    std::int32_t faceCount() const { return std::int32_t(faceIds.size()); }
    // Room for `vertices` and `faces` more without reallocation.
    void reserveMore(std::size_t vertices, std::size_t faces);
};

// The 21 bits a weld key keeps of each axis's q.
inline constexpr std::uint64_t kWeldKeyAxisBits = 0x1FFFFF;

// The weld key of a position: per axis q = llrint(coordinate x (1 / tolerance)), whose low 21 bits (two's
// complement) go to bits 42-62 (x), 21-41 (y) and 0-20 (z). Corners weld exactly when their keys agree.
// Inline, as the weld keys every corner of every triangle.
inline std::uint64_t weldKey(const Point3& position, float tolerance) {
    const float inverse = 1.0f / tolerance;
    const auto axisKey = [inverse](float coordinate) {
        return static_cast<std::uint64_t>(kfx::os::roundToLongLong(coordinate * inverse)) & kWeldKeyAxisBits;
    };
    return (axisKey(position.x) << 42) | (axisKey(position.y) << 21) | axisKey(position.z);
}

// A key's q along axis 0 (x), 1 (y) or 2 (z), its 21 bits taken as two's complement: keys that agree agree
// here.
inline std::int32_t weldKeyAxis(std::uint64_t key, int axis) {
    const std::uint64_t bits = (key >> (21 * (2 - axis))) & kWeldKeyAxisBits;
    return std::int32_t(bits) - (bits > (kWeldKeyAxisBits >> 1) ? std::int32_t(kWeldKeyAxisBits) + 1 : 0);
}

// Adds one triangle (9 floats: corners 0, 1, 2) with its 3 corner attributes (null: 0). Dropped when
// its doubled area squared is at most 1e-12. With tolerance > 0 each corner joins the vertex of its key
// (or starts it); with 0 every corner gets a vertex of its own. A face whose corners welded into fewer
// than three vertices is not kept; its corners still count in the vertices they joined.
void addWeldedTriangle(SurfaceMeshBuilder& builder, const float triangle[9], const float* cornerAttributes,
                       float tolerance, std::int32_t passId);

// Whether a triangle (9 floats) is too small to keep: its doubled area squared is at most 1e-12.
bool flatTriangle(const float triangle[9]);

// With tolerance > 0: the `count` triangles triangles + 9 * index[n], n = 0..count-1 (index null: n; corner
// attributes at attributes + 3 * index[n], null: 0) added as that many calls of addWeldedTriangle in that
// order would add them, followed by nameLateCorners: the same vertices, numbering, sums, faces and welded
// records. The corners are joined on `ranges` threads, each taking a range of the order, and the ranges'
// vertices then joined into the builder's as in order, on those threads too. Without keepKeys the pass's
// keys are left out of the builder's weld map, for a pass that no later pass welds onto (filling the map
// cost more than the rest of the join): the flat triangles of earlier calls with the same pass id are then
// named here as nameLateCorners would name them from the map.
void addWeldedTriangles(SurfaceMeshBuilder& builder, const float* triangles, const float* attributes,
                        const std::int32_t* index, std::int64_t count, float tolerance, std::int32_t passId,
                        int ranges, bool keepKeys = true);

// A flat triangle names -1 for a corner whose key had no vertex yet when it came, and a later triangle of its
// pass may have made that vertex: once a pass is welded, such corners of its flat triangles take the vertex
// their key has by then (while the weld map still holds that pass's keys), so that the triangle can close
// the surface where the weld is undone.
void nameLateCorners(SurfaceMeshBuilder& builder, float tolerance, std::int32_t passId);

// After the last pass. The weld joins corners closer than its tolerance, and near a node where the field
// is close to the iso level that can join crossings of two parts of the surface which only pass close by:
// the surface is pinched there and an edge ends up in more than two faces. The march's own corners close
// into a 2-manifold (a crossing shared by two cells is the same bits in both), so around every such edge
// the weld is undone: its two vertices go back to one vertex per distinct corner of a pass, and so do the
// weld's vertices of any edge still crowded, or left in one face next to such a vertex, round after round;
// faces the weld had collapsed there come back. Should an edge still have more than two faces, pairs of one
// triangle wound both ways are removed, and so are the pieces of fewer than 32 faces on such an edge (all
// but the largest piece there). Vertices no face uses any more go too; the rest keep their order and
// attributes. Forgets the welded triangles. Returns the faces removed.
int dropWeldLeftovers(SurfaceMeshBuilder& builder);
