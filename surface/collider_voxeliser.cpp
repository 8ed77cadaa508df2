// The collider build: the change test, then the listed nodes' surfaces sampled (with their sweep since the
// last build) into a fresh grid, the interiors closed by the exterior flood and the ray parity, the cell
// passes, and the uploads. The fresh grid replaces the object's only when the build succeeds. Faces outside
// the grid are not walked and huge ones are clipped to it; the samples are paid from one budget per build.
#include "surface/collider_voxeliser.h"

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "object/settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/event_log.h"
#include "solver/solver.h"
#include "surface/collider_grid_passes.h"
#include "surface/exterior_flood.h"
#include "surface/node_mesh.h"
#include "surface/parity_fill.h"
#include "surface/sample_budget.h"
#include "surface/triangle_clip.h"

#include <inode.h>
#include <maxapi.h>
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <new>
#include <thread>

namespace {

constexpr std::uint64_t kHashSeed = 0x14650FB0739D0383ull;
constexpr std::uint64_t kHashPrime = 0x100000001B3ull;
constexpr long long kMaxFineCells = 1ll << 28;
constexpr int kMaxSupersample = 4;
constexpr int kMaxQuality = 3;
constexpr int kMaxSplits = 2048, kMaxFineSplits = 4096; // per edge, without and with the fine mask
constexpr int kMaxSweptSteps = 96;

std::uint64_t mixWord(std::uint64_t hash, std::uint32_t word) {
    return (hash ^ word) * kHashPrime;
}

ColliderBuildSettings buildSettingsOf(const SimSettings& s) {
    return {s.solidInteriors, s.colOffset, s.colliderQuality, s.colSub, s.colGridFill, s.impactExportOn};
}

bool isFloater(ULONG handle) {
    for (int i = 0; i < floaterCount(); ++i)
        if (floaterHandle(i) == handle) return true;
    return false;
}

// A collider node at t: its list index (the owner id) and its object-to-domain transform.
struct ColliderNode {
    int index;
    INode* node;
    Matrix3 toDomain;
};

std::vector<ColliderNode> existingColliders(const KestrineFluidObject& object, TimeValue t) {
    std::vector<ColliderNode> nodes;
    for (int i = 0; i < colliderCount(); ++i)
        if (INode* node = GetCOREInterface()->GetINodeByHandle(colliderHandle(i)))
            nodes.push_back({i, node, node->GetObjectTM(t) * object.domainInverseTM});
    return nodes;
}

// The transforms in the domain's frame and a value of each node's evaluated state that moves when its
// geometry does (the start of the evaluated object's validity).
std::uint64_t colliderHash(const std::vector<ColliderNode>& nodes, TimeValue t) {
    std::uint64_t hash = kHashSeed;
    for (const ColliderNode& c : nodes) {
        for (int row = 0; row < 4; ++row)
            for (int axis = 0; axis < 3; ++axis)
                hash = mixWord(hash, std::bit_cast<std::uint32_t>(c.toDomain[row][axis]));
        Object* object = c.node->EvalWorldState(t).obj;
        const TimeValue validFrom = object ? object->ObjectValidity(t).Start() : 0;
        hash = mixWord(hash, static_cast<std::uint32_t>(validFrom));
    }
    return hash;
}

// colSub within 1..4, lowered while the fine grid would exceed 2^28 cells.
int supersampleFor(const GridP& g, int colSub) {
    int d = std::clamp(colSub, 1, kMaxSupersample);
    while (d > 1 && cellCountOf(g) * d * d * d > kMaxFineCells)
        --d;
    return d;
}

// Marks surface samples into the grid being built: the fine bit and coverage, then solid, owner, the
// static flag and the velocity (the last sample of a cell wins).
class SampleMarker {
public:
    SampleMarker(const GridP& g, ColliderGrid& grid)
        : g_(g), grid_(grid), d_(grid.supersample), fine_(static_cast<double>(g.h) / grid.supersample) {}

