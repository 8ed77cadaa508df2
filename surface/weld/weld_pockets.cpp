// What the weld leaves behind: small pockets its tolerance folds out of the surface (faces are joined into
// pieces across edges of exactly two faces; small pieces on an edge of more than two go) and vertices
// whose faces all collapsed.
#include "surface/weld/weld.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

constexpr std::int32_t kPocketFaces = 32;

// The undirected edges of every face, bucketed by their smaller vertex (a counting sort): each edge's
// faces are found by a short scan of one bucket.
struct EdgeBuckets {
    std::vector<std::int32_t> start;                            // per vertex + 1
    std::vector<std::pair<std::int32_t, std::int32_t>> entries; // (larger vertex, face)
};

EdgeBuckets bucketEdges(const SurfaceMeshBuilder& b) {
    EdgeBuckets e;
    e.start.assign(b.positions.size() + 1, 0);
    const std::size_t faces = b.faceIds.size();
    for (std::size_t f = 0; f < faces; ++f)
        for (int c = 0; c < 3; ++c)
            ++e.start[std::size_t(std::min(b.faceIndices[3 * f + c], b.faceIndices[3 * f + (c + 1) % 3])) +
                      1];
    std::partial_sum(e.start.begin(), e.start.end(), e.start.begin());
    e.entries.resize(3 * faces);
    std::vector<std::int32_t> fill(e.start.begin(), e.start.end() - 1);
    for (std::size_t f = 0; f < faces; ++f)
        for (int c = 0; c < 3; ++c) {
            const std::int32_t u = b.faceIndices[3 * f + c], v = b.faceIndices[3 * f + (c + 1) % 3];
            e.entries[std::size_t(fill[std::size_t(std::min(u, v))]++)] = {std::max(u, v), std::int32_t(f)};
        }
    return e;
}

// A face's vertices rotated to start at the smallest (winding kept), and whether the other two follow in
// ascending order: a face and its reversed copy share the vertices but not the flag.
struct FaceShape {
    std::array<std::int32_t, 3> sorted;
    bool ascending;
};

FaceShape shapeOf(const std::int32_t* v) {
    const int first = v[0] < v[1] ? (v[0] < v[2] ? 0 : 2) : (v[1] < v[2] ? 1 : 2);
    const std::int32_t a = v[first], b = v[(first + 1) % 3], c = v[(first + 2) % 3];
    return {{a, std::min(b, c), std::max(b, c)}, b < c};
}

