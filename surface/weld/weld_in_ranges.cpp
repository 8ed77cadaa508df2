// addWeldedTriangles: a pass's triangles welded with a tolerance on worker threads, each taking a range of
// the order and joining its corners into vertices of its own, then the ranges' vertices joined into the
// builder's as in order. The result is the one addWeldedTriangle gives triangle by triangle.
#include "surface/weld/weld.h"
#include "surface/weld/worker_ranges.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace {

// What one range of the order welds alone: its corners' keys joined into vertices of its own, numbered as
// they first come.
struct RangeWeld {
    WeldMap map;                             // key -> vertex of the range
    std::vector<std::uint64_t> keys;         // per vertex of the range
    std::vector<std::int32_t> firstCorner;   // per vertex of the range: the corner that made it (3 n + c)
    std::vector<std::int32_t> cornerCounts;  // per vertex of the range: corners joined into it
    std::vector<std::int32_t> corners;       // per corner of the range's triangles: its vertex, -1 when flat
    std::vector<std::int32_t> builderVertex; // per vertex of the range: the builder's, once joined
    std::size_t faces = 0;                   // triangles of the range that make a face
    // The bounds of the range's keys along each axis (weldKeyAxis): a key beyond them is not the range's.
    std::int32_t least[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    std::int32_t most[3] = {INT32_MIN, INT32_MIN, INT32_MIN};

    bool mayHold(std::uint64_t key) const {
        for (int axis = 0; axis < 3; ++axis) {
            const std::int32_t q = weldKeyAxis(key, axis);
            if (q < least[axis] || q > most[axis]) return false;
        }
        return true;
    }
};

// Triangle n of the order (the n-th triangle itself without an order).
std::size_t triangleOf(const std::int32_t* index, std::int64_t n) {
    return index ? std::size_t(index[n]) : std::size_t(n);
}

const float* triangleAt(const float* triangles, const std::int32_t* index, std::int64_t n) {
    return triangles + 9 * triangleOf(index, n);
}

float cornerAttribute(const float* attributes, const std::int32_t* index, std::int64_t corner) {
    return attributes ? attributes[3 * triangleOf(index, corner / 3) + std::size_t(corner % 3)] : 0.0f;
}

// The builder's vertex of `key` once the ranges are joined: the builder's own from an earlier pass, else
// that of the first range holding it; null when no corner had it.
const std::int32_t* joinedVertex(const SurfaceMeshBuilder& builder, const std::vector<RangeWeld>& ranges,
                                 std::uint64_t key) {
    if (const std::int32_t* held = builder.weldMap.find(key)) return held;
    for (const RangeWeld& range : ranges)
        if (const std::int32_t* found = range.mayHold(key) ? range.map.find(key) : nullptr)
            return &range.builderVertex[std::size_t(*found)];
    return nullptr;
}

// Built apart and moved in once done: the ranges' records lie side by side, and threads writing their
// vectors' ends and face counts there at every corner would keep taking each other's cache lines (the
// ranges took twice as long).
RangeWeld weldRange(const float* triangles, const std::int32_t* index, std::int64_t first, std::int64_t end,
                    float tolerance) {
    RangeWeld range;
    range.map.reserve(std::size_t(end - first) / 2 + 64);
    range.corners.assign(3 * std::size_t(end - first), -1);
    for (std::int64_t n = first; n < end; ++n) {
        const float* triangle = triangleAt(triangles, index, n);
        if (flatTriangle(triangle)) continue;
        std::int32_t* vertices = range.corners.data() + 3 * std::size_t(n - first);
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t key = weldKey(Point3(triangle + 3 * c), tolerance);
            bool isNew = false;
            std::int32_t& vertex = range.map.findOrInsert(key, isNew);
            if (isNew) {
                vertex = std::int32_t(range.keys.size());
                range.keys.push_back(key);
                for (int axis = 0; axis < 3; ++axis) {
                    const std::int32_t q = weldKeyAxis(key, axis);
                    range.least[axis] = std::min(range.least[axis], q);
                    range.most[axis] = std::max(range.most[axis], q);
                }
                range.firstCorner.push_back(std::int32_t(3 * n + c));
                range.cornerCounts.push_back(1);
            } else {
                ++range.cornerCounts[std::size_t(vertex)];
            }
            vertices[c] = vertex;
        }
        range.faces += vertices[0] != vertices[1] && vertices[1] != vertices[2] && vertices[0] != vertices[2];
    }
    return range;
}

// A vertex of a range whose key the builder held before, or an earlier range holds (the earliest): it joins
// that vertex instead of becoming one.
struct SharedVertex {
    std::int32_t vertex; // the range's
    std::int32_t range;  // the range it joins, -1: the builder
    std::int32_t joins;  // that range's vertex, or the builder's
};

