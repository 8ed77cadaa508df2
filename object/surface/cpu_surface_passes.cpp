// Pass parameters from the settings, the z-tile plan and the copy of one pass's triangles from the
// device into the welded builder.
#include "object/surface/cpu_surface_passes.h"

#include "surface/surface_mesher.h"
#include "surface/weld/worker_ranges.h"

#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Caps the z tiles planSurfaceTiles makes, however many meshTiles asks for.
constexpr std::int32_t kMaxTiles = 16;
// sizeHostCopy halves its request no lower than this many triangles, and gives up with 0 if even
// this many do not fit.
constexpr std::int32_t kHostCopyFloor = 1000;
// Triangles a welding thread takes at the least.
constexpr std::int64_t kTrianglesPerWeldThread = 8192;

// Mesher attribute for a vertex-colour mode: foam amount, temperature, speed (temperature when the
// particles are coloured by temperature), or none.
std::int32_t attributeModeFor(const SimSettings& s) {
    // The mode reaches appendSurfacePass as attributeMode, and only a nonzero mode makes it read
    // per-corner attributes from the device.
    switch (s.meshColorMode) {
    case 3:
        return 4;
    case 1:
        return 1;
    case 2:
        return s.colorChannel == 1 ? 1 : 2;
    default:
        return 0;
    }
}

// Sizes `list` for as many of n records of `width` floats as memory allows: n, then halving down to
// the floor. Returns the records sized, 0 when not even the last try fitted.
std::int32_t sizeHostCopy(std::vector<float>& list, std::int32_t n, std::size_t width) {
    // Example with width 9: n = 5000 tries 5000, 2500, 1250 and 1000, then returns 0. An n already
    // at or below the floor, such as 600, gets one try.
    for (std::int32_t count = n;; count = std::max(kHostCopyFloor, count / 2)) {
        try {
            list.resize(width * std::size_t(count));
            return count;
        } catch (const std::bad_alloc&) {
        }
        if (count <= kHostCopyFloor) return 0;
    }
}

// Three floats per triangle, one per corner; false when memory is short or the device hands back
// fewer triangles than asked, and the pass then welds without attributes.
bool readAttributes(std::vector<float>& list, std::int32_t triangles) {
    try {
        list.resize(3 * std::size_t(triangles));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return readMeshAttributes(list.data(), triangles) == triangles;
}

} // namespace

// Method 1 is chosen only for meshMode 1. The splat radius is never below 1.05, and snow needs
// both avalancheOn and meshSnow.
MesherParams mainSurfaceParams(const SimSettings& s, float time) {
    MesherParams p{};
    p.method = s.meshMode == 1 ? 1 : 0;
    p.isoLevel = s.meshIsoLevel;
    p.splatRadius = std::max(1.05f, s.meshSplatRadius);
    p.detail = s.meshDetail;
    p.smoothPasses = s.meshSmooth;
    p.attributeMode = attributeModeFor(s);
    p.anisotropy = s.meshAniso;
    p.closedWalls = s.capWave;
    p.thinScale = s.meshThinScale;
    p.thinFull = s.meshThinFull;
    p.curvaturePasses = s.meshCurv;
    p.featureKeep = s.meshFeature;
    p.microAmplitude = s.meshMicroAmp;
    p.pinFoam = s.foamOnSurface;
    p.pinOffset = s.foamSurfaceOffset;
    p.microScale = s.meshMicroScale;
    p.time = time;
    p.sparse = s.meshSparse ? 1 : 0;
    p.snow = s.avalancheOn && s.meshSnow ? 1 : 0;
    p.snowSoftness = s.snowSurfaceSoftness;
    return p;
}

MesherParams foamShellParams(const SimSettings& s, float time) {
    MesherParams p = mainSurfaceParams(s, time);
    p.method = 0;
    p.isoLevel = s.meshFoamIso;
    p.splatRadius = s.meshFoamRadius;
    p.detail = (s.meshFoamDetail > 0.1f ? s.meshFoamDetail : 1.0f) * s.meshDetail;
    p.smoothPasses = std::min(s.meshSmooth, 2.0f);
    p.source = 1;
    p.classMask = 1;
    p.attributeMode = 3;
    p.anisotropy = 0.0f;
    p.closedWalls = 0;
    p.thinScale = 1.0f;
    p.thinFull = 1.0f;
    p.curvaturePasses = 0;
    p.featureKeep = 0.0f;
    p.microAmplitude = 0.0f;
    p.pinFoam = 0;
    p.pinOffset = 0.0f;
    p.microScale = 1.0f;
    p.snow = 0;
    p.snowSoftness = 0.0f;
    return p;
}