// Marks pairs of one triangle wound both ways: faces bucketed by their smallest vertex, partners looked
// for within a bucket.
void markCancellingPairs(const SurfaceMeshBuilder& b, std::vector<std::uint8_t>& dropped) {
    const std::int32_t faces = b.faceCount();
    std::vector<FaceShape> shapes(static_cast<std::size_t>(faces));
    std::vector<std::int32_t> start(b.positions.size() + 1, 0);
    for (std::int32_t f = 0; f < faces; ++f) {
        shapes[std::size_t(f)] = shapeOf(b.faceIndices.data() + 3 * std::size_t(f));
        ++start[std::size_t(shapes[std::size_t(f)].sorted[0]) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::int32_t> bucketed(static_cast<std::size_t>(faces)), fill(start.begin(), start.end() - 1);
    for (std::int32_t f = 0; f < faces; ++f)
        bucketed[std::size_t(fill[std::size_t(shapes[std::size_t(f)].sorted[0])]++)] = f;
    for (std::size_t v = 0; v + 1 < start.size(); ++v)
        for (std::int32_t i = start[v]; i < start[v + 1]; ++i)
            for (std::int32_t j = i + 1; j < start[v + 1]; ++j) {
                const FaceShape &x = shapes[std::size_t(bucketed[std::size_t(i)])],
                                &y = shapes[std::size_t(bucketed[std::size_t(j)])];
                if (dropped[std::size_t(bucketed[std::size_t(i)])] ||
                    dropped[std::size_t(bucketed[std::size_t(j)])] || x.sorted != y.sorted ||
                    x.ascending == y.ascending)
                    continue;
                dropped[std::size_t(bucketed[std::size_t(i)])] =
                    dropped[std::size_t(bucketed[std::size_t(j)])] = 1;
            }
}

// Removes the marked faces, keeping the order of the others; returns how many went.
int removeFaces(SurfaceMeshBuilder& b, const std::vector<std::uint8_t>& dropped) {
    std::size_t kept = 0;
    for (std::size_t f = 0; f < dropped.size(); ++f) {
        if (dropped[f]) continue;
        std::copy_n(b.faceIndices.begin() + 3 * std::ptrdiff_t(f), 3,
                    b.faceIndices.begin() + 3 * std::ptrdiff_t(kept));
        b.faceIds[kept++] = b.faceIds[f];
    }
    const int removed = int(dropped.size() - kept);
    b.faceIndices.resize(3 * kept);
    b.faceIds.resize(kept);
    return removed;
}

std::int32_t findRoot(std::vector<std::int32_t>& parent, std::int32_t f) {
    while (parent[std::size_t(f)] != f)
        f = parent[std::size_t(f)] = parent[std::size_t(parent[std::size_t(f)])];
    return f;
}

// Keeps the vertices some kept face uses, in their order, and renumbers the faces.
void dropUnusedVertices(SurfaceMeshBuilder& builder) {
    std::vector<std::int32_t> renumbered(builder.positions.size(), -1);
    for (const std::int32_t v : builder.faceIndices)
        renumbered[std::size_t(v)] = 0;
    std::int32_t kept = 0, keptBeforeShell = 0;
    for (std::size_t v = 0; v < renumbered.size(); ++v) {
        if (renumbered[v] < 0) continue;
        if (std::int64_t(v) < builder.shellStart) ++keptBeforeShell;
        builder.positions[std::size_t(kept)] = builder.positions[v];
        builder.attributeSum[std::size_t(kept)] = builder.attributeSum[v];
        builder.attributeCount[std::size_t(kept)] = builder.attributeCount[v];
        renumbered[v] = kept++;
    }
    if (builder.shellStart != INT32_MAX) builder.shellStart = keptBeforeShell;
    builder.positions.resize(std::size_t(kept));
    builder.attributeSum.resize(std::size_t(kept));
    builder.attributeCount.resize(std::size_t(kept));
    for (std::int32_t& v : builder.faceIndices)
        v = renumbered[std::size_t(v)];
}

// Around each edge of more than two faces, every piece of fewer than kPocketFaces but the largest there.
void markPockets(const SurfaceMeshBuilder& builder, std::vector<std::uint8_t>& dropped) {
    const EdgeBuckets edges = bucketEdges(builder);
    const std::int32_t faces = builder.faceCount();
    std::vector<std::int32_t> parent(static_cast<std::size_t>(faces));
    std::iota(parent.begin(), parent.end(), 0);
    // The entries of one edge lie together once a bucket is sorted by the larger vertex.
    std::vector<std::pair<std::int32_t, std::int32_t>> bucket;
    std::vector<std::vector<std::int32_t>> crowdedEdges; // the faces of each edge of more than two
    for (std::size_t v = 0; v + 1 < edges.start.size(); ++v) {
        bucket.assign(edges.entries.begin() + edges.start[v], edges.entries.begin() + edges.start[v + 1]);
        std::sort(bucket.begin(), bucket.end());
        for (std::size_t i = 0; i < bucket.size();) {
            std::size_t j = i;
            while (j < bucket.size() && bucket[j].first == bucket[i].first)
                ++j;
            if (j - i == 2) {
                parent[std::size_t(findRoot(parent, bucket[i].second))] =
                    findRoot(parent, bucket[i + 1].second);
            } else if (j - i > 2) {
                crowdedEdges.emplace_back();
                for (std::size_t k = i; k < j; ++k)
                    crowdedEdges.back().push_back(bucket[k].second);
            }
            i = j;
        }
    }
    std::vector<std::int32_t> pieceFaces(std::size_t(faces), 0);
    for (std::int32_t f = 0; f < faces; ++f)
        ++pieceFaces[std::size_t(findRoot(parent, f))];
    std::vector<std::uint8_t> dropPiece(std::size_t(faces), 0);
    for (const std::vector<std::int32_t>& edgeFaces : crowdedEdges) {
        std::int32_t largest = 0;
        for (const std::int32_t f : edgeFaces)
            largest = std::max(largest, pieceFaces[std::size_t(findRoot(parent, f))]);
        for (const std::int32_t f : edgeFaces) {
            const std::int32_t root = findRoot(parent, f);
            if (pieceFaces[std::size_t(root)] < std::min(largest, kPocketFaces))
                dropPiece[std::size_t(root)] = 1;
        }
    }
    if (crowdedEdges.empty()) return;
    for (std::int32_t f = 0; f < faces; ++f)
        if (dropPiece[std::size_t(findRoot(parent, f))]) dropped[std::size_t(f)] = 1;
}

} // namespace

int dropWeldLeftovers(SurfaceMeshBuilder& builder) {
    std::vector<std::uint8_t> dropped(builder.faceIds.size(), 0);
    markCancellingPairs(builder, dropped);
    int removed = removeFaces(builder, dropped);
    dropped.assign(builder.faceIds.size(), 0);
    markPockets(builder, dropped);
    removed += removeFaces(builder, dropped);
    dropUnusedVertices(builder);
    return removed;
}