    void mark(const Point3& p, const Point3& v, std::int16_t owner, bool interior) {
        const long long fnx = static_cast<long long>(d_) * g_.nx, fny = static_cast<long long>(d_) * g_.ny,
                        fnz = static_cast<long long>(d_) * g_.nz;
        const double qx = (p.x - g_.ox) / fine_, qy = (p.y - g_.oy) / fine_, qz = (p.z - g_.oz) / fine_;
        if (!(qx >= 0 && qy >= 0 && qz >= 0 && qx < fnx && qy < fny && qz < fnz)) return;
        const long long fx = static_cast<long long>(qx), fy = static_cast<long long>(qy),
                        fz = static_cast<long long>(qz);
        const std::size_t cell = static_cast<std::size_t>(((fz / d_) * g_.ny + fy / d_) * g_.nx + fx / d_);
        if (d_ > 1) {
            const long long bit = fx + fnx * (fy + fny * fz);
            std::uint32_t& word = grid_.fineMask[static_cast<std::size_t>(bit >> 5)];
            const std::uint32_t mask = 1u << (bit & 31);
            if (!(word & mask)) {
                word |= mask;
                if (grid_.coverage[cell] < d_ * d_ * d_) ++grid_.coverage[cell];
            }
        }
        grid_.solid[cell] = 1;
        grid_.ownerIds[cell] = owner;
        if (interior) grid_.staticMask[cell] = 1;
        grid_.velocity[cell * 3] = v.x;
        grid_.velocity[cell * 3 + 1] = v.y;
        grid_.velocity[cell * 3 + 2] = v.z;
    }

private:
    const GridP& g_;
    ColliderGrid& grid_;
    int d_;
    double fine_;
};

// What a collider node's sampling found wrong with its mesh.
struct NodeReport {
    ULONG handle;
    int unusableFaces = 0; // a vertex that is no finite number: the face is skipped
    double farthest = 0.0; // the largest coordinate of a vertex in the domain's frame
};

// What a build's sampling reports: the sweep, the faces the budget sampled coarsely, and each node's report.
struct SampleStats {
    int positions = 0, limit = 0; // swept positions: the most any face took, and the most one wanted
    long long budget = kSurfaceSampleBudget;
    int coarseFaces = 0;
    std::vector<NodeReport> nodes;
};

// The grid's box in the domain frame; a surface sample outside it marks nothing.
struct GridBox {
    double lo[3], hi[3];
    explicit GridBox(const GridP& g)
        : lo{g.ox, g.oy, g.oz}, hi{g.ox + double(g.nx) * g.h, g.oy + double(g.ny) * g.h,
                                   g.oz + double(g.nz) * g.h} {}
    // Whether any of the points, or what lies between them, may be inside: their bounds meet the box.
    template <int N> bool meets(const Point3* const (&sets)[N], int axes = 3) const {
        for (int a = 0; a < axes; ++a) {
            double low = sets[0][0][a], high = low;
            for (const Point3* points : sets)
                for (int v = 0; v < 3; ++v) {
                    low = std::min(low, double(points[v][a]));
                    high = std::max(high, double(points[v][a]));
                }
            if (high < lo[a] || low > hi[a]) return false;
        }
        return true;
    }
    bool holds(const Point3 (&t)[3]) const {
        for (int a = 0; a < 3; ++a)
            for (int v = 0; v < 3; ++v)
                if (t[v][a] < lo[a] || t[v][a] > hi[a]) return false;
        return true;
    }
};

bool finite(const Point3 (&t)[3]) {
    for (const Point3& p : t)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

// The lattice splits a face wants: quality x its longer edge from a0 over half a fine cell.
double wantedSplits(const Point3 (&a)[3], int quality, double fine) {
    return quality * static_cast<double>(std::max(Length(a[1] - a[0]), Length(a[2] - a[0]))) / (0.5 * fine);
}

// The lattice point (u, w) of the face now (a) and at the last build (b), and the velocity between them.
struct LatticePoint {
    Point3 p, q, velocity;
    LatticePoint(const Point3 (&a)[3], const Point3 (&b)[3], float u, float w, float inverseElapsed)
        : p(a[0] + (a[1] - a[0]) * u + (a[2] - a[0]) * w), q(b[0] + (b[1] - b[0]) * u + (b[2] - b[0]) * w),
          velocity((p - q) * inverseElapsed) {}
};

// Marks the lattice of n splits over the face, each point with its velocity and `steps` swept positions
// back towards its place at the last build.
void markLattice(const Point3 (&a)[3], const Point3 (&b)[3], int n, int steps, float inverseElapsed,
                 std::int16_t owner, bool interior, SampleMarker& marker, ColliderGrid& grid) {
    for (int s = 0; s <= n; ++s)
        for (int r = 0; r <= n - s; ++r) {
            const LatticePoint at(a, b, static_cast<float>(s) / n, static_cast<float>(r) / n, inverseElapsed);
            marker.mark(at.p, at.velocity, owner, interior);
            grid.fastestColliderSpeed = std::max(grid.fastestColliderSpeed, Length(at.velocity));
            for (int m = 1; m <= steps; ++m)
                marker.mark(at.q + (at.p - at.q) * (static_cast<float>(m) / (steps + 1)), at.velocity, owner,
                            interior);
        }
}

// One face: lattice samples of its current place a, each with the velocity from its place b at the last
// build, plus up to 96 swept positions between the two, paid from the build's budget. A face whose samples
// and sweep all lie outside the grid marks nothing and is not walked; one too large for its lattice to
// resolve a fine cell, reaching out of the grid, is sampled only where it is inside. Either still counts
// its corners' speeds (a face's fastest point is a corner) and its sweep, as the whole lattice would.
void sampleFace(const GridP& g, const GridBox& box, const Point3 (&a)[3], const Point3 (&b)[3],
                double elapsedSeconds, int quality, std::int16_t owner, bool interior, SampleMarker& marker,
                ColliderGrid& grid, SampleStats& stats) {
    const int cap = grid.supersample < 2 ? kMaxSplits : kMaxFineSplits;
    const double fine = static_cast<double>(g.h) / grid.supersample;
    double moved = 0.0;
    for (int v = 0; v < 3; ++v)
        moved = std::max(moved, static_cast<double>(Length(a[v] - b[v])) / (0.5 * g.h));
    int steps = moved >= INT_MAX ? INT_MAX : static_cast<int>(moved);
    if (steps > kMaxSweptSteps) {
        stats.limit = steps;
        steps = kMaxSweptSteps;
    }
    stats.positions = std::max(stats.positions, steps);
    const float inverseElapsed = static_cast<float>(1.0 / elapsedSeconds);
    const double wanted = wantedSplits(a, quality, fine);
    const bool whole = box.holds(a);
    if (!whole && (wanted >= cap || !box.meets<2>({a, b}))) {
        for (const auto& [u, w] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}})
            grid.fastestColliderSpeed = std::max(grid.fastestColliderSpeed,
                                                 Length(LatticePoint(a, b, u, w, inverseElapsed).velocity));
        if (!box.meets<2>({a, b})) return;
        ClipCorner corners[kMaxClipCorners];
        const int count = clipToBox(a, b, box.lo, box.hi, corners);
        for (int c = 1; c + 1 < count; ++c) {
            Point3 pa[3], pb[3];
            for (int v = 0; v < 3; ++v) {
                const ClipCorner& corner = corners[v == 0 ? 0 : c + v - 1];
                pa[v] = Point3(float(corner.now[0]), float(corner.now[1]), float(corner.now[2]));
                pb[v] = Point3(float(corner.before[0]), float(corner.before[1]), float(corner.before[2]));
            }
            int n = 1;
            stats.coarseFaces += !paySplits(wantedSplits(pa, quality, fine), cap, steps + 1, stats.budget, n);
            markLattice(pa, pb, n, steps, inverseElapsed, owner, interior, marker, grid);
        }
        return;
    }
    int n = 1;
    stats.coarseFaces += !paySplits(wanted, cap, steps + 1, stats.budget, n);
    markLattice(a, b, n, steps, inverseElapsed, owner, interior, marker, grid);
}

