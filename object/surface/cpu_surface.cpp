// The CPU surface build in order: main passes (per substance, z tiles or single), the foam shell, the
// result check, Taubin smoothing, and the finish into the Mesh with degenerate faces removed.
#include "object/surface/cpu_surface.h"

#include "surface/weld/cpu_surface_mesh.h"
#include "object/surface/cpu_surface_passes.h"
#include "object/surface/surface_shortfalls.h"
#include "surface/looks/face_materials.h"
#include "surface/looks/foam_channel.h"
#include "surface/weld/smooth.h"
#include "surface/looks/surface_colours.h"
#include "surface/surface_mesher.h"

#include "object/scene/fluid_object.h"
#include "settings/settings_record.h"
#include "particles/material_table.h"

#include <mesh.h>

#include <algorithm>
#include <new>
#include <thread>

namespace {

constexpr int kMaxSubstancePasses = 16;
constexpr int kMaxSmoothedFaces = 24000000;

// The host copies of the passes' triangles and corner attributes, kept from one build to the next: made
// afresh every frame, the copy of a few megabytes took its memory's first writes a page at a time on the
// calling thread (some 0.4 ms a frame in README's dam break). Copies beyond kKeptCopyBytes are let go once
// the build is done, so that one large surface does not hold its memory for good.
constexpr std::size_t kKeptCopyBytes = std::size_t(64) << 20;

struct HostCopies {
    std::vector<float> triangles;
    std::vector<float> attributes;
};

HostCopies& keptHostCopies() {
    static HostCopies copies; // builds run on the main thread alone
    return copies;
}

// Lends the kept copies to a build for its lifetime.
class LentHostCopies {
public:
    explicit LentHostCopies(SurfaceBuild& build) : build_(build) { swapWithKept(); }
    ~LentHostCopies() {
        swapWithKept();
        HostCopies& kept = keptHostCopies();
        for (std::vector<float>* copy : {&kept.triangles, &kept.attributes})
            if (copy->capacity() * sizeof(float) > kKeptCopyBytes) std::vector<float>().swap(*copy);
    }
    LentHostCopies(const LentHostCopies&) = delete;
    LentHostCopies& operator=(const LentHostCopies&) = delete;

private:
    void swapWithKept() {
        build_.triangles.swap(keptHostCopies().triangles);
        build_.attributes.swap(keptHostCopies().attributes);
    }
    SurfaceBuild& build_;
};

// Tiles share one refinement, so that their lattices coincide and their seams weld: when a tile had to
// be meshed coarser than asked (its slab did not fit the node budget), every tile is meshed again at that
// refinement. The refinement only falls, so this ends.
void runTiles(SurfaceBuild& build, MesherParams params, bool weld, const std::vector<SurfaceTile>& tiles) {
    params.slabMargin = tileSlabMargin(build.settings);
    params.detail = std::clamp(params.detail, kLeastMeshDetail, kMostMeshDetail);
    for (bool restart = true; restart;) {
        restart = false;
        build.builder = SurfaceMeshBuilder{};
        for (const SurfaceTile& tile : tiles) {
            params.slabStart = tile.slabStart;
            params.slabEnd = tile.slabEnd;
            build.keepWeldKeys = &tile != &tiles.back();
            if (appendSurfacePass(build, params, weld, 0, tile.zlo, tile.zhi) >= 1 &&
                meshRefinement() < params.detail) {
                params.detail = meshRefinement();
                restart = true;
                break;
            }
        }
    }
}

// The main surface; returns whether it was meshed per substance.
bool runMainPasses(SurfaceBuild& build, const GridP& grid, float time) {
    SimSettings& s = build.settings;
    MesherParams params = mainSurfaceParams(s, time);
    const bool weld = s.meshWeld != 0;
    const int substances = std::min(getMaterialsInUse(), kMaxSubstancePasses);
    // Substances never weld to each other, and the foam shell after them welds to nothing before it: only
    // tiles weld onto an earlier pass.
    build.keepWeldKeys = false;
    if (s.meshEachSubstance && substances > 1) {
        // A material no particle or held cell is of would mesh nothing: its pass (the lattice, splat, shaping
        // and march of the whole domain) is left out.
        const std::uint32_t present = materialsToMesh();
        for (int m = 0; m < substances; ++m) {
            if (!(present & (1u << m))) continue;
            build.builder.weldMap.clear(); // substances never weld to each other
            params.materialMask = 1u << m;
            appendSurfacePass(build, params, weld, m, kBandBelowAll, kBandAboveAll);
        }
        s.materialIdsInUse = substances;
        return true;
    }
    const std::vector<SurfaceTile> tiles = planSurfaceTiles(s, grid);
    if (tiles.empty())
        appendSurfacePass(build, params, weld, 0, kBandBelowAll, kBandAboveAll);
    else
        runTiles(build, params, weld, tiles);
    s.materialIdsInUse = 0;
    return false;
}

// Mesher attribute per vertex: the mean of the corners welded into it.
std::vector<float> vertexAttributes(const SurfaceMeshBuilder& builder) {
    std::vector<float> attributes(builder.positions.size());
    for (std::size_t v = 0; v < attributes.size(); ++v)
        attributes[v] = builder.attributeSum[v] / float(std::max(1, builder.attributeCount[v]));
    return attributes;
}

// Colours, channels and material ids over the written surface, then the removal of degenerate faces, which
// keeps every channel on its faces.
void finishSurface(const SurfaceMeshBuilder& builder, Mesh& mesh, SimSettings& s, const GridP& grid,
                   bool perSubstance) {
    GridP solverGrid{};
    const std::vector<std::uint8_t> materials = readMaterialGrid(solverGrid);
    const int shellStart = std::min(builder.shellStart, builder.vertexCount());
    writeSurfaceColours(mesh, vertexAttributes(builder), shellStart, s);
    if (s.meshFoamMap) {
        FoamCoverMaps maps;
        readFoamCoverMaps(maps);
        writeFoamChannel(mesh, maps, grid, shellStart);
    }
    writeFaceMaterialIds(mesh, builder.faceIds, perSubstance, materials, solverGrid, s);
    removeDegenerateFaces(mesh);
}

// The build's steps into `mesh`; returns the faces of the welded surface (with the foam shell).
int buildSurfaceInto(SurfaceBuild& build, const GridP& grid, float time, Mesh& mesh,
                     const SurfaceDisplaySample& display) {
    const LentHostCopies copies(build);
    SimSettings& s = build.settings;
    const bool perSubstance = runMainPasses(build, grid, time);
    s.meshDetailUsed = meshRefinement();
    if (s.meshFoamLayer && s.wwEnable) {
        build.builder.weldMap.clear();
        build.builder.shellStart = build.builder.vertexCount();
        appendSurfacePass(build, foamShellParams(s, time), s.meshWeld != 0,
                          perSubstance ? kFoamShellIdAfterSubstances : 1, kBandBelowAll, kBandAboveAll);
    }

    SurfaceMeshBuilder& builder = build.builder;
    dropWeldLeftovers(builder);
    s.meshTriangles = builder.faceCount();
    if (builder.vertexCount() < 3 || builder.faceCount() < 1) {
        mesh.FreeAll();
        return 0;
    }
    s.relaxedVertices = 0;
    if (s.meshRelax > 0 && s.meshRelaxAmt > 0.001f && builder.faceCount() <= kMaxSmoothedFaces) {
        // On the device, where a thread a vertex does each step; on the host when the device is short of
        // memory for it.
        static_assert(sizeof(Point3) == 3 * sizeof(float), "positions go to the device as x, y, z floats");
        if (!smoothSurfaceOnDevice(&builder.positions[0].x, builder.vertexCount(), builder.faceIndices.data(),
                                   builder.faceCount(), taubinStepCount(s.meshRelax),
                                   taubinFactors(s.meshRelaxAmt)))
            taubinSmooth(builder.positions, builder.faceIndices, s.meshRelax, s.meshRelaxAmt,
                         smoothingThreadCount(builder.vertexCount(), std::thread::hardware_concurrency()));
        s.relaxedVertices = builder.vertexCount();
    }
    writeSurfaceMesh(builder, mesh);
    finishSurface(builder, mesh, s, grid, perSubstance);
    const int surfaceFaces = mesh.numFaces;
    appendParticleTetrahedra(mesh, display, s);
    applySurfaceRipples(mesh, s, time);
    return surfaceFaces;
}

} // namespace

void buildWaterSurface(KestrineFluidObject& object, Mesh& mesh, SimSettings& settings) {
    const int shown = std::min(
        {object.displayCount, object.displayParticles.capacity(), object.displayVelocities.capacity()});
    object.surfaceFaces = buildWaterSurface(
        object.builtGrid.grid, object.simTime, mesh, settings,
        {object.displayParticles.data(), object.displayVelocities.data(), std::max(0, shown)});
}

int buildWaterSurface(const GridP& grid, float time, Mesh& mesh, SimSettings& settings,
                      const SurfaceDisplaySample& display) {
    SurfaceBuild build(settings);
    int faces = 0;
    try {
        faces = buildSurfaceInto(build, grid, time, mesh, display);
    } catch (const std::bad_alloc&) {
        // The host's memory ran out: the frame goes on without its surface, as it does when the card's does.
        build.shortfalls.hostMemory = true;
        mesh.FreeAll();
    }
    reportSurfaceShortfalls(build.shortfalls, faces);
    return faces;
}
