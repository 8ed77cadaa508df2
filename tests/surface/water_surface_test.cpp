// The whole CPU surface build over the solver's particles, and the finish of the Mesh: z tiles at a
// fractional detail close without cracks, the sparse-brick mesher when asked, substances are meshed apart, an
// empty pool gives an empty Mesh, the tile plan follows the grid, degenerate-face removal keeps every map
// channel on its faces, and what the graphics card's or the computer's memory cuts short is said.
#include "surface_build_checks.h"
#include "tests/allocation_limits.h"
#include "tests/object/event_capture.h"

#include "object/surface/cpu_surface.h"
#include "surface/weld/cpu_surface_mesh.h"
#include "object/surface/cpu_surface_passes.h"
#include "surface/looks/ocean_skirt.h"
#include "surface/looks/surface_colours.h"
#include "surface/looks/whitewater_shells.h"
#include "surface/surface_mesher.h"

#include "settings/settings_record.h"
#include "particles/material_table.h"
#include "solver/pool/particle_flags.h"
#include "solver/transfer/transfer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kH = 0.1f;

struct Block {
    float x0, y0, z0, x1, y1, z1;
    unsigned material;
};

// Particles two per cell along each axis inside every block, slightly jittered.
void fillBlocks(const std::vector<Block>& blocks) {
    std::vector<float4> positions;
    std::vector<ParticleFlags> flags;
    for (const Block& b : blocks)
        for (float z = b.z0; z < b.z1; z += 0.5f * kH)
            for (float y = b.y0; y < b.y1; y += 0.5f * kH)
                for (float x = b.x0; x < b.x1; x += 0.5f * kH) {
                    const float jitter = 0.05f * kH * std::sin(37.0f * x + 91.0f * y + 53.0f * z);
                    positions.push_back(float4{x + jitter, y - jitter, z + 0.5f * jitter, 0.0f});
                    flags.push_back(makeParticleFlags(0, b.material, 0, 0));
                }
    uploadParticles(positions, std::vector<float4>(positions.size(), float4{0, 0, 0, 0.5f}));
    ASSERT_EQ(cudaMemcpy(g_solver.pool.flags, flags.data(), flags.size() * sizeof(ParticleFlags),
                         cudaMemcpyHostToDevice),
              cudaSuccess);
}

} // namespace

class WaterSurfaceTest : public MesherTest {
protected:
    void SetUp() override {
        MesherTest::SetUp();
        resetSettingsToDefaults();
        SolverConfig config{};
        config.grid = grid;
        config.maxParticles = 120000;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        FluidCuda::deviceZero(g_solver.grid.density, cellCountOf(config.grid));
        ASSERT_TRUE(setMaterialDefaults());
    }
    void TearDown() override {
        setMaterialDefaults();
        resetSettingsToDefaults();
        MesherTest::TearDown();
    }
    Mesh build() {
        Mesh mesh;
        buildWaterSurface(grid, 0.0f, mesh, simSettings());
        return mesh;
    }
    GridP grid{16, 16, 32, kH, 0.0f, 0.0f, 0.0f};
};

// A column through three tile seams at detail 1.5, where the slabs start at odd layers (half a fine cell
// apart): the tiles share their seam nodes, so the surface is one closed sphere-like skin with the volume
// of the untiled surface.
TEST_F(WaterSurfaceTest, TiledSurfaceAtFractionalDetailIsCrackFree) {
    fillBlocks({{0.45f, 0.45f, 0.35f, 1.15f, 1.15f, 2.85f, 0}});
    SimSettings& s = simSettings();
    s.meshDetail = 1.5f;
    const Welded whole = asWelded(build());

    s.meshTiles = 4;
    ASSERT_EQ(planSurfaceTiles(s, grid).size(), 4u);
    const Welded tiled = asWelded(build());
    const EdgeReport edges = checkEdges(tiled);
    EXPECT_TRUE(isClosedAndOriented(edges))
        << "boundary " << edges.boundaryEdges << ", overused " << edges.overusedEdges << ", misoriented "
        << edges.misorientedEdges;
    EXPECT_EQ(eulerCharacteristic(tiled, edges), 2);
    EXPECT_NEAR(enclosedVolume(tiled), enclosedVolume(whole), 0.002 * enclosedVolume(whole));
    EXPECT_FLOAT_EQ(s.meshDetailUsed, 1.5f);
    EXPECT_EQ(s.meshTriangles, int(tiled.faces.size()));
}