// Scene seconds since the last build; a first build, a rebuild at the same time or a step back in time
// measures over one frame.
double secondsSinceLastBuild(const ColliderGrid& last, TimeValue t) {
    const int rate = GetFrameRate();
    const double frame = 1.0 / (rate < 1 ? 30 : rate);
    if (!last.builtOnce || t <= last.lastBuildTime) return frame;
    return static_cast<double>(t - last.lastBuildTime) / TIME_TICKSPERSEC;
}

// Samples every collider's faces into grid; the domain-space triangles go to `kept` for the parity fill
// (those over the grid's columns: no other can cross a column).
void sampleColliders(const KestrineFluidObject& object, const GridP& g, TimeValue t,
                     const std::vector<ColliderNode>& nodes, bool keepTriangles, ColliderGrid& grid,
                     std::vector<ParityTriangle>& kept, SampleStats& stats) {
    const ColliderGrid& last = object.colliderGrid;
    const double elapsed = secondsSinceLastBuild(last, t);
    const int quality = std::clamp(simSettings().colliderQuality, 1, kMaxQuality);
    const GridBox box(g);
    SampleMarker marker(g, grid);
    NodeMesh mesh;
    for (const ColliderNode& c : nodes) {
        const ULONG handle = c.node->GetHandle();
        const Matrix3 objectTM = c.node->GetObjectTM(t);
        Matrix3 previousTM = objectTM;
        for (const ColliderTransform& p : last.previousTransforms)
            if (p.handle == handle) previousTM = p.objectTM;
        grid.previousTransforms.push_back({handle, objectTM});
        if (readNodeMesh(c.node, t, mesh) != NodeMeshRead::Read) continue;
        const Matrix3 fromPrevious = previousTM * object.domainInverseTM;
        const bool interior = !isFloater(handle);
        NodeReport& report = stats.nodes.emplace_back(NodeReport{handle});
        for (const auto& face : mesh.faces) {
            ++grid.trianglesSampled;
            Point3 a[3], b[3];
            for (int v = 0; v < 3; ++v) {
                a[v] = mesh.verts[static_cast<std::size_t>(face[static_cast<std::size_t>(v)])] * c.toDomain;
                b[v] = mesh.verts[static_cast<std::size_t>(face[static_cast<std::size_t>(v)])] * fromPrevious;
            }
            if (!finite(a) || !finite(b)) {
                ++report.unusableFaces;
                continue;
            }
            for (const Point3& p : a)
                report.farthest = std::max({report.farthest, double(std::fabs(p.x)), double(std::fabs(p.y)),
                                            double(std::fabs(p.z))});
            sampleFace(g, box, a, b, elapsed, quality, static_cast<std::int16_t>(c.index), interior, marker,
                       grid, stats);
            if (keepTriangles && box.meets<1>({a}, 2))
                kept.push_back(
                    {{a[0].x, a[1].x, a[2].x}, {a[0].y, a[1].y, a[2].y}, {a[0].z, a[1].z, a[2].z}});
        }
    }
}