// The ranges' vertices joined into the builder's as if range by range in order: a key the builder holds
// already, or an earlier range, takes the range's corners; a new one becomes a vertex at the corner that
// made it, the new vertices numbered range by range in the order they came. Found, numbered and placed on
// worker threads, a range each; only the keys several ranges share are joined one by one. Returns, per
// vertex made here, the corner that made it.
std::vector<std::int32_t> joinRanges(SurfaceMeshBuilder& builder, std::vector<RangeWeld>& ranges,
                                     const float* triangles, const float* attributes,
                                     const std::int32_t* index, bool keepKeys) {
    const int count = int(ranges.size());
    const bool builderHoldsKeys = builder.weldMap.entries() > 0;
    std::vector<std::vector<SharedVertex>> shared(ranges.size()); // per range, in the order of its vertices
    std::vector<std::int32_t> made(ranges.size() + 1, 0);
    runOnRanges(count, count, [&](int r, std::int64_t, std::int64_t) {
        const RangeWeld& range = ranges[std::size_t(r)];
        std::vector<SharedVertex>& joining = shared[std::size_t(r)];
        for (std::size_t v = 0; v < range.keys.size(); ++v) {
            const std::uint64_t key = range.keys[v];
            if (const std::int32_t* held = builderHoldsKeys ? builder.weldMap.find(key) : nullptr) {
                joining.push_back({std::int32_t(v), -1, *held});
                continue;
            }
            for (int earlier = 0; earlier < r; ++earlier) {
                const RangeWeld& other = ranges[std::size_t(earlier)];
                if (const std::int32_t* found = other.mayHold(key) ? other.map.find(key) : nullptr) {
                    joining.push_back({std::int32_t(v), earlier, *found});
                    break;
                }
            }
        }
        made[std::size_t(r) + 1] = std::int32_t(range.keys.size() - joining.size());
    });
    const std::int32_t firstMade = builder.vertexCount();
    std::partial_sum(made.begin(), made.end(), made.begin());
    const std::size_t vertices = std::size_t(firstMade) + std::size_t(made.back());
    builder.positions.resize(vertices);
    builder.attributeSum.resize(vertices);
    builder.attributeCount.resize(vertices);
    if (keepKeys) builder.weldMap.reserve(builder.weldMap.entries() + std::size_t(made.back()));
    std::vector<std::int32_t> madeBy(std::size_t(made.back()));
    runOnRanges(count, count, [&](int r, std::int64_t, std::int64_t) {
        RangeWeld& range = ranges[std::size_t(r)];
        range.builderVertex.resize(range.keys.size());
        std::int32_t next = firstMade + made[std::size_t(r)];
        auto joining = shared[std::size_t(r)].begin();
        for (std::size_t v = 0; v < range.keys.size(); ++v) {
            if (joining != shared[std::size_t(r)].end() && std::size_t(joining->vertex) == v) {
                ++joining;
                continue;
            }
            const std::int64_t corner = range.firstCorner[v];
            const std::size_t vertex = std::size_t(next);
            builder.positions[vertex] = Point3(triangleAt(triangles, index, corner / 3) + 3 * (corner % 3));
            builder.attributeSum[vertex] = cornerAttribute(attributes, index, corner);
            builder.attributeCount[vertex] = range.cornerCounts[v];
            madeBy[vertex - std::size_t(firstMade)] = std::int32_t(corner);
            if (keepKeys) builder.weldMap.insertAbsent(range.keys[v], next);
            range.builderVertex[v] = next++;
        }
    });
    if (keepKeys) builder.weldMap.noteInserted(std::size_t(made.back()));
    for (int r = 0; r < count; ++r) {
        RangeWeld& range = ranges[std::size_t(r)];
        for (const SharedVertex& joining : shared[std::size_t(r)]) {
            const std::int32_t vertex =
                joining.range < 0
                    ? joining.joins
                    : ranges[std::size_t(joining.range)].builderVertex[std::size_t(joining.joins)];
            builder.attributeCount[std::size_t(vertex)] += range.cornerCounts[std::size_t(joining.vertex)];
            range.builderVertex[std::size_t(joining.vertex)] = vertex;
        }
    }
    return madeBy;
}