// meshSparse hands the main surface to the sparse-brick mesher: the same closed skin as the dense mesher's.
TEST_F(WaterSurfaceTest, SparseMeshingBuildsTheSameSurface) {
    fillBlocks({{0.45f, 0.45f, 0.35f, 1.15f, 1.15f, 2.85f, 0}});
    FluidCuda::countParticles(g_solver.pool, g_solver.grid, grid);
    SimSettings& s = simSettings();
    const Welded dense = asWelded(build());
    std::int32_t used = -1;
    sparseMeshStats(&used, nullptr, nullptr);
    EXPECT_EQ(used, 0);

    s.meshSparse = 1;
    const Welded sparse = asWelded(build());
    sparseMeshStats(&used, nullptr, nullptr);
    EXPECT_EQ(used, 1);
    const EdgeReport edges = checkEdges(sparse);
    EXPECT_TRUE(isClosedAndOriented(edges));
    EXPECT_EQ(eulerCharacteristic(sparse, edges), 2);
    EXPECT_NEAR(enclosedVolume(sparse), enclosedVolume(dense), 0.005 * enclosedVolume(dense));
    EXPECT_EQ(s.meshTriangles, int(sparse.faces.size()));
}

// Each substance is meshed on its own and never welded to the next: two touching blocks give two closed
// skins (V - E + F = 4) and two material ids in use.
TEST_F(WaterSurfaceTest, SubstancesAreMeshedApart) {
    fillBlocks({{0.35f, 0.45f, 0.35f, 0.8f, 1.15f, 1.2f, 0}, {0.8f, 0.45f, 0.35f, 1.25f, 1.15f, 1.2f, 1}});
    noteMaterialInUse(1);
    const Welded both = asWelded(build());
    const EdgeReport edges = checkEdges(both);
    EXPECT_TRUE(isClosedAndOriented(edges));
    EXPECT_EQ(eulerCharacteristic(both, edges), 4);
    EXPECT_EQ(simSettings().materialIdsInUse, 2);

    simSettings().meshEachSubstance = 0;
    const Welded merged = asWelded(build());
    EXPECT_EQ(eulerCharacteristic(merged, checkEdges(merged)), 2) << "one skin round both blocks";
    EXPECT_EQ(simSettings().materialIdsInUse, 0);
}

// Face material ids on a two-material pool: per substance each face carries its pass's material; meshed as
// one surface each face takes the dominant material of the liquid under it (not of the empty cell its
// centroid may lie in, which would read as material 0), and the counts per id say so.
TEST_F(WaterSurfaceTest, FacesTakeTheMaterialOfTheirLiquid) {
    fillBlocks({{0.35f, 0.45f, 0.35f, 0.8f, 1.15f, 1.2f, 0}, {0.8f, 0.45f, 0.35f, 1.25f, 1.15f, 1.2f, 1}});
    noteMaterialInUse(1);
    FluidCuda::countParticles(g_solver.pool, g_solver.grid, grid);
    SimSettings& s = simSettings();
    const auto countIds = [](const Mesh& mesh, int id) {
        int faces = 0;
        for (int f = 0; f < mesh.numFaces; ++f)
            faces += mesh.faces[f].getMatID() == id ? 1 : 0;
        return faces;
    };
    const Mesh apart = build();
    EXPECT_EQ(countIds(apart, 0) + countIds(apart, 1), apart.numFaces);
    EXPECT_EQ(s.substancePassCounts[0], countIds(apart, 0));
    EXPECT_EQ(s.substancePassCounts[1], countIds(apart, 1));
    EXPECT_GT(s.substancePassCounts[1], 0);

    s.meshEachSubstance = 0;
    const Mesh merged = build();
    EXPECT_EQ(s.substanceGridReady, 1);
    int wrong = 0;
    for (int f = 0; f < merged.numFaces; ++f) {
        const DWORD* v = merged.faces[f].v;
        const float x = (merged.verts[v[0]].x + merged.verts[v[1]].x + merged.verts[v[2]].x) / 3.0f;
        // Away from the cells the two blocks share, a face lies over one block only.
        if (std::fabs(x - 0.8f) > 2.0f * kH)
            wrong += merged.faces[f].getMatID() != (x > 0.8f ? 1 : 0) ? 1 : 0;
    }
    // The cell is read a cell and a half inside the surface; at the blocks' corners that can still miss.
    EXPECT_LT(wrong, merged.numFaces / 200);
    EXPECT_GT(s.substancePassCounts[0], 0);
    EXPECT_GT(s.substancePassCounts[1], 0);
    EXPECT_EQ(s.substancePassCounts[0] + s.substancePassCounts[1], merged.numFaces);

    setMaterialDefaults(); // one material: no grid to read, every face 0
    const Mesh single = build();
    EXPECT_EQ(s.substanceGridReady, 0);
    EXPECT_EQ(countIds(single, 0), single.numFaces);
}

