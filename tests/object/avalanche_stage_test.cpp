// The avalanche through the fluid object: the terrain grid's shape, collider rasterisation, the steps a
// timeline asks for (the same state however often frames are evaluated), live-run pacing, the snow points
// and the shells they add to the mesh.
#include "live_test_support.h"

#include "object/avalanche/avalanche_host.h"
#include "object/avalanche/snow_shells.h"
#include "surface/looks/particle_colours.h"
#include "object/scene/scene_node_lists.h"
#include "particles/avalanche.h"
#include "tests/collider_meshes.h"

#include <cmath>
#include <limits>

namespace {

TEST(TerrainGeometry, FollowsTheDomainsFootprint) {
    struct Row {
        const char* name;
        int resolution;
        float domX, domY;
        int nx, ny;
        float cellSize;
    } rows[] = {
        {"wide", 256, 200.0f, 100.0f, 256, 128, 0.78125f},
        {"tall", 256, 100.0f, 200.0f, 128, 256, 0.78125f},
        {"resolution floor, side floor", 4, 100.0f, 10.0f, 32, 8, 3.125f},
        {"resolution ceiling", 9000, 100.0f, 100.0f, 2048, 2048, 100.0f / 2048.0f},
    };
    for (const Row& r : rows) {
        const TerrainGeometry g = terrainGeometry(r.resolution, r.domX, r.domY);
        EXPECT_EQ(g.nx, r.nx) << r.name;
        EXPECT_EQ(g.ny, r.ny) << r.name;
        EXPECT_FLOAT_EQ(g.cellSize, r.cellSize) << r.name;
        EXPECT_EQ(g.ox, -0.5f * r.domX) << r.name;
        EXPECT_EQ(g.oy, -0.5f * r.domY) << r.name;
    }
    const TerrainGeometry degenerate = terrainGeometry(64, 0.0f, 0.0f);
    EXPECT_EQ(degenerate.ny, 8);
}

// Triangles with coordinates that are not finite or lie far outside are dropped before any conversion.
TEST(TerrainRaster, SkipsTrianglesThatAreNotFiniteOrOutOfRange) {
    TerrainRaster raster{terrainGeometry(32, 20.0f, 10.0f), {}};
    raster.heights.assign(std::size_t(raster.geometry.nx) * raster.geometry.ny, kNoTerrain);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Point3 a(-5.0f, -2.0f, 1.0f), b(5.0f, -2.0f, 1.0f), c(0.0f, 3.0f, 1.0f);
    rasteriseTriangle(raster, Point3(nan, 0.0f, 0.0f), b, c);
    rasteriseTriangle(raster, a, Point3(0.0f, inf, 0.0f), c);
    rasteriseTriangle(raster, Point3(-3e38f, -3e38f, 5.0f), Point3(3e38f, 3e38f, 5.0f),
                      Point3(3e38f, -3e38f, 5.0f));
    rasteriseTriangle(raster, Point3(1e30f, 1e30f, 5.0f), Point3(2e30f, 1e30f, 5.0f),
                      Point3(1e30f, 2e30f, 5.0f));
    for (float h : raster.heights)
        ASSERT_EQ(h, kNoTerrain);
    rasteriseTriangle(raster, a, b, c);
    EXPECT_EQ(std::count(raster.heights.begin(), raster.heights.end(), 1.0f) > 20, true);
}

class AvalancheStageTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        SimSettings& s = simSettings();
        s.emitterOnly = 1;       // no liquid: the avalanche alone
        s.autoResetOnRewind = 0; // going back does not restart the (empty) liquid
        s.avalancheOn = 1;
        s.terrainResolution = 32; // 32 x 16 columns of 0.625 over the 20 x 10 domain
        s.snowDepth = 0.5f;
        s.weakLayerCohesion = 0.0f;
        s.weakLayerFriction = 0.0f;
        s.fractureThreshold = 0.0f;
        s.avalancheDrawn = 1000;
    }
    void TearDown() override {
        freeAvalanche();
        LiveFrameTest::TearDown();
    }
    // A slope over the middle of the domain falling from 8 in the west to 2 in the east.
    static void addSlope(float halfWidth = 8.0f) {
        INode* node = addMeshNode(quadMesh(Point3(-halfWidth, -3.0f, 8.0f), Point3(halfWidth, -3.0f, 2.0f),
                                           Point3(halfWidth, 3.0f, 2.0f), Point3(-halfWidth, 3.0f, 8.0f)));
        addCollider(node->GetHandle());
    }
    AvalancheHost& host() { return fluid().avalanche; }
};

