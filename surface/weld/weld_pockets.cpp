// What the weld leaves behind: pinches, where it joined crossings of two parts of the surface (undone from
// the welded triangles), small pockets its tolerance folds out of the surface (faces are joined into
// pieces across edges of exactly two faces; small pieces on an edge of more than two go) and vertices
// whose faces all collapsed.
#include "surface/weld/edge_buckets.h"
#include "surface/weld/weld.h"
#include "surface/weld/worker_ranges.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace {

constexpr std::int32_t kPocketFaces = 32;
// The least work a thread takes: waking a thread costs tens of microseconds.
constexpr std::int64_t kFacesPerThread = 16384;
// The rounds of undoing a weld that find the triangles around their split vertices by searching all the
// welded triangles: most surfaces settle in a round or two, and listing every vertex's triangles costs
// about as much as ten searches; a split running along a crease a vertex at a time, for hundreds of
// rounds, lists them after these.
constexpr int kSearchedRounds = 4;

bool distinctVertices(const std::int32_t v[3]) {
    return v[0] != v[1] && v[1] != v[2] && v[0] != v[2];
}

// The welded triangles stand for the faces one for one (in order, the collapsed ones left out) unless faces
// were added or removed by other means.
bool weldedTrianglesMatchFaces(const SurfaceMeshBuilder& b) {
    return !b.welded.empty() && b.weldedFaces == b.faceIds.size();
}

// A corner's bits and its pass: the corners of one pass with the same bits are one crossing of the march.
struct CornerKey {
    std::uint32_t bits[3];
    std::int32_t passId;
    bool operator==(const CornerKey& o) const {
        return passId == o.passId && bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
    }
};

struct CornerKeyHash {
    std::size_t operator()(const CornerKey& k) const {
        std::uint64_t h = std::uint32_t(k.passId);
        for (const std::uint32_t b : k.bits)
            h = (h ^ b) * 0x9E3779B97F4A7C15ULL;
        return WeldKeyHash{}(h);
    }
};

// The crossing of welded triangle t's corner c.
CornerKey crossingOf(const WeldedTriangle& t, int c) {
    CornerKey key{{}, t.passId};
    std::memcpy(key.bits, t.corners + 3 * c, sizeof key.bits);
    return key;
}

// The vertices made for the corners of pinched vertices, kept apart for the main surface and the foam shell
// so that the shell's vertices stay last.
struct SplitVertices {
    std::vector<Point3> positions[2];
    std::vector<float> attributeSum[2];
    std::vector<std::int32_t> attributeCount[2];
    struct Made {
        int part;            // 0 main surface, 1 foam shell
        std::int32_t index;  // in its part's lists
        std::int32_t welded; // the vertex the weld had given the corners
    };
    std::vector<Made> made; // per provisional vertex
};

// Moves the split vertices in, the main surface's before the shell's, and renumbers every face and welded
// triangle (provisional vertices are numbered from the old vertex count on).
void placeSplitVertices(SurfaceMeshBuilder& b, const SplitVertices& split) {
    const std::int32_t oldCount = b.vertexCount();
    const bool hasShell = b.shellStart != INT32_MAX;
    const std::int32_t shellStart = std::min(b.shellStart, oldCount);
    const std::int32_t mainAdded = std::int32_t(split.positions[0].size());
    const auto placed = [&](std::int32_t v) {
        if (v < shellStart) return v;
        if (v < oldCount) return v + mainAdded;
        const SplitVertices::Made& made = split.made[std::size_t(v - oldCount)];
        return made.part == 0 ? shellStart + made.index : oldCount + mainAdded + made.index;
    };
    // With no shell's vertices to go after them, every vertex already stands where it goes.
    if (shellStart < oldCount) {
        for (std::int32_t& v : b.faceIndices)
            v = placed(v);
        for (WeldedTriangle& t : b.welded)
            for (std::int32_t& v : t.vertices)
                v = placed(v);
    }
    const auto insert = [&](auto& list, const auto& main, const auto& shell) {
        list.insert(list.begin() + shellStart, main.begin(), main.end());
        list.insert(list.end(), shell.begin(), shell.end());
    };
    insert(b.positions, split.positions[0], split.positions[1]);
    insert(b.attributeSum, split.attributeSum[0], split.attributeSum[1]);
    insert(b.attributeCount, split.attributeCount[0], split.attributeCount[1]);
    if (hasShell) b.shellStart = shellStart + mainAdded;
}