// Each corner's attribute added to its vertex in the order of the corners, as the weld one triangle at a
// time adds them (a float sum depends on its order), but for the corner each new vertex began with.
void sumAttributes(SurfaceMeshBuilder& builder, const std::vector<RangeWeld>& ranges,
                   const std::vector<std::int64_t>& rangeStart, const float* attributes,
                   const std::int32_t* index, std::int32_t firstMade,
                   const std::vector<std::int32_t>& madeBy) {
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        const RangeWeld& range = ranges[r];
        for (std::size_t at = 0; at < range.corners.size(); ++at) {
            if (range.corners[at] < 0) continue;
            const std::int32_t vertex = range.builderVertex[std::size_t(range.corners[at])];
            const std::int64_t corner = 3 * rangeStart[r] + std::int64_t(at);
            if (vertex >= firstMade && madeBy[std::size_t(vertex - firstMade)] == corner) continue;
            builder.attributeSum[std::size_t(vertex)] += cornerAttribute(attributes, index, corner);
        }
    }
}

} // namespace

void addWeldedTriangles(SurfaceMeshBuilder& builder, const float* triangles, const float* attributes,
                        const std::int32_t* index, std::int64_t count, float tolerance, std::int32_t passId,
                        int ranges, bool keepKeys) {
    ranges = int(std::clamp<std::int64_t>(ranges, 1, std::max<std::int64_t>(count, 1)));
    std::vector<RangeWeld> welds(static_cast<std::size_t>(ranges));
    std::vector<std::int64_t> rangeStart(std::size_t(ranges) + 1, count);
    runOnRanges(count, ranges, [&](int r, std::int64_t first, std::int64_t end) {
        rangeStart[std::size_t(r)] = first;
        welds[std::size_t(r)] = weldRange(triangles, index, first, end, tolerance);
    });
    const std::int32_t firstMade = builder.vertexCount();
    const std::vector<std::int32_t> madeBy =
        joinRanges(builder, welds, triangles, attributes, index, keepKeys);
    if (attributes) sumAttributes(builder, welds, rangeStart, attributes, index, firstMade, madeBy);

    // Records and faces written by the ranges side by side, each where the one-by-one weld puts it.
    const std::size_t recordBase = builder.welded.size();
    std::vector<std::size_t> faceStart(std::size_t(ranges) + 1, builder.faceIds.size());
    for (std::size_t r = 0; r < welds.size(); ++r)
        faceStart[r + 1] = faceStart[r] + welds[r].faces;
    builder.welded.resize(recordBase + std::size_t(count));
    builder.faceIndices.resize(3 * faceStart.back());
    builder.faceIds.resize(faceStart.back());
    builder.weldedFaces += faceStart.back() - faceStart.front();
    std::vector<std::vector<std::int32_t>> unnamedFlat(static_cast<std::size_t>(ranges));
    runOnRanges(count, ranges, [&](int r, std::int64_t first, std::int64_t end) {
        const RangeWeld& range = welds[std::size_t(r)];
        std::size_t face = faceStart[std::size_t(r)];
        for (std::int64_t n = first; n < end; ++n) {
            const float* triangle = triangleAt(triangles, index, n);
            WeldedTriangle& record = builder.welded[recordBase + std::size_t(n)];
            std::copy_n(triangle, 9, record.corners);
            const std::int32_t* local = range.corners.data() + 3 * std::size_t(n - first);
            record.flat = local[0] < 0;
            for (int c = 0; c < 3; ++c) {
                record.attributes[c] = cornerAttribute(attributes, index, 3 * n + c);
                if (record.flat) {
                    const std::uint64_t key = weldKey(Point3(triangle + 3 * c), tolerance);
                    const std::int32_t* found =
                        keepKeys ? builder.weldMap.find(key) : joinedVertex(builder, welds, key);
                    record.vertices[c] = found ? *found : -1;
                } else {
                    record.vertices[c] = range.builderVertex[std::size_t(local[c])];
                }
            }
            record.passId = passId;
            record.faceBefore = std::int32_t(face);
            const std::int32_t* v = record.vertices;
            if (record.flat && std::find(v, v + 3, -1) != v + 3)
                unnamedFlat[std::size_t(r)].push_back(std::int32_t(recordBase + std::size_t(n)));
            if (record.flat || v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
            std::copy_n(v, 3, builder.faceIndices.begin() + 3 * std::ptrdiff_t(face));
            builder.faceIds[face++] = passId;
        }
    });
    // The flat triangles of earlier calls of this pass still waiting for a corner's vertex take it now, as
    // nameLateCorners would from the weld map that is left without this call's keys.
    if (!keepKeys)
        for (const std::int32_t n : builder.unnamedFlat) {
            WeldedTriangle& t = builder.welded[std::size_t(n)];
            for (int c = 0; c < 3 && t.passId == passId; ++c)
                if (t.vertices[c] < 0)
                    if (const std::int32_t* found =
                            joinedVertex(builder, welds, weldKey(Point3(t.corners + 3 * c), tolerance)))
                        t.vertices[c] = *found;
        }
    for (const std::vector<std::int32_t>& range : unnamedFlat)
        builder.unnamedFlat.insert(builder.unnamedFlat.end(), range.begin(), range.end());
}
