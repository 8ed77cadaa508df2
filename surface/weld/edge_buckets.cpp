// The edge buckets of a surface on worker ranges, and the edges in more than two faces found in the same
// pass.
#include "surface/weld/edge_buckets.h"

namespace {

// The least vertices a thread takes: sorting the edges of a vertex's bucket costs several times what a
// face's shape or a bucket's search for cancelling pairs does, and waking a thread tens of microseconds.
constexpr std::int64_t kEdgeBucketsPerThread = 4096;

// The edges of the run's buckets in more than two faces. A bucket holds a handful of edges, which are
// counted against each other where sorting them cost more; a large one (a vertex of a degenerate surface)
// is sorted.
void findCrowded(const VertexRun<EdgeBuckets::Edge>& run,
                 std::vector<std::pair<std::int32_t, std::int32_t>>& found) {
    using Edge = EdgeBuckets::Edge;
    constexpr std::size_t kCountedEdges = 32;
    std::vector<std::int32_t> others;
    for (std::int32_t v = run.first; v < run.first + run.runVertices(); ++v) {
        const std::span<const Edge> edges = run.bucketOf(v);
        if (edges.size() <= kCountedEdges) {
            for (std::size_t i = 0; i < edges.size(); ++i) {
                const std::int32_t other = edges[i].first;
                const auto same = [other](const Edge& e) { return e.first == other; };
                if (std::any_of(edges.begin(), edges.begin() + std::ptrdiff_t(i), same)) continue;
                if (std::count_if(edges.begin() + std::ptrdiff_t(i), edges.end(), same) > 2)
                    found.emplace_back(v, other);
            }
            continue;
        }
        others.clear();
        for (const Edge& edge : edges)
            others.push_back(edge.first);
        std::sort(others.begin(), others.end());
        for (std::size_t i = 0; i < others.size();) {
            std::size_t j = i;
            while (j < others.size() && others[j] == others[i])
                ++j;
            if (j - i > 2) found.emplace_back(v, others[i]);
            i = j;
        }
    }
}

} // namespace

EdgeBuckets::EdgeBuckets(const std::vector<std::int32_t>& faceIndices, std::size_t vertexCount,
                         std::vector<std::pair<std::int32_t, std::int32_t>>* crowded)
    : vertices_(std::int32_t(vertexCount)) {
    const int ranges = workerRangeCount(std::int64_t(vertexCount), kEdgeBucketsPerThread);
    runLength_ = vertexRunLength(vertices_, ranges);
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> found(static_cast<std::size_t>(ranges));
    runs_ = bucketByVertex<Edge>(
        faceIndices.size() / 3, vertices_, ranges,
        [&](std::size_t f, auto&& add) {
            const std::int32_t* v = faceIndices.data() + 3 * f;
            for (int c = 0; c < 3; ++c) {
                const std::int32_t a = v[c], b = v[(c + 1) % 3];
                add(std::min(a, b), Edge{std::max(a, b), std::int32_t(f)});
            }
        },
        [&](const VertexRun<Edge>& run, int i) {
            if (crowded) findCrowded(run, found[std::size_t(i)]);
        });
    if (crowded)
        for (const auto& range : found)
            crowded->insert(crowded->end(), range.begin(), range.end());
}