std::uint64_t edgeKey(std::int32_t u, std::int32_t v) {
    return std::uint64_t(std::uint32_t(std::min(u, v))) << 32 | std::uint32_t(std::max(u, v));
}

// Rebuilds the faces with the corners of every split vertex on a vertex of their own crossing; faces the
// weld collapsed there come back. `touched` lists, in order, the welded triangles naming a split vertex
// (every vertex named), which the welded triangles must stand for the faces one for one: only their faces
// change, each where its welded triangle's face is or would go, and the faces between are kept as they
// are. New vertices are numbered from the builder's vertex count on, in the order of the touched
// triangles' corners, in `split`; the touched triangles then name the vertices of their rebuilt faces.
void rebuildFaces(SurfaceMeshBuilder& b, const std::vector<std::uint8_t>& splitting,
                  const std::vector<std::int32_t>& touched, SplitVertices& split) {
    const std::int32_t oldCount = b.vertexCount();
    std::unordered_map<CornerKey, std::int32_t, CornerKeyHash> crossings;
    split = SplitVertices{};
    std::vector<std::int32_t> faceIndices;
    std::vector<std::int32_t> faceIds;
    faceIndices.reserve(b.faceIndices.size() + 3 * touched.size());
    faceIds.reserve(b.faceIds.size() + touched.size());
    std::size_t kept = 0; // the welded surface's faces taken so far
    const auto keepFacesUpTo = [&](std::size_t end) {
        faceIndices.insert(faceIndices.end(), b.faceIndices.begin() + 3 * std::ptrdiff_t(kept),
                           b.faceIndices.begin() + 3 * std::ptrdiff_t(end));
        faceIds.insert(faceIds.end(), b.faceIds.begin() + std::ptrdiff_t(kept),
                       b.faceIds.begin() + std::ptrdiff_t(end));
        kept = end;
    };
    for (const std::int32_t n : touched) {
        WeldedTriangle& t = b.welded[std::size_t(n)];
        keepFacesUpTo(std::size_t(t.faceBefore));
        if (!t.flat && distinctVertices(t.vertices)) ++kept; // its welded face gives way
        for (int c = 0; c < 3; ++c) {
            const std::int32_t old = t.vertices[c];
            if (!splitting[std::size_t(old)]) continue;
            const auto [slot, isNew] =
                crossings.try_emplace(crossingOf(t, c), oldCount + std::int32_t(split.made.size()));
            const int part = old >= b.shellStart ? 1 : 0;
            if (isNew) {
                split.made.push_back({part, std::int32_t(split.positions[part].size()), old});
                split.positions[part].push_back(Point3(t.corners + 3 * c));
                split.attributeSum[part].push_back(t.attributes[c]);
                split.attributeCount[part].push_back(1);
            } else {
                const SplitVertices::Made& made = split.made[std::size_t(slot->second - oldCount)];
                split.attributeSum[made.part][std::size_t(made.index)] += t.attributes[c];
                split.attributeCount[made.part][std::size_t(made.index)] += 1;
            }
            t.vertices[c] = slot->second;
        }
        if (!distinctVertices(t.vertices)) continue;
        faceIndices.insert(faceIndices.end(), t.vertices, t.vertices + 3);
        faceIds.push_back(t.passId);
    }
    keepFacesUpTo(b.faceIds.size());
    b.faceIndices.swap(faceIndices);
    b.faceIds.swap(faceIds);
}

// The rounds of undoing a weld, carried forward a round at a time. A round rebuilds the faces with the
// corners of every split vertex on a vertex of their own crossing, then splits the weld's vertices of every
// edge in more than two faces, or in one face next to a split vertex. Only the faces around split vertices
// differ from the welded surface's, and only the faces around the vertices a round split change in the next:
// so an edge's faces are counted as the welded surface's count plus what those changes added and took away,
// and a round looks at the changed edges alone (an edge no change reached is as it was, and then no edge
// of it called for a split, or it had been split already). Rebuilding the whole surface for each of
// hundreds of rounds, a split running along a crease a vertex at a time, cost more than the rest of the
// mesher.
class PinchRounds {
public:
    // `splitting` holds the vertices of the welded surface's crowded edges, `edges` its edges.
    PinchRounds(const SurfaceMeshBuilder& b, const EdgeBuckets& edges, std::vector<std::uint8_t>& splitting)
        : b_(b), edges_(edges), splitting_(splitting), oldCount_(b.vertexCount()) {
        for (std::int32_t v = 0; v < oldCount_; ++v)
            if (splitting_[std::size_t(v)]) newlySplit_.push_back(v);
    }