// The build's warnings, each said once until what it warns of is gone: a collider rebuilt every substep
// would otherwise repeat them.
struct SaidWarnings {
    bool coarse = false;
    std::vector<ULONG> unusable, far;
};
SaidWarnings saidWarnings;

// Whether the warning for `handle` in `said` is due now: `holds` for the first time since it last held.
bool dueOnce(std::vector<ULONG>& said, ULONG handle, bool holds) {
    const auto at = std::find(said.begin(), said.end(), handle);
    if (!holds) {
        if (at != said.end()) said.erase(at);
        return false;
    }
    if (at != said.end()) return false;
    said.push_back(handle);
    return true;
}

std::string nodeName(ULONG handle) {
    INode* node = GetCOREInterface()->GetINodeByHandle(handle);
    return node && node->GetName() ? kfx::os::utf16ToUtf8(node->GetName()) : std::string("?");
}

void warnAboutSampling(const GridP& g, const SampleStats& stats) {
    if (stats.coarseFaces > 0 && !saidWarnings.coarse)
        logEvent(kEventWarn, "collider",
                 "COLLIDERS: %d triangle(s) sampled coarsely - the build's %lld M samples ran out, so they "
                 "may leak. Use lighter meshes or a lower Collider quality",
                 stats.coarseFaces, kSurfaceSampleBudget / 1000000);
    saidWarnings.coarse = stats.coarseFaces > 0;
    for (const NodeReport& node : stats.nodes) {
        if (dueOnce(saidWarnings.unusable, node.handle, node.unusableFaces > 0))
            logEvent(kEventWarn, "collider",
                     "COLLIDER \"%s\": %d triangle(s) with vertices that are not finite numbers are skipped",
                     nodeName(node.handle).c_str(), node.unusableFaces);
        // A float's spacing there is wider than a cell: the surface it puts in the grid may be off by cells.
        if (dueOnce(saidWarnings.far, node.handle, node.farthest * FLT_EPSILON > g.h))
            logEvent(kEventWarn, "collider",
                     "COLLIDER \"%s\": vertices %.3g units out - a float there cannot place them within a "
                     "cell (%g), so its surface may be misplaced",
                     nodeName(node.handle).c_str(), node.farthest, static_cast<double>(g.h));
    }
}

