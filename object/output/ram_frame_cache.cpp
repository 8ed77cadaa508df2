// The process-wide RAM frame cache: entries in the order they were added, linear lookups, byte accounting
// in 64 bits (a sample of 17 million particles overflows 32-bit arithmetic at 128 bytes a particle).
#include "object/output/ram_frame_cache.h"

#include "object/settings/settings_record.h"
#include "particles/staging.h"
#include "solver/solver.h"

#include <algorithm>
#include <memory>
#include <new>
#include <tuple>

namespace {

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
constexpr std::uint64_t kParticleBytes = 16;
// One frame may take at most an eighth of the budget, so at least eight frames always fit.
constexpr std::uint64_t kFrameShare = 8;

// Holds the owned entries and the running byte charge. Stores only add to the charge, and only
// clearFrameCache resets it; entries are never removed one by one.
struct FrameCache {
    std::vector<std::unique_ptr<FrameCacheEntry>> entries;
    std::uint64_t used = 0;
};

FrameCache& frameCache() {
    static FrameCache cache;
    return cache;
}

// A linear scan; each frame has at most one entry because both store paths look the frame up
// first.
FrameCacheEntry* findEntry(int frame) {
    for (const auto& entry : frameCache().entries)
        if (entry->frame == frame) return entry.get();
    return nullptr;
}

bool fits(std::uint64_t budget, std::uint64_t frameBytes) {
    // Both limits must hold. With an 8 GiB budget, a single frame may take up to 1 GiB, and the
    // total after adding it must stay within 8 GiB.
    return budget / kFrameShare >= frameBytes && budget >= frameCache().used + frameBytes;
}

bool hasColours(const Mesh& mesh) {
    return mesh.numCVerts >= 1 && mesh.vertCol;
}

bool hasColourFaces(const Mesh& mesh) {
    return mesh.vcFace && mesh.getNumMaps() >= 1 && mesh.Map(0).fnum >= 1;
}

// Map channels 1 and 2 as the cache holds them.
constexpr int kMapChannels[2] = {1, 2};

// The byte charge comes from element counts, not from vector capacities. For example, 1000
// vertices and 2000 faces with no colours or maps give 20 · 2000 + 12 · 1000 = 52000 bytes.
std::uint64_t meshBytes(const Mesh& mesh) {
    const std::uint64_t nv = std::uint64_t(mesh.numVerts), nf = std::uint64_t(mesh.numFaces);
    std::uint64_t d = 20 * nf + 12 * nv;
    if (hasColours(mesh)) d += 12 * std::uint64_t(mesh.numCVerts);
    if (hasColourFaces(mesh)) d += 12 * nf;
    for (int channel : kMapChannels)
        if (mesh.mapSupport(channel))
            d += 12 * nf + 12 * std::uint64_t(std::max(0, mesh.getNumMapVerts(channel)));
    return d;
}

template <typename T> void copyInto(std::vector<T>& into, const T* from, int count) {
    into.assign(from, from + count);
}

// Throws std::bad_alloc when memory runs out; the caller empties the entry then.
void copyMesh(FrameCacheEntry& entry, const Mesh& mesh) {
    copyInto(entry.vertices, mesh.verts, mesh.numVerts);
    copyInto(entry.faces, mesh.faces, mesh.numFaces);
    if (hasColours(mesh)) copyInto(entry.vertexColours, mesh.vertCol, mesh.numCVerts);
    if (hasColourFaces(mesh)) copyInto(entry.colourFaces, mesh.vcFace, mesh.Map(0).fnum);
    for (std::size_t m = 0; m < 2; ++m) {
        const int channel = kMapChannels[m];
        if (!mesh.mapSupport(channel)) continue;
        const MeshMap& map = mesh.Map(channel);
        if (map.vnum >= 1 && map.tv) copyInto(entry.mapVertices[m], map.tv, map.vnum);
        // Map faces are clipped to the geometry's face count.
        if (map.tf) copyInto(entry.mapFaces[m], map.tf, std::min(map.fnum, mesh.numFaces));
    }
}

// The particle sample is left in place, so a failed mesh copy into an existing entry keeps its
// particles.
void emptyMesh(FrameCacheEntry& entry) {
    entry.vertices = {};
    entry.faces = {};
    entry.vertexColours = {};
    entry.colourFaces = {};
    entry.mapVertices = {};
    entry.mapFaces = {};
    entry.hasMesh = false;
}

// The last logged coverage (lo, hi, entries); -1s before the first line.
std::tuple<int, int, int> lastCoverage{-1, -1, -1};

} // namespace

std::uint64_t frameCacheBudget(const SimSettings& s) {
    // Settings below 1 are raised to 1 GiB, and the multiply is done in 64 bits: 16 gives
    // 17179869184 bytes.
    return std::uint64_t(std::max(s.ramCacheBudgetGB, 1)) * kGiB;
}

void clearFrameCache() {
    // lastCoverage is not reset, so if the cache refills to the same coverage, no new line is
    // logged.
    frameCache().entries.clear();
    frameCache().used = 0;
}

const FrameCacheEntry* findCachedFrame(int frame) {
    return findEntry(frame);
}

std::uint64_t frameCacheUsedBytes() {
    return frameCache().used;
}