    // Rounds until one splits nothing more: splitting then holds every vertex the undoing splits.
    void settle() {
        std::vector<std::uint64_t> changedEdges;
        for (int round = 0; !newlySplit_.empty(); ++round) {
            const std::vector<std::int32_t> split = std::move(newlySplit_);
            newlySplit_.clear();
            changedEdges.clear();
            if (round == kSearchedRounds) listTrianglesByVertex();
            for (const std::int32_t n :
                 round < kSearchedRounds ? searchTrianglesAround(split) : listedTrianglesAround(split))
                replaceFace(std::size_t(n), changedEdges);
            for (const std::uint64_t edge : changedEdges)
                markIfDefective(edge);
        }
    }

    // The welded triangles that name a split vertex (every vertex named), in order: only their faces
    // differ from the welded surface's.
    std::vector<std::int32_t> touchedTriangles() const {
        std::vector<std::int32_t> sorted = touched_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

    // Whether an edge is still in more than two faces once settled (two crossings whose vertices are split
    // already can share three faces). Only changed edges can be: an edge of the welded surface in more than
    // two faces had its vertices split, and so its faces rebuilt.
    bool anyCrowdedEdge() {
        for (const auto& [edge, added] : addedFaces_)
            if (facesOf(edge) > 2) return true;
        return false;
    }

private:
    using Face = std::array<std::int32_t, 3>;
    static constexpr Face kNoFace{-1, -1, -1};

    // The vertices the weld gave welded triangle n.
    Face weldOf(std::size_t n) const {
        const std::int32_t* v = b_.welded[n].vertices;
        return {v[0], v[1], v[2]};
    }

    static bool namesEveryVertex(const Face& weld) {
        return std::find(weld.begin(), weld.end(), -1) == weld.end();
    }

    // The welded triangles naming a vertex of `split`, in order, found by searching every welded triangle on
    // worker ranges (those naming a vertex -1 make no face).
    std::vector<std::int32_t> searchTrianglesAround(const std::vector<std::int32_t>& split) {
        std::vector<std::uint8_t> named(std::size_t(oldCount_), 0);
        for (const std::int32_t v : split)
            named[std::size_t(v)] = 1;
        const std::int64_t count = std::int64_t(b_.welded.size());
        const int ranges = workerRangeCount(count, kFacesPerThread);
        std::vector<std::vector<std::int32_t>> found(static_cast<std::size_t>(ranges));
        runOnRanges(count, ranges, [&](int r, std::int64_t first, std::int64_t end) {
            for (std::int64_t n = first; n < end; ++n) {
                const Face weld = weldOf(std::size_t(n));
                if (namesEveryVertex(weld) && (named[std::size_t(weld[0])] || named[std::size_t(weld[1])] ||
                                               named[std::size_t(weld[2])]))
                    found[std::size_t(r)].push_back(std::int32_t(n));
            }
        });
        std::vector<std::int32_t> around;
        for (const std::vector<std::int32_t>& range : found)
            around.insert(around.end(), range.begin(), range.end());
        return around;
    }

    // The same from the list of the triangles around each vertex.
    std::vector<std::int32_t> listedTrianglesAround(const std::vector<std::int32_t>& split) const {
        std::vector<std::int32_t> around;
        for (const std::int32_t v : split)
            around.insert(around.end(), triangles_.begin() + trianglesStart_[std::size_t(v)],
                          triangles_.begin() + trianglesStart_[std::size_t(v) + 1]);
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end()), around.end());
        return around;
    }

    // The welded triangles around each of the weld's vertices (those naming a vertex -1 make no face).
    void listTrianglesByVertex() {
        trianglesStart_.assign(std::size_t(oldCount_) + 1, 0);
        for (std::size_t n = 0; n < b_.welded.size(); ++n)
            if (namesEveryVertex(weldOf(n)))
                for (const std::int32_t v : weldOf(n))
                    ++trianglesStart_[std::size_t(v) + 1];
        std::partial_sum(trianglesStart_.begin(), trianglesStart_.end(), trianglesStart_.begin());
        triangles_.resize(std::size_t(trianglesStart_.back()));
        std::vector<std::int32_t> fill(trianglesStart_.begin(), trianglesStart_.end() - 1);
        for (std::size_t n = 0; n < b_.welded.size(); ++n)
            if (namesEveryVertex(weldOf(n)))
                for (const std::int32_t v : weldOf(n))
                    triangles_[std::size_t(fill[std::size_t(v)]++)] = std::int32_t(n);
    }

    // Welded triangle n's face as the rebuild makes it from the vertices split so far (kNoFace: none). The
    // corners of one crossing are one vertex, numbered here from the weld's vertex count on; they all
    // welded into the one vertex of their key, which a split crossing therefore stands for. With nothing
    // split this is the welded surface's face.
    Face faceOf(std::size_t n) {
        const Face weld = weldOf(n);
        if (!namesEveryVertex(weld)) return kNoFace;
        const WeldedTriangle& t = b_.welded[n];
        Face face = weld;
        bool touched = false;
        for (int c = 0; c < 3; ++c) {
            if (!splitting_[std::size_t(weld[std::size_t(c)])]) continue;
            touched = true;
            const auto [slot, isNew] =
                crossings_.try_emplace(crossingOf(t, c), oldCount_ + std::int32_t(crossingWelded_.size()));
            if (isNew) crossingWelded_.push_back(weld[std::size_t(c)]);
            face[std::size_t(c)] = slot->second;
        }
        return distinctVertices(face.data()) && !(t.flat && !touched) ? face : kNoFace;
    }

    void countEdges(const Face& face, std::int32_t change, std::vector<std::uint64_t>& changedEdges) {
        if (face == kNoFace) return;
        for (int c = 0; c < 3; ++c) {
            const std::uint64_t edge = edgeKey(face[std::size_t(c)], face[std::size_t((c + 1) % 3)]);
            addedFaces_[edge] += change;
            changedEdges.push_back(edge);
        }
    }

    // Triangle n's face rebuilt: the one it had before (the welded surface's, the first time) gives way.
    void replaceFace(std::size_t n, std::vector<std::uint64_t>& changedEdges) {
        const auto [at, first] = rebuilt_.try_emplace(std::int32_t(n));
        Face& known = at->second;
        if (first) {
            touched_.push_back(std::int32_t(n));
            const Face weld = weldOf(n);
            known = namesEveryVertex(weld) && distinctVertices(weld.data()) && !b_.welded[n].flat ? weld
                                                                                                  : kNoFace;
        }
        const Face face = faceOf(n);
        if (face == known) return;
        countEdges(known, -1, changedEdges);
        countEdges(face, 1, changedEdges);
        known = face;
    }

    // Faces of the welded surface on an edge between two of its vertices.
    std::int32_t weldedFaces(std::int32_t u, std::int32_t v) const {
        std::int32_t faces = 0;
        for (const EdgeBuckets::Edge& edge : edges_.edgesOf(u))
            faces += edge.first == v ? 1 : 0;
        return faces;
    }

    std::int32_t weldedVertex(std::int32_t v) const {
        return v < oldCount_ ? v : crossingWelded_[std::size_t(v - oldCount_)];
    }

    static std::int32_t lowerEnd(std::uint64_t edge) { return std::int32_t(edge >> 32); }
    static std::int32_t upperEnd(std::uint64_t edge) { return std::int32_t(edge & 0xFFFFFFFFu); }
    bool splitEnd(std::uint64_t edge) const { return upperEnd(edge) >= oldCount_; }

    // The faces on a changed edge now: the welded surface's count, between two of its vertices, and what the
    // rebuilt faces added and took away.
    std::int32_t facesOf(std::uint64_t edge) {
        return addedFaces_[edge] + (splitEnd(edge) ? 0 : weldedFaces(lowerEnd(edge), upperEnd(edge)));
    }

    void markIfDefective(std::uint64_t edge) {
        const std::int32_t faces = facesOf(edge);
        if (!(faces > 2 || (faces == 1 && splitEnd(edge)))) return;
        const std::int32_t u = lowerEnd(edge), v = upperEnd(edge);
        for (const std::int32_t w : {weldedVertex(u), weldedVertex(v)})
            if (!splitting_[std::size_t(w)]) {
                splitting_[std::size_t(w)] = 1;
                newlySplit_.push_back(w);
            }
    }

    const SurfaceMeshBuilder& b_;
    const EdgeBuckets& edges_;
    std::vector<std::uint8_t>& splitting_;
    const std::int32_t oldCount_;
    std::vector<std::int32_t> trianglesStart_, triangles_; // once rounds are many
    std::unordered_map<std::int32_t, Face> rebuilt_; // per welded triangle rebuilt, its face as last rebuilt
    std::vector<std::int32_t> touched_;              // the welded triangles rebuilt, as first rebuilt
    std::unordered_map<CornerKey, std::int32_t, CornerKeyHash> crossings_;
    std::vector<std::int32_t> crossingWelded_;
    std::unordered_map<std::uint64_t, std::int32_t, WeldKeyHash> addedFaces_; // faces added less those taken
    std::vector<std::int32_t> newlySplit_;
};