// Vertex colours, the attribute and foam channels and the display tetrahedra come with the surface; then
// whitewater shells and the ocean skirt are appended. After every stage each used channel has one map face
// per face and in-range corners.
TEST_F(WaterSurfaceTest, ChannelsKeepAFacePerFaceThroughEveryStage) {
    fillBlocks({{0.45f, 0.45f, 0.35f, 1.15f, 1.15f, 1.2f, 0}});
    SimSettings& s = simSettings();
    s.meshColorMode = 2;
    s.temperatureOn = 1;
    s.meshFoamMap = 1;
    s.meshMicroAmp = 0.01f;
    const float4 particles[2] = {{0.8f, 0.8f, 0.8f, 0.3f}, {0.6f, 0.7f, 0.9f, 0.6f}};
    const float4 velocities[2] = {{0, 0, 0, 0.25f}, {0, 0, 0, 0.75f}};
    Mesh mesh;
    buildWaterSurface(grid, 0.5f, mesh, s, {particles, velocities, 2});
    ASSERT_GT(mesh.numFaces, 8);
    EXPECT_EQ(channelProblems(mesh), "");
    for (int channel : {0, 2, 3})
        EXPECT_TRUE(mesh.mapSupport(channel)) << channel;
    EXPECT_EQ(mesh.numCVerts, mesh.numVerts);
    EXPECT_EQ(s.displayPathFlags & 0xC0, 0xC0);
    EXPECT_EQ(mesh.verts[mesh.numVerts - 4], Point3(0.6f, 0.7f + s.particleSize, 0.9f));

    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, mesh.numVerts);
    const float4 whitewater[3] = {{0.5f, 0.5f, 1.3f, 0.5f}, {0, 0, 0, -1.0f}, {0.9f, 0.9f, 1.4f, 1.5f}};
    const int faces = mesh.numFaces;
    appendWhitewaterShells(whitewater, nullptr, 3, false, mesh, s);
    EXPECT_EQ(mesh.numFaces, faces + 8);
    EXPECT_EQ(channelProblems(mesh), "");

    s.infiniteOcean = 1;
    appendOceanSkirt(mesh, s, 0.9f, 0.5f, {});
    EXPECT_EQ(channelProblems(mesh), "");
    EXPECT_EQ(mesh.vertCol[mesh.vcFace[mesh.numFaces - 1].t[0]], Point3(surfaceColourAtRest(s)))
        << "the open sea shows still water";
}

// Smoothing runs on the welded surface and reports its vertices; nothing to mesh leaves an empty Mesh.
TEST_F(WaterSurfaceTest, SmoothingAndEmptyResults) {
    fillBlocks({{0.45f, 0.45f, 0.35f, 1.15f, 1.15f, 1.2f, 0}});
    simSettings().meshRelax = 3;
    const Mesh smoothed = build();
    EXPECT_EQ(simSettings().relaxedVertices, smoothed.numVerts);
    simSettings().meshRelax = 0;
    const Mesh raw = build();
    EXPECT_EQ(simSettings().relaxedVertices, 0);
    EXPECT_EQ(raw.numVerts, smoothed.numVerts);
    EXPECT_NE(raw.verts[raw.numVerts / 2], smoothed.verts[smoothed.numVerts / 2]);

    g_solver.pool.live = 0;
    Mesh empty = build();
    EXPECT_EQ(empty.numVerts, 0);
    EXPECT_EQ(empty.numFaces, 0);
    EXPECT_EQ(simSettings().meshTriangles, 0);
}

struct TileCase {
    const char* name;
    int meshTiles;
    int nz;
    int tiles;
    int layersEach; // of every tile but the last
};