void storeFrameParticles(int frame, std::uint64_t budget, int n, int channel) {
    // Returns without storing when the frame is present, there are no particles, the sample does
    // not fit, allocation fails, or nothing is read.
    if (findEntry(frame)) return;
    const int live = getParticleCount();
    if (live <= 0 || n <= 0) return;
    const int c = std::min(live, n);
    // The charge is made for the requested c particles, even if the read returns fewer.
    const std::uint64_t bytes = kParticleBytes * std::uint64_t(c);
    if (!fits(budget, bytes)) return;
    auto entry = std::unique_ptr<FrameCacheEntry>(new (std::nothrow) FrameCacheEntry);
    if (!entry) return;
    entry->frame = frame;
    entry->channel = channel;
    try {
        entry->particles.resize(std::size_t(c));
    } catch (const std::bad_alloc&) {
        return;
    }
    const int k = readParticleSample(entry->particles.data(), c, channel, nullptr, nullptr);
    // When nothing is read, the unique_ptr frees the entry and nothing is charged.
    if (k <= 0) return;
    entry->count = k;
    frameCache().used += bytes;
    frameCache().entries.push_back(std::move(entry));
}

void storeFrameMesh(int frame, std::uint64_t budget, const Mesh& mesh, int surfaceFaces) {
    FrameCacheEntry* existing = findEntry(frame);
    // A mesh can join an existing particle-only entry, but one that already has a mesh is never
    // replaced.
    if (existing && existing->hasMesh) return;
    if (mesh.numVerts < 1 || mesh.numFaces < 1) return;
    const std::uint64_t bytes = meshBytes(mesh);
    if (!fits(budget, bytes)) return;
    std::unique_ptr<FrameCacheEntry> created;
    if (!existing) {
        created.reset(new (std::nothrow) FrameCacheEntry);
        if (!created) return;
        created->frame = frame;
    }
    FrameCacheEntry& target = existing ? *existing : *created;
    try {
        copyMesh(target, mesh);
    } catch (const std::bad_alloc&) {
        // On failure a newly created entry is freed with `created`, while an existing entry keeps
        // only its particles.
        emptyMesh(target);
        return;
    }
    target.surfaceFaces = surfaceFaces;
    target.hasMesh = true;
    // The cache is charged only after the copy has succeeded.
    frameCache().used += bytes;
    if (created) frameCache().entries.push_back(std::move(created));
}

void storeFrameDomainPose(int frame, const Matrix3& pose) {
    // A pose is recorded only for a frame that already has an entry; otherwise it is dropped.
    if (FrameCacheEntry* entry = findEntry(frame)) {
        entry->domainPose = pose;
        entry->hasDomainPose = true;
    }
}

bool restoreFrameMesh(const FrameCacheEntry* entry, Mesh& mesh) {
    if (!entry || !entry->hasMesh || entry->vertices.empty() || entry->faces.empty()) return false;
    const int nv = int(entry->vertices.size()), nf = int(entry->faces.size());
    mesh.setNumVerts(nv);
    mesh.setNumFaces(nf);
    std::copy(entry->vertices.begin(), entry->vertices.end(), mesh.verts);
    std::copy(entry->faces.begin(), entry->faces.end(), mesh.faces);
    // Colours come back only with colour faces for every face: a colour channel whose faces were left
    // unfilled would index colours that are not there.
    if (!entry->vertexColours.empty() && int(entry->colourFaces.size()) == nf) {
        mesh.setMapSupport(0, TRUE);
        mesh.setNumVertCol(int(entry->vertexColours.size()));
        mesh.setNumVCFaces(nf);
        std::copy(entry->vertexColours.begin(), entry->vertexColours.end(), mesh.vertCol);
        std::copy(entry->colourFaces.begin(), entry->colourFaces.end(), mesh.vcFace);
    } else {
        mesh.setMapSupport(0, FALSE);
    }
    for (std::size_t m = 0; m < 2; ++m) {
        const int channel = kMapChannels[m];
        const std::vector<UVVert>& vertices = entry->mapVertices[m];
        const std::vector<TVFace>& faces = entry->mapFaces[m];
        // A channel comes back only with one map face for each geometry face; otherwise it is
        // switched off.
        if (vertices.empty() || int(faces.size()) != nf) {
            mesh.setMapSupport(channel, FALSE);
            continue;
        }
        mesh.setMapSupport(channel, TRUE);
        mesh.setNumMapVerts(channel, int(vertices.size()));
        mesh.setNumMapFaces(channel, nf);
        std::copy(vertices.begin(), vertices.end(), mesh.mapVerts(channel));
        std::copy(faces.begin(), faces.end(), mesh.mapFaces(channel));
    }
    mesh.InvalidateGeomCache();
    mesh.InvalidateTopologyCache();
    return true;
}

void logFrameCacheCoverage(SimSettings& s) {
    const FrameCache& cache = frameCache();
    const int entries = int(cache.entries.size());
    s.ramCacheFrames = entries;
    s.ramCacheGB = float(double(cache.used) / double(kGiB));
    // The frame count and size are published on every call, even when the cache is empty and
    // nothing is logged.
    if (entries == 0) return;
    // Entries are kept in the order they were added, not by frame, so the range is found by a
    // scan.
    int lo = cache.entries.front()->frame, hi = lo;
    for (const auto& entry : cache.entries) {
        lo = std::min(lo, entry->frame);
        hi = std::max(hi, entry->frame);
    }
    const std::tuple<int, int, int> coverage{lo, hi, entries};
    // A line is logged only when the range or the entry count changes.
    if (coverage == lastCoverage) return;
    lastCoverage = coverage;
    // Entries have distinct frames, so the width is never below the count. Frames 10..19 held by 8
    // entries give a width of 10 and 2 holes.
    const int width = hi - lo + 1;
    logEvent(
        kEventInfo, "cache",
        "RAM CACHE COVERAGE: %d frames spanning %d..%d (%d frames wide) -> %d HOLE(S). A hole is a frame "
        "that will neither be served nor simulated.",
        entries, lo, hi, width, std::max(0, width - entries));
}