// The cells a tile's slab reaches past its own range. Example: meshSmooth 2, meshDetail 0.5 and
// splat radius 1.5 give ceil(4 + 1.5 + 2) = 8. A detail below 0.35 counts as 0.35.
std::int32_t tileSlabMargin(const SimSettings& s) {
    return std::int32_t(std::ceil(s.meshSmooth / std::max(s.meshDetail, 0.35f) + s.meshSplatRadius + 2.0f));
}

std::vector<SurfaceTile> planSurfaceTiles(const SimSettings& s, const GridP& grid) {
    std::vector<SurfaceTile> tiles;
    if (s.meshTiles < 2) return tiles;
    const long long nz = grid.nz;
    // No more tiles than nz / 4, so each tile keeps about four or more slabs. For example, nz = 40
    // with 16 asked gives 10 tiles of 4.
    long long count = std::min(s.meshTiles, kMaxTiles);
    if (count > nz / 4) count = std::max(1LL, nz / 4);
    for (long long i = 0; i < count; ++i) {
        // An integer split covering 0..nz exactly. The first tile's band is open below and the
        // last tile's open above, so no triangle beyond the grid's ends is dropped.
        const long long start = nz * i / count, end = nz * (i + 1) / count;
        if (end <= start) continue;
        tiles.push_back({std::int32_t(start), std::int32_t(end),
                         i == 0 ? kBandBelowAll : grid.oz + float(start) * grid.h,
                         i == count - 1 ? kBandAboveAll : grid.oz + float(end) * grid.h});
    }
    return tiles;
}

std::int32_t appendSurfacePass(SurfaceBuild& build, const MesherParams& params, bool weld,
                               std::int32_t passId, float zlo, float zhi) {
    // The readable triangle count is returned so that runTiles can tell whether a tile meshed
    // anything.
    const std::int32_t readable = buildSurfaceMesh(params);
    build.shortfalls.addMesherPass(params.detail);
    appendReadableTriangles(build, readable, params.attributeMode != 0, weld, passId, zlo, zhi);
    return readable;
}

void appendReadableTriangles(SurfaceBuild& build, std::int32_t readable, bool withAttributes, bool weld,
                             std::int32_t passId, float zlo, float zhi) {
    if (readable < 1) return;
    const std::int32_t fitted = sizeHostCopy(build.triangles, readable, 9);
    // Triangles that did not fit in host memory are counted as left out, not copied.
    build.shortfalls.hostLeftOut += readable - fitted;
    if (fitted < 1) {
        build.settings.meshTriangles = 0;
        return;
    }
    build.settings.surfaceBuildCounter = readable - fitted;
    const std::int32_t copied = readMeshTriangles(build.triangles.data(), fitted);
    if (copied < 1) return;
    const bool attributes = withAttributes && readAttributes(build.attributes, copied);
    // Welding tolerance is a fifth of the mesher's cell, at least 0.00001. Zero selects the
    // one-at-a-time path below.
    const float tolerance = weld ? std::max(0.00001f, 0.2f * meshCellSize()) : 0.0f;

    // Welded in the order the march laid the triangles out, the order of its cells, which is the same on
    // every run.
    build.builder.reserveMore(std::size_t(copied) / 2 + 64, std::size_t(copied));
    const auto inBand = [&](std::int32_t t) {
        const float* corners = build.triangles.data() + 9 * std::size_t(t);
        // Each triangle is nine floats (x, y, z per corner), so indices 2, 5 and 8 are the z
        // values. The band is half-open, so a centroid on a seam belongs to exactly one tile, and
        // a NaN centroid belongs to none.
        const float centroidZ = (corners[2] + corners[5] + corners[8]) * 0.33333334f;
        return !(centroidZ < zlo) && centroidZ < zhi;
    };
    const float* cornerAttributes = attributes ? build.attributes.data() : nullptr;
    if (tolerance > 0.0f) {
        // A band without limits keeps every triangle, in order.
        const bool wholeBand = zlo == kBandBelowAll && zhi == kBandAboveAll;
        build.order.clear();
        if (!wholeBand)
            for (std::int32_t t = 0; t < copied; ++t)
                if (inBand(t)) build.order.push_back(t);
        const std::int64_t count = wholeBand ? copied : std::int64_t(build.order.size());
        addWeldedTriangles(build.builder, build.triangles.data(), cornerAttributes,
                           wholeBand ? nullptr : build.order.data(), count, tolerance, passId,
                           workerRangeCount(count, kTrianglesPerWeldThread), build.keepWeldKeys);
    } else {
        // Unwelded triangles are added one at a time with tolerance 0, filtered by the same band.
        for (std::int32_t t = 0; t < copied; ++t)
            if (inBand(t))
                addWeldedTriangle(build.builder, build.triangles.data() + 9 * std::size_t(t),
                                  cornerAttributes ? cornerAttributes + 3 * std::size_t(t) : nullptr, 0.0f,
                                  passId);
    }
    nameLateCorners(build.builder, tolerance, passId);
}