void sizeGrid(const GridP& g, int d, ColliderGrid& grid) {
    const std::size_t cells = static_cast<std::size_t>(cellCountOf(g));
    grid.supersample = d;
    grid.solid.assign(cells, 0);
    grid.staticMask.assign(cells, 0);
    grid.ownerIds.assign(cells, -1);
    grid.velocity.assign(cells * 3, 0.0f);
    if (d >= 2) {
        grid.fineMask.assign((static_cast<std::size_t>(d) * d * d * cells + 31) / 32, 0u);
        grid.coverage.assign(cells, 0);
    }
}

int parityThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The build proper into `grid`; false when the exterior flood could not get its memory.
bool buildInto(KestrineFluidObject& object, const GridP& g, TimeValue t,
               const std::vector<ColliderNode>& nodes, ColliderGrid& grid) {
    SimSettings& s = simSettings();
    SampleStats stats;
    std::vector<ParityTriangle> kept;
    sampleColliders(object, g, t, nodes, s.solidInteriors != 0, grid, kept, stats);
    warnAboutSampling(g, stats);
    s.sweptPositions = stats.positions;
    s.sweptLimit = stats.limit;
    applyColliderProxy(g, s.colliderProxy, grid);
    s.shellSeams = plugDiagonalSeams(g, grid);
    std::vector<std::uint8_t> reached(grid.solid.size());
    if (!floodFromBoxFaces(g.nx, g.ny, g.nz, grid.solid.data(), reached.data())) return false;
    if (s.solidInteriors) {
        for (std::size_t c = 0; c < reached.size(); ++c)
            grid.solid[c] |= static_cast<std::uint8_t>(!reached[c]);
        if (!kept.empty()) {
            const ParityCounts parity = parityFill(g, kept, s.terrainCap != 0, parityThreads(), grid.solid);
            s.parityCells = static_cast<std::int32_t>(std::min<long long>(parity.filledCells, INT32_MAX));
            s.oddParityColumns = parity.oddColumns;
            s.terrainCapColumns = parity.cappedColumns;
        }
    }
    if (const long long adopted = adoptOwners(g, grid); adopted > 0)
        logEvent(kEventInfo, "city",
                 "OWNER FILL: %lld filled cell(s) adopted an owner they had none of before", adopted);
    std::vector<std::uint8_t> excluded(grid.solid.size());
    for (std::size_t c = 0; c < excluded.size(); ++c)
        excluded[c] = static_cast<std::uint8_t>(grid.solid[c] || !reached[c]);
    uploadExclusionMask(excluded.data());
    dilateSolid(g, s.colOffset, grid);
    extendVelocities(g, grid);
    s.solidCellsOpened = openThinCells(s.colGridFill, s.solidInteriors != 0, reached.data(), grid);
    return true;
}