TEST_F(AvalancheStageTest, BuildsTheTerrainFromTheColliders) {
    addSlope();
    evaluate(0);
    ASSERT_TRUE(host().armed);
    EXPECT_EQ(host().geometry.nx, 32);
    EXPECT_EQ(host().geometry.ny, 16);
    // Column centres on the slope lie on the plane (within the lattice's spacing); the rest take the lowest
    // height, about 2, and stay bare.
    const float c = host().geometry.cellSize;
    const float x = -10.0f + 10.5f * c, y = -5.0f + 8.5f * c;
    EXPECT_NEAR(sampleTerrainHeight(host(), x, y), 5.0f - 6.0f / 16.0f * x, 0.25f);
    EXPECT_NEAR(host().terrain[0], 2.0f, 0.2f);
    const int covered =
        static_cast<int>(std::count(host().terrainPresent.begin(), host().terrainPresent.end(), 1));
    EXPECT_EQ(host().bareColumns, 32 * 16 - covered);
    EXPECT_GT(covered, 200);
    EXPECT_EQ(host().pack[0], 0.0f);
}

TEST_F(AvalancheStageTest, WithoutCollidersNothingIsBuilt) {
    evaluate(0);
    EXPECT_FALSE(host().armed);
    EXPECT_FALSE(isAvalancheAllocated());
}

// The slab runs; whether every frame or every second frame is evaluated, frame 20 shows the same snow.
TEST_F(AvalancheStageTest, EveryFrameAndEverySecondFrameReachTheSameState) {
    addSlope();
    for (int frame = 0; frame <= 20; ++frame)
        evaluate(frame);
    const std::vector<float> flowEveryFrame = host().flowDepth, packEveryFrame = host().packDepth;
    EXPECT_EQ(host().stepCount, 21);
    EXPECT_GT(simSettings().avalancheInFlow, 0.0f) << "the slab was released";

    simSettings().terrainRebuildRequest = 1;
    evaluate(0);
    for (int frame = 2; frame <= 20; frame += 2)
        evaluate(frame);
    EXPECT_EQ(host().stepCount, 21);
    EXPECT_EQ(simSettings().avalancheStepFrame, 21);
    EXPECT_EQ(host().flowDepth, flowEveryFrame);
    EXPECT_EQ(host().packDepth, packEveryFrame);
}

TEST_F(AvalancheStageTest, StepsOncePerFrameCatchesUpAtMostFourAndRebuildsOnRewind) {
    addSlope();
    evaluate(0);
    evaluate(0);
    EXPECT_EQ(host().stepCount, 1) << "the same frame twice steps once";
    evaluate(10);
    EXPECT_EQ(host().stepCount, 5) << "a jump catches up at most four frames";
    evaluate(3);
    EXPECT_EQ(host().stepCount, 1) << "going back rebuilds and restarts from the pack";
    EXPECT_EQ(host().lastSteppedFrame, 3);
}

TEST_F(AvalancheStageTest, LiveRunStepsOncePerFifteenMilliseconds) {
    addSlope();
    simSettings().liveRun = 1;
    evaluate(0);
    const int first = host().stepCount;
    kfx::win32::advanceClock(10);
    evaluate(0);
    EXPECT_EQ(host().stepCount, first);
    kfx::win32::advanceClock(10);
    evaluate(0);
    EXPECT_EQ(host().stepCount, first + 1);
}

TEST_F(AvalancheStageTest, SwitchingOffFreesTheStateAndZeroesTheReadouts) {
    addSlope();
    for (int frame = 0; frame < 4; ++frame)
        evaluate(frame);
    simSettings().avalancheOn = 0;
    evaluate(4);
    EXPECT_FALSE(isAvalancheAllocated());
    EXPECT_FALSE(host().armed);
    EXPECT_EQ(host().builtFrom.resolution, -1);
    EXPECT_EQ(simSettings().avalancheInFlow, 0.0f);
    EXPECT_EQ(simSettings().avalancheStepFrame, 0);
}

