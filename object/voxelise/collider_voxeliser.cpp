// The collider build: the change test, then the listed nodes' surfaces sampled (with their sweep since the
// last build) into a fresh grid, the interiors closed by the exterior flood and the ray parity, the cell
// passes, and the uploads. The fresh grid replaces the object's only when the build succeeds.
#include "object/voxelise/collider_voxeliser.h"

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"
#include "solver/solver.h"
#include "surface/colliders/collider_grid_passes.h"
#include "surface/colliders/exterior_flood.h"
#include "object/voxelise/node_mesh.h"
#include "surface/colliders/parity_fill.h"

#include <inode.h>
#include <maxapi.h>
#include <windows.h>

#include <algorithm>
#include <bit>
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

struct SweepStats {
    int positions = 0, limit = 0;
};

// One face: lattice samples of its current place a, each with the velocity from its place b at the last
// build, plus up to 96 swept positions between the two.
void sampleFace(const GridP& g, const Point3 (&a)[3], const Point3 (&b)[3], double elapsedSeconds,
                int quality, std::int16_t owner, bool interior, SampleMarker& marker, ColliderGrid& grid,
                SweepStats& sweep) {
    const int cap = grid.supersample < 2 ? kMaxSplits : kMaxFineSplits;
    const double fine = static_cast<double>(g.h) / grid.supersample;
    const double edge = std::max(Length(a[1] - a[0]), Length(a[2] - a[0]));
    const double splits = quality * edge / (0.5 * fine);
    const int n = splits >= cap ? cap : std::min(cap, 1 + static_cast<int>(splits));
    double moved = 0.0;
    for (int v = 0; v < 3; ++v)
        moved = std::max(moved, static_cast<double>(Length(a[v] - b[v])) / (0.5 * g.h));
    int steps = moved >= INT_MAX ? INT_MAX : static_cast<int>(moved);
    if (steps > kMaxSweptSteps) {
        sweep.limit = steps;
        steps = kMaxSweptSteps;
    }
    sweep.positions = std::max(sweep.positions, steps);
    const float inverseElapsed = static_cast<float>(1.0 / elapsedSeconds);
    for (int s = 0; s <= n; ++s)
        for (int r = 0; r <= n - s; ++r) {
            const float u = static_cast<float>(s) / n, w = static_cast<float>(r) / n;
            const Point3 p = a[0] + (a[1] - a[0]) * u + (a[2] - a[0]) * w;
            const Point3 q = b[0] + (b[1] - b[0]) * u + (b[2] - b[0]) * w;
            const Point3 velocity = (p - q) * inverseElapsed;
            marker.mark(p, velocity, owner, interior);
            grid.fastestColliderSpeed = std::max(grid.fastestColliderSpeed, Length(velocity));
            for (int m = 1; m <= steps; ++m)
                marker.mark(q + (p - q) * (static_cast<float>(m) / (steps + 1)), velocity, owner, interior);
        }
}

// Scene seconds since the last build; a first build, a rebuild at the same time or a step back in time
// measures over one frame.
double secondsSinceLastBuild(const ColliderGrid& last, TimeValue t) {
    const int rate = GetFrameRate();
    const double frame = 1.0 / (rate < 1 ? 30 : rate);
    if (!last.builtOnce || t <= last.lastBuildTime) return frame;
    return static_cast<double>(t - last.lastBuildTime) / TIME_TICKSPERSEC;
}

// Samples every collider's faces into grid; the domain-space triangles go to `kept` for the parity fill.
void sampleColliders(const KestrineFluidObject& object, const GridP& g, TimeValue t,
                     const std::vector<ColliderNode>& nodes, bool keepTriangles, ColliderGrid& grid,
                     std::vector<ParityTriangle>& kept, SweepStats& sweep) {
    const ColliderGrid& last = object.colliderGrid;
    const double elapsed = secondsSinceLastBuild(last, t);
    const int quality = std::clamp(simSettings().colliderQuality, 1, kMaxQuality);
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
        for (const auto& face : mesh.faces) {
            ++grid.trianglesSampled;
            Point3 a[3], b[3];
            for (int v = 0; v < 3; ++v) {
                a[v] = mesh.verts[static_cast<std::size_t>(face[static_cast<std::size_t>(v)])] * c.toDomain;
                b[v] = mesh.verts[static_cast<std::size_t>(face[static_cast<std::size_t>(v)])] * fromPrevious;
            }
            sampleFace(g, a, b, elapsed, quality, static_cast<std::int16_t>(c.index), interior, marker, grid,
                       sweep);
            if (keepTriangles)
                kept.push_back(
                    {{a[0].x, a[1].x, a[2].x}, {a[0].y, a[1].y, a[2].y}, {a[0].z, a[1].z, a[2].z}});
        }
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
    SweepStats sweep;
    std::vector<ParityTriangle> kept;
    sampleColliders(object, g, t, nodes, s.solidInteriors != 0, grid, kept, sweep);
    s.sweptPositions = sweep.positions;
    s.sweptLimit = sweep.limit;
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
    s.voxeliserRuns += 1;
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