// Undoes the weld around every edge of more than two faces: its vertices are split into a vertex per
// crossing, and so, round after round, are the weld's vertices on any edge still crowded or left in one
// face next to a split vertex, until none is (at worst every vertex is split, and the march's own corners
// close). Weld keys keep naming the old vertices, which no face uses any more. Returns whether an edge may
// still be in more than two faces.
bool undoPinchedWelds(SurfaceMeshBuilder& b) {
    const std::int32_t oldCount = b.vertexCount();
    std::vector<std::uint8_t> splitting(std::size_t(oldCount), 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> crowded;
    const EdgeBuckets edges(b.faceIndices, b.positions.size(), &crowded);
    if (crowded.empty()) return false;
    for (const auto& [u, v] : crowded)
        splitting[std::size_t(u)] = splitting[std::size_t(v)] = 1;
    PinchRounds rounds(b, edges, splitting);
    rounds.settle();
    SplitVertices split;
    rebuildFaces(b, splitting, rounds.touchedTriangles(), split);
    placeSplitVertices(b, split);
    return rounds.anyCrowdedEdge();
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
// for within a bucket in the order of the faces, on worker ranges each taking a run of the buckets (a face
// lies in one bucket, so a range marks only its own faces).
void markCancellingPairs(const SurfaceMeshBuilder& b, std::vector<std::uint8_t>& dropped) {
    const std::int32_t faces = b.faceCount();
    bucketByVertex<std::int32_t>(
        std::size_t(faces), b.vertexCount(), workerRangeCount(faces, kFacesPerThread),
        [&](std::size_t f, auto&& add) {
            const std::int32_t* v = b.faceIndices.data() + 3 * f;
            add(std::min({v[0], v[1], v[2]}), std::int32_t(f));
        },
        [&](const VertexRun<std::int32_t>& run, int) {
            std::vector<FaceShape> shapes(run.entries.size());
            for (std::size_t i = 0; i < shapes.size(); ++i)
                shapes[i] = shapeOf(b.faceIndices.data() + 3 * std::size_t(run.entries[i]));
            for (std::int32_t v = 0; v < run.runVertices(); ++v)
                for (std::int32_t i = run.start[std::size_t(v)]; i < run.start[std::size_t(v) + 1]; ++i)
                    for (std::int32_t j = i + 1; j < run.start[std::size_t(v) + 1]; ++j) {
                        const std::size_t fi = std::size_t(run.entries[std::size_t(i)]),
                                          fj = std::size_t(run.entries[std::size_t(j)]);
                        const FaceShape &x = shapes[std::size_t(i)], &y = shapes[std::size_t(j)];
                        if (dropped[fi] || dropped[fj] || x.sorted != y.sorted || x.ascending == y.ascending)
                            continue;
                        dropped[fi] = dropped[fj] = 1;
                    }
        });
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
    const EdgeBuckets edges(builder.faceIndices, builder.positions.size(), nullptr);
    const std::int32_t faces = builder.faceCount();
    std::vector<std::int32_t> parent(static_cast<std::size_t>(faces));
    std::iota(parent.begin(), parent.end(), 0);
    // The entries of one edge lie together once a bucket is sorted by the larger vertex.
    std::vector<std::pair<std::int32_t, std::int32_t>> bucket;
    std::vector<std::vector<std::int32_t>> crowdedEdges; // the faces of each edge of more than two
    for (std::int32_t v = 0; v < edges.vertexCount(); ++v) {
        const std::span<const EdgeBuckets::Edge> edgesOfV = edges.edgesOf(v);
        bucket.assign(edgesOfV.begin(), edgesOfV.end());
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
    const bool mayBeCrowded = !weldedTrianglesMatchFaces(builder) || undoPinchedWelds(builder);
    builder.welded.clear();
    builder.unnamedFlat.clear();
    builder.weldedFaces = 0;
    std::vector<std::uint8_t> dropped(builder.faceIds.size(), 0);
    markCancellingPairs(builder, dropped);
    int removed = removeFaces(builder, dropped);
    // Removing faces crowds no edge: with none crowded, there is no pocket to look for.
    if (mayBeCrowded) {
        dropped.assign(builder.faceIds.size(), 0);
        markPockets(builder, dropped);
        removed += removeFaces(builder, dropped);
    }
    dropUnusedVertices(builder);
    return removed;
}