// The points spread over the snow about as many as asked for, the same for the same history, and only
// the flow's when the pack is not shown.
TEST_F(AvalancheStageTest, SnowPointsFollowTheBudgetAndTheShownShare) {
    addSlope();
    for (int frame = 0; frame < 6; ++frame)
        evaluate(frame);
    SimSettings& s = simSettings();
    s.avalancheDrawn = 5000;
    s.showSnowOnMountain = 1.0f;
    sampleSnowParticles(host(), s);
    const std::vector<Point3> first = host().snowPoints;
    EXPECT_NEAR(double(first.size()), 5000.0, 600.0);
    sampleSnowParticles(host(), s);
    ASSERT_EQ(host().snowPoints.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(host().snowPoints[i], first[i]);
    s.showSnowOnMountain = 0.0f;
    sampleSnowParticles(host(), s);
    for (std::size_t i = 0; i < host().snowPoints.size(); ++i) {
        const Color& colour = host().snowColours[i];
        ASSERT_EQ(colour.b, 1.0f) << "flow colours only";
        ASSERT_GE(host().snowPoints[i].z,
                  sampleTerrainHeight(host(), host().snowPoints[i].x, host().snowPoints[i].y) - 1e-4f);
    }
    EXPECT_GT(host().snowPoints.size(), 0u);
}

// Each point adds a closed tetrahedron of four vertices and four faces in the snow's material; the mesh's
// own vertices, colours and map channel stay as they were.
TEST_F(AvalancheStageTest, ShellsAppendToTheMeshKeepingWhatItHeld) {
    addSlope();
    for (int frame = 0; frame < 6; ++frame)
        evaluate(frame);
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.setNumFaces(1);
    for (int v = 0; v < 3; ++v)
        mesh.setVert(v, Point3(float(v), 0.0f, 0.0f));
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.setMapSupport(0, TRUE);
    mesh.setNumVertCol(3);
    for (int v = 0; v < 3; ++v)
        mesh.vertCol[v] = VertColor(0.1f, 0.2f, 0.3f);
    mesh.vcFace[0].setTVerts(0, 1, 2);
    appendSnowShells(fluid(), mesh, simSettings());
    const int points = static_cast<int>(host().snowPoints.size());
    ASSERT_GT(points, 0);
    EXPECT_EQ(mesh.getNumVerts(), 3 + 4 * points);
    EXPECT_EQ(mesh.getNumFaces(), 1 + 4 * points);
    EXPECT_EQ(mesh.getVert(2), Point3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(mesh.vertCol[1], VertColor(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(mesh.getNumVertCol(), 3 + 4 * points);
    EXPECT_EQ(mesh.getNumMapVerts(1), 4 * points);
    EXPECT_EQ(mesh.Map(1).getNumFaces(), 1 + 4 * points);
    for (int f = 1; f < mesh.getNumFaces(); ++f)
        ASSERT_EQ(mesh.faces[f].getMatID(), kSnowMaterialId);
    const Color& colour = host().snowColours[0];
    EXPECT_EQ(mesh.vertCol[3], VertColor(colour.r, colour.g, colour.b));
}

// With dotCloud on, the viewport's cloud carries the snow points in their colours.
TEST_F(AvalancheStageTest, PointCloudShowsTheSnow) {
    addSlope();
    SimSettings& s = simSettings();
    s.surfaceMesh = 1;
    s.dotCloud = 1;
    for (int frame = 0; frame < 4; ++frame)
        evaluate(frame);
    const PointCloud& cloud = fluid().pointCloud;
    ASSERT_GT(host().snowPoints.size(), 0u);
    ASSERT_EQ(cloud.positions.size(), host().snowPoints.size());
    EXPECT_EQ(cloud.positions.back(), host().snowPoints.back());
    EXPECT_EQ(cloud.colours.back(), packColour(host().snowColours.back()));
}

// Using the domain particles as snow: the pool is seeded from the pack and the avalanche moves it; the
// liquid is not stepped meanwhile.
TEST_F(AvalancheStageTest, DomainParticlesAsSnowAreDrivenInsteadOfTheLiquid) {
    addSlope();
    SimSettings& s = simSettings();
    s.emitterOnly = 0;
    s.domainParticlesAsSnow = 1;
    evaluate(0);
    ASSERT_TRUE(host().particlesAreSnow);
    EXPECT_EQ(s.snowGrains, getParticleCount());
    EXPECT_GT(s.snowGrains, 0);
    const unsigned before = steps();
    for (int frame = 1; frame < 4; ++frame)
        evaluate(frame);
    EXPECT_EQ(steps(), before) << "the liquid's frame step is not called";
    EXPECT_EQ(host().stepCount, 4);
    for (const float4& p : positions())
        ASSERT_GE(p.z, sampleTerrainHeight(host(), p.x, p.y) - 1e-3f);
    sampleSnowParticles(host(), s);
    EXPECT_TRUE(host().snowPoints.empty()) << "the pool itself is the snow";
}

} // namespace