TEST(SurfaceTilePlan, TilesFollowTheGrid) {
    resetSettingsToDefaults();
    const TileCase cases[] = {
        {"one tile is no tiling", 1, 64, 0, 0}, {"8 asked, nz 20 allows 5", 8, 20, 5, 4},
        {"at most 16", 40, 400, 16, 25},        {"uneven layers", 3, 64, 3, 21},
        {"too flat for two", 2, 7, 1, 7},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimSettings& s = simSettings();
        s.meshTiles = c.meshTiles;
        const GridP grid{8, 8, c.nz, 0.5f, 0.0f, 0.0f, -2.0f};
        const std::vector<SurfaceTile> tiles = planSurfaceTiles(s, grid);
        ASSERT_EQ(int(tiles.size()), c.tiles);
        if (tiles.empty()) continue;
        EXPECT_EQ(tiles.front().slabStart, 0);
        EXPECT_EQ(tiles.back().slabEnd, c.nz);
        EXPECT_EQ(tiles.front().slabEnd, c.layersEach);
        EXPECT_EQ(tiles.front().zlo, kBandBelowAll);
        EXPECT_EQ(tiles.back().zhi, kBandAboveAll);
        for (std::size_t i = 1; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i].slabStart, tiles[i - 1].slabEnd);
            EXPECT_EQ(tiles[i].zlo, tiles[i - 1].zhi) << "bands meet";
            EXPECT_FLOAT_EQ(tiles[i].zlo, grid.oz + float(tiles[i].slabStart) * grid.h);
        }
    }
    simSettings().meshSmooth = 8.0f;
    simSettings().meshDetail = 1.5f;
    simSettings().meshSplatRadius = 2.8f;
    EXPECT_EQ(tileSlabMargin(simSettings()), 11);
    resetSettingsToDefaults();
}

// Faces 1 (a repeated vertex) and 3 (no area) go; vertex 4 was used only by them. Channel c's map vertex
// of mesh vertex v holds (v, c, 0) and a second, shared map layout holds its own numbering: after the
// removal every corner of every channel still names the value of its own vertex.
TEST(DegenerateFaceRemoval, EveryMapChannelStaysOnItsFaces) {
    Mesh mesh;
    mesh.setNumVerts(6);
    const Point3 points[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}};
    for (int v = 0; v < 6; ++v)
        mesh.setVert(v, points[v]);
    const int corners[5][3] = {{0, 1, 2}, {1, 1, 3}, {1, 3, 2}, {0, 4, 5}, {2, 3, 5}};
    mesh.setNumFaces(5);
    for (int f = 0; f < 5; ++f) {
        mesh.faces[f].setVerts(corners[f][0], corners[f][1], corners[f][2]);
        mesh.faces[f].setMatID(MtlID(10 + f));
    }
    mesh.setNumMaps(4);
    for (int channel : {0, 1, 2, 3}) {
        mesh.setMapSupport(channel);
        // Channel 3 numbers its map vertices backwards.
        mesh.setNumMapVerts(channel, 6);
        for (int v = 0; v < 6; ++v)
            mesh.mapVerts(channel)[channel == 3 ? 5 - v : v] = Point3(float(v), float(channel), 0.0f);
        for (int f = 0; f < 5; ++f) {
            const auto m = [&](int c) { return channel == 3 ? 5 - corners[f][c] : corners[f][c]; };
            mesh.mapFaces(channel)[f].setTVerts(m(0), m(1), m(2));
        }
    }

    EXPECT_EQ(removeDegenerateFaces(mesh), 2);
    ASSERT_EQ(mesh.numFaces, 3);
    ASSERT_EQ(mesh.numVerts, 5);
    EXPECT_EQ(mesh.verts[4], points[5]) << "vertices keep their order";
    const int keptFaces[3] = {0, 2, 4};
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(mesh.faces[f].getMatID(), MtlID(10 + keptFaces[f]));
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mesh.verts[mesh.faces[f].v[c]], points[corners[keptFaces[f]][c]]);
    }
    for (int channel : {0, 1, 2, 3}) {
        SCOPED_TRACE(channel);
        ASSERT_EQ(mesh.Map(channel).getNumFaces(), 3);
        ASSERT_EQ(mesh.getNumMapVerts(channel), 5);
        for (int f = 0; f < 3; ++f)
            for (int c = 0; c < 3; ++c) {
                const DWORD t = mesh.mapFaces(channel)[f].t[c];
                ASSERT_LT(t, 5u);
                EXPECT_EQ(mesh.mapVerts(channel)[t],
                          Point3(float(corners[keptFaces[f]][c]), float(channel), 0.0f));
            }
    }
}