void publishAndUpload(TimeValue t, ULONGLONG startTick, const ColliderGrid& grid) {
    SimSettings& s = simSettings();
    s.colliderBuildMs = static_cast<std::int32_t>(GetTickCount64() - startTick);
    s.colliderTrisK = static_cast<std::int32_t>(std::min<long long>(grid.trianglesSampled / 1000, INT32_MAX));
    s.hostSolidCells = std::count(grid.solid.begin(), grid.solid.end(), std::uint8_t{1});
    addToCount(s.voxeliserRuns, 1);
    s.voxeliserLastFrame = t / std::max(1, GetTicksPerFrame());
    uploadSolidMask(grid.solid.data());
    uploadColliderIds(s.impactExportOn && !grid.ownerIds.empty() ? grid.ownerIds.data() : nullptr);
    uploadSolidVelocity(grid.velocity.data());
    if (grid.supersample < 2 || grid.fineMask.empty()) {
        clearFineColliderMask();
    } else if (!uploadFineColliderMask(grid.fineMask.data(), grid.supersample)) {
        s.solidGridUsed = 1;
        s.solidGridMB = 0;
    }
}

// A build that ran out of memory changes nothing: the last grid stays on the object and the device, and
// the change key stays, so the next call tries again.
void keepLastGrid(KestrineFluidObject& object) {
    kfx::os::copyCut(simSettings().voxeliserText,
                     std::string_view("COLLIDERS: not enough memory to voxelise - the last collider grid is "
                                      "kept and the next frame tries again."));
    object.colliderGrid.colliderVoxelFlag = 0;
}

void rebuild(KestrineFluidObject& object, const GridP& g, TimeValue t, const std::vector<ColliderNode>& nodes,
             std::uint64_t hash) {
    SimSettings& s = simSettings();
    const ULONGLONG startTick = GetTickCount64();
    ColliderGrid grid;
    const int d = supersampleFor(g, s.colSub);
    sizeGrid(g, d, grid);
    s.solidGridUsed = d;
    s.solidGridMB = d < 2 ? 0 : static_cast<std::int32_t>(grid.fineMask.size() / (1u << 18));
    if (!nodes.empty()) {
        if (!buildInto(object, g, t, nodes, grid)) {
            keepLastGrid(object);
            return;
        }
        publishAndUpload(t, startTick, grid);
    } else {
        // No listed node exists any more: nothing is solid, and nothing excludes particles either.
        clearSolidMask();
        clearFineColliderMask();
        uploadExclusionMask(grid.solid.data());
    }
    grid.lastBuildTime = t;
    grid.builtOnce = true;
    grid.builtSettings = buildSettingsOf(s);
    grid.colliderVoxelFlag = 1;
    object.colliderGrid = std::move(grid);
    object.colliderGridUploaded = colliderChangeCounter();
    object.colliderChangeKey = hash;
}

} // namespace

void buildColliderGrid(KestrineFluidObject& object, TimeValue t) {
    SolverConfig config{};
    if (!getSolverConfig(config) || config.grid.nx <= 0) return;
    const GridP g = config.grid;
    try {
        const std::vector<ColliderNode> nodes = existingColliders(object, t);
        const std::uint64_t hash = colliderHash(nodes, t);
        // A grid built while a collider moved carries its velocity: once the collider stops, one more build
        // sets it to rest instead of leaving the wall pushing the liquid.
        const ColliderGrid& last = object.colliderGrid;
        if (last.builtOnce && last.fastestColliderSpeed == 0.0f &&
            last.builtSettings == buildSettingsOf(simSettings()) &&
            object.colliderGridUploaded == colliderChangeCounter() && object.colliderChangeKey == hash) {
            object.colliderGrid.colliderVoxelFlag = 0;
            return;
        }
        rebuild(object, g, t, nodes, hash);
    } catch (const std::bad_alloc&) {
        keepLastGrid(object);
    }
}
