// SurfaceMeshBuilder and the corner weld: triangles from the mesher passes become shared vertices by a
// quantised position key (one hash lookup per corner), with per-vertex attribute sums and per-face pass ids.
#pragma once

#include <point3.h>

#include <cstddef>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Spreads the structured bits of a weld key over the whole word (the identity hash would put whole rows
// of neighbouring keys into neighbouring buckets).
struct WeldKeyHash {
    std::size_t operator()(std::uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ULL;
        key ^= key >> 33;
        return std::size_t(key);
    }
};

// The welded surface of one frame under construction, in host memory.
struct SurfaceMeshBuilder {
    std::vector<Point3> positions;            // world units
    std::vector<float> attributeSum;          // per vertex, sum of the corner attributes welded into it
    std::vector<std::int32_t> attributeCount; // per vertex, corners welded into it
    std::vector<std::int32_t> faceIndices;    // 3 vertex indices per face
    std::vector<std::int32_t> faceIds;        // per face, the id of the pass that made it
    std::unordered_map<std::uint64_t, std::int32_t, WeldKeyHash> weldMap; // quantised corner -> vertex
    // Vertices from here on belong to the foam shell (its pass comes last and welds to nothing before it).
    std::int32_t shellStart = INT32_MAX;

    std::int32_t vertexCount() const { return std::int32_t(positions.size()); }
    std::int32_t faceCount() const { return std::int32_t(faceIds.size()); }
    // Room for `vertices` and `faces` more without reallocation.
    void reserveMore(std::size_t vertices, std::size_t faces);
};

// The weld key of a position: per axis q = llrint(coordinate x (1 / tolerance)), whose low 21 bits (two's
// complement) go to bits 42-62 (x), 21-41 (y) and 0-20 (z). Corners weld exactly when their keys agree.
std::uint64_t weldKey(const Point3& position, float tolerance);

// Adds one triangle (9 floats: corners 0, 1, 2) with its 3 corner attributes (null: 0). Dropped when
// its doubled area squared is at most 1e-12. With tolerance > 0 each corner joins the vertex of its key
// (or starts it); with 0 every corner gets a vertex of its own. A face whose corners welded into fewer
// than three vertices is not kept; its corners still count in the vertices they joined.
void addWeldedTriangle(SurfaceMeshBuilder& builder, const float triangle[9], const float* cornerAttributes,
                       float tolerance, std::int32_t passId);

// After the last pass. The weld joins corners closer than its tolerance, so a sliver of the surface can
// fold into one triangle present in both windings, or a tiny closed pocket can end up hanging on an edge
// of the surface; either leaves that edge in more than two faces. Such pairs are removed, and so are the
// pieces of fewer than 32 faces on such an edge (all but the largest piece there). Vertices no face uses
// any more go too; the rest keep their order and attributes. Returns the faces removed.
int dropWeldLeftovers(SurfaceMeshBuilder& builder);