// The graphics card's memory short for the mesher: plenty gives the whole surface and says nothing; with the
// card all but full, the lattice is coarsened to fit and that is said; too little for even the triangle
// buffer leaves the frame without its surface, which is an error. Each is said once while it lasts.
TEST_F(WaterSurfaceTest, ACardShortOfMemorySaysWhatItCostTheSurface) {
    fillBlocks({{0.45f, 0.45f, 0.35f, 1.15f, 1.15f, 2.85f, 0}});
    simSettings().meshDetail = 8.0f;
    const auto meshLines = [](const EventCapture& capture) {
        std::vector<std::string> lines;
        for (const EventEntry& e : capture.logged())
            if (std::string(e.tag) == "mesh")
                lines.push_back(std::string(e.level == kEventError ? "ERROR " : "WARN ") + e.message);
        return lines;
    };
    const auto buildWithFree = [&](std::size_t freeBytes, std::vector<std::string>& said) {
        kfxsim::setDeviceMemory(16 * kGiB, freeBytes);
        const EventCapture capture;
        const Mesh mesh = build();
        said = meshLines(capture);
        return mesh.numFaces;
    };
    std::vector<std::string> said;
    const int whole = buildWithFree(16 * kGiB, said);
    ASSERT_GT(whole, 1000);
    EXPECT_TRUE(said.empty()) << said.front();

    // The last frame's buffers held, 8 MiB left: the lattice budget's floor, a coarser lattice.
    const int coarser = buildWithFree(8 * kMiB, said);
    EXPECT_GT(coarser, 0);
    EXPECT_LT(coarser, whole);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].starts_with("WARN surface meshed at detail ")) << said[0];
    EXPECT_TRUE(
        said[0].ends_with(" where 8.00 was asked: a finer lattice does not fit the graphics card's memory"))
        << said[0];
    EXPECT_LT(simSettings().meshDetailUsed, 8.0f);

    // Nothing held, 50 MiB free: below the 96 MB of the smallest triangle buffer.
    releaseMesher();
    EXPECT_EQ(buildWithFree(50 * kMiB, said), 0);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "ERROR no surface: the graphics card's memory is too small for the mesher even at its "
                       "coarsest detail - lower Resolution or Max particles");
    EXPECT_EQ(buildWithFree(50 * kMiB, said), 0);
    EXPECT_TRUE(said.empty()) << "said once while it lasts: " << said.front();

    EXPECT_EQ(buildWithFree(16 * kGiB, said), whole);
    EXPECT_TRUE(said.empty()) << said.front();
    releaseMesher();
    EXPECT_EQ(buildWithFree(50 * kMiB, said), 0);
    EXPECT_EQ(said.size(), 2u) << "a shortfall that comes back is said again";
}

// The computer's memory refusing the surface build's allocations one at a time (each of 4 KiB or more, on
// any thread, as a host running out does): the build never throws - in 3ds Max that ended the application -
// and a surface that came out with fewer faces than the whole one says so in the event log.
TEST_F(WaterSurfaceTest, HostMemoryRunningOutNeverEndsTheBuildAndNeverLosesFacesSilently) {
    fillBlocks({{0.45f, 0.45f, 0.35f, 1.15f, 1.15f, 2.85f, 0}});
    simSettings().meshDetail = 2.0f;
    simSettings().meshRelax = 2;
    constexpr std::size_t kLarge = 4096;
    int whole = 0;
    long long allocations = 0;
    {
        const FailingAllocation counting(kLarge, 0);
        whole = build().numFaces;
        allocations = counting.allocations();
    }
    ASSERT_GT(whole, 1000);
    ASSERT_GT(allocations, 10);
    for (long long nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
        ASSERT_EQ(build().numFaces, whole) << "a build with nothing refused lets the next shortfall be said";
        const EventCapture capture;
        Mesh mesh;
        int faces = 0;
        {
            const FailingAllocation failing(kLarge, nth);
            EXPECT_NO_THROW(faces = buildWaterSurface(grid, 0.0f, mesh, simSettings()));
        }
        if (faces >= whole) continue;
        const std::vector<EventEntry> logged = capture.logged();
        EXPECT_TRUE(std::any_of(
            logged.begin(), logged.end(),
            [](const EventEntry& e) { return std::string(e.tag) == "mesh" && e.level >= kEventWarn; }))
            << faces << " of " << whole << " faces and nothing said";
    }
}
