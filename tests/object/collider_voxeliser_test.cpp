// The collider voxeliser and the fill-shape voxels through the fluid object: analytic shapes on the
// live fixture's 16 x 8 x 8 grid of 1.25-unit cells from (-10, -5, 0), colliders moving between builds,
// the node voxeliser's texts, and the bring-up's order of reset and shape fill.
#include "live_test_support.h"

#include "event_capture.h"
#include "object/scene/scene_node_lists.h"
#include "object/voxelise/collider_voxeliser.h"
#include "object/voxelise/node_voxeliser.h"
#include "tests/collider_meshes.h"
#include "tests/surface/mesh_checks.h"
#include "tests/time_limit.h"

#include "kfx_max_host.h"
#include "platform/os/text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace {

class ColliderVoxeliserTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        simSettings().simWithTimeline = 0; // bring-up and output only, unless a case steps
    }
    static INode* addColliderNode(const TestMesh& mesh) {
        INode* node = addMeshNode(mesh);
        addCollider(node->GetHandle());
        return node;
    }
    const ColliderGrid& grid() { return fluid().colliderGrid; }
    long long solidCells() { return std::count(grid().solid.begin(), grid().solid.end(), std::uint8_t{1}); }
    static std::string voxeliserText() { return kfx::os::utf16ToUtf8(simSettings().voxeliserText); }
};

// The box's faces lie on cell faces; a sample on a cell face belongs to the cell above it, so the box of
// 4 x 4 x 2 cells marks 5 x 5 x 3.
const Point3 kBoxLo(-5.0f, -2.5f, 2.5f), kBoxHi(0.0f, 2.5f, 5.0f);

TEST_F(ColliderVoxeliserTest, AnalyticShapesBecomeTheirCells) {
    struct Row {
        const char* name;
        TestMesh mesh;
        int terrainCap;
        long long solid;
        int cappedColumns, oddColumns;
    };
    const TestMesh sheet =
        quadMesh({-20.0f, -10.0f, 3.0f}, {20.0f, -10.0f, 3.0f}, {20.0f, 10.0f, 3.0f}, {-20.0f, 10.0f, 3.0f});
    const Row rows[] = {
        {"box on cell faces: shell and interior", boxMesh(kBoxLo, kBoxHi), 1, 5 * 5 * 3, 0, 0},
        {"thin plate inside one layer", boxMesh({-5.0f, -2.5f, 3.0f}, {0.0f, 2.5f, 3.1f}), 1, 5 * 5, 0, 0},
        {"open sheet, capped: the two layers below it fill", sheet, 1, 3 * 16 * 8, 16 * 8, 0},
        {"open sheet, uncapped: every column odd", sheet, 0, 16 * 8, 0, 16 * 8},
    };
    for (const Row& r : rows) {
        clearColliders();
        simSettings().terrainCap = r.terrainCap;
        addColliderNode(r.mesh);
        evaluate(0);
        ASSERT_EQ(grid().colliderVoxelFlag, 1) << r.name;
        EXPECT_EQ(solidCells(), r.solid) << r.name;
        EXPECT_EQ(simSettings().hostSolidCells, r.solid) << r.name;
        EXPECT_EQ(simSettings().terrainCapColumns, r.cappedColumns) << r.name;
        EXPECT_EQ(simSettings().oddParityColumns, r.oddColumns) << r.name;
        for (std::size_t c = 0; c < grid().solid.size(); ++c) {
            ASSERT_EQ(grid().ownerIds[c], grid().solid[c] ? 0 : -1)
                << r.name << ": solid cells are the collider's";
            ASSERT_LE(grid().staticMask[c], grid().solid[c]) << r.name << ": only touched cells are static";
        }
    }
    // The box's 5 x 5 x 3 cells start at cell (4, 2, 2).
    clearColliders();
    addColliderNode(boxMesh(kBoxLo, kBoxHi));
    evaluate(0);
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 16; ++i) {
                const bool inside = i >= 4 && i <= 8 && j >= 2 && j <= 6 && k >= 2 && k <= 4;
                ASSERT_EQ(grid().solid[std::size_t((k * 8 + j) * 16 + i)], inside ? 1 : 0) << i << j << k;
            }
}

TEST_F(ColliderVoxeliserTest, FineMaskCountsCoverageAndOpensThinlyCoveredCells) {
    // Fine cells of 0.625: the plate's samples fill fine layer 4 (z 2.5..3.125, the lower half of layer
    // 2) over fine x 8..16 and y 4..12, 81 bits. Cells (4..7, 2..5) hold 4 of their 8 bits; the cells of
    // x 8 or y 6 hold 2 or 1.
    struct Row {
        const char* name;
        TestMesh mesh;
        int colGridFill;
        long long solid;
        int opened, bits;
    };
    const TestMesh plate = boxMesh({-5.0f, -2.5f, 3.0f}, {0.0f, 2.5f, 3.1f});
    const Row rows[] = {
        {"no reopening", plate, 0, 25, 0, 81},
        {"half covered stays, less opens", plate, 50, 16, 9, 81},
        {"all below 60 % opens", plate, 60, 0, 25, 81},
        {"a sheet on the grid's top face lies outside it",
         quadMesh({-20.0f, -10.0f, 10.0f}, {20.0f, -10.0f, 10.0f}, {20.0f, 10.0f, 10.0f},
                  {-20.0f, 10.0f, 10.0f}),
         0, 0, 0, 0},
    };
    SimSettings& s = simSettings();
    s.colSub = 2;
    s.solidInteriors = 0;
    for (const Row& r : rows) {
        clearColliders();
        s.colGridFill = r.colGridFill;
        addColliderNode(r.mesh);
        evaluate(0);
        ASSERT_EQ(grid().supersample, 2) << r.name;
        EXPECT_EQ(s.solidGridUsed, 2) << r.name;
        EXPECT_EQ(solidCells(), r.solid) << r.name;
        EXPECT_EQ(s.solidCellsOpened, r.opened) << r.name;
        int bits = 0;
        for (std::uint32_t word : grid().fineMask)
            bits += std::popcount(word);
        EXPECT_EQ(bits, r.bits) << r.name;
        int covered = 0;
        for (std::uint8_t c : grid().coverage)
            covered += c;
        EXPECT_EQ(covered, r.bits) << r.name << ": coverage counts each fine bit once";
    }
}

TEST_F(ColliderVoxeliserTest, SphereIsSolidInsideAndOpenOutside) {
    const Point3 centre(0.3f, -0.2f, 4.9f);
    const float radius = 3.6f, h = 1.25f;
    addColliderNode(sphereMesh(centre, radius, 16));
    evaluate(0);
    int inside = 0;
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 16; ++i) {
                const Point3 c(-10 + (i + 0.5f) * h, -5 + (j + 0.5f) * h, (k + 0.5f) * h);
                const float distance = Length(c - centre);
                const int solid = grid().solid[std::size_t((k * 8 + j) * 16 + i)];
                if (distance < radius - h) {
                    EXPECT_EQ(solid, 1) << i << " " << j << " " << k;
                    ++inside;
                }
                if (distance > radius + std::sqrt(3.0f) * h) {
                    EXPECT_EQ(solid, 0) << i << " " << j << " " << k;
                }
            }
    EXPECT_GT(inside, 0);
}

TEST_F(ColliderVoxeliserTest, MovedColliderReportsItsRealSpeedBetweenAnyTwoBuilds) {
    // 2.5 units (two cells) along x per frame at 30 frames a second: 75 units a second.
    INode* node = addColliderNode(boxMesh({-7.5f, -2.5f, 2.5f}, {-5.0f, 0.0f, 5.0f}));
    const TimeValue frame = GetTicksPerFrame();
    kfx::max::TransformKey from, to;
    to.time = frame;
    to.position = Point3(2.5f, 0.0f, 0.0f);
    kfx::max::setTransformKeys(node, {from, to});
    evaluate(0);
    ASSERT_EQ(grid().colliderVoxelFlag, 1);
    EXPECT_EQ(grid().fastestColliderSpeed, 0.0f) << "the first build has no motion to measure";
    buildColliderGrid(fluid(), 0);
    EXPECT_EQ(grid().colliderVoxelFlag, 0) << "nothing changed";

    // A build per quarter frame (substeps), then frame 2: the keys hold after frame 1, so the box is at
    // rest again, which one more build records.
    for (TimeValue t : {frame / 4, frame / 2, 3 * frame / 4, frame, 2 * frame}) {
        buildColliderGrid(fluid(), t);
        const float expected = t > frame ? 0.0f : 75.0f;
        ASSERT_EQ(grid().colliderVoxelFlag, 1) << t;
        EXPECT_NEAR(grid().fastestColliderSpeed, expected, 0.01f) << t;
        for (std::size_t c = 0; c < grid().solid.size(); ++c)
            if (grid().ownerIds[c] == 0) {
                ASSERT_NEAR(grid().velocity[c * 3], expected, 0.01f) << t;
            }
    }
    buildColliderGrid(fluid(), 3 * frame);
    EXPECT_EQ(grid().colliderVoxelFlag, 0) << "at rest and unchanged";
}

TEST_F(ColliderVoxeliserTest, CollidersMovedPerSubstepAreRebuiltBeforeEachSubstep) {
    INode* node = addColliderNode(boxMesh({-7.5f, -2.5f, 2.5f}, {-5.0f, 0.0f, 5.0f}));
    kfx::max::TransformKey from, to;
    to.time = 4 * GetTicksPerFrame();
    to.position = Point3(10.0f, 0.0f, 0.0f);
    kfx::max::setTransformKeys(node, {from, to});
    SimSettings& s = simSettings();
    s.simWithTimeline = 1;
    s.moveCollidersPerSubstep = 1;
    evaluate(0);
    evaluate(1);
    const int runs = s.voxeliserRuns;
    evaluate(2);
    // The bring-up's build at frame 2 and one per later substep: the step took more than one.
    EXPECT_GT(s.voxeliserRuns - runs, 2);
    EXPECT_NEAR(grid().fastestColliderSpeed, 75.0f, 0.01f) << "the speed of the last substep's build";
}

TEST_F(ColliderVoxeliserTest, NodeVoxeliserFillsClosedShapesAndExplainsTheRest) {
    EventCapture capture;
    ShapeVoxels voxels;
    fluid().builtGrid.grid = GridP{16, 8, 8, 1.25f, -10.0f, -5.0f, 0.0f};
    ASSERT_TRUE(voxeliseNodeGuarded(fluid(), addMeshNode(boxMesh(kBoxLo, kBoxHi)), 0, voxels));
    // The box of cells with its one-cell margin: x 3..9, y 1..7 (the grid's last row), z 1..5.
    EXPECT_EQ(voxels.ox, 3);
    EXPECT_EQ(voxels.sx * voxels.sy * voxels.sz, 7 * 7 * 5);
    EXPECT_EQ(std::count(voxels.voxels.begin(), voxels.voxels.end(), std::uint8_t{1}), 75);
    EXPECT_EQ(voxeliserText(), "FILL FROM OBJECT: solid 31% of the shape's box, 75 cells.");

    // A box that touches or crosses the grid's walls is closed by them: every cell of it within the grid
    // fills (x 0..8 with the surface at x = 0, all 8 rows of y, z 0..4 with the surface at z = 5): flush
    // with four walls, across four, and across one while flush with another.
    for (const auto& [lo, hi] : {std::pair{Point3(-10.0f, -5.0f, 0.0f), Point3(0.0f, 5.0f, 5.0f)},
                                 std::pair{Point3(-14.0f, -9.0f, -3.0f), Point3(0.0f, 9.0f, 5.0f)},
                                 std::pair{Point3(-12.0f, -4.0f, 0.0f), Point3(0.0f, 5.0f, 5.0f)}}) {
        ASSERT_TRUE(voxeliseNodeGuarded(fluid(), addMeshNode(boxMesh(lo, hi)), 0, voxels));
        EXPECT_EQ(std::count(voxels.voxels.begin(), voxels.voxels.end(), std::uint8_t{1}), 9 * 8 * 5)
            << lo.x << " " << lo.y << " " << lo.z;
    }

    // An open sheet across a box of 128^3 cells marks one cell per column and holds nothing.
    fluid().builtGrid.grid = GridP{128, 128, 128, 1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_TRUE(voxeliseNodeGuarded(fluid(),
                                    addMeshNode(quadMesh({0.0f, 0.0f, 0.0f}, {128.0f, 0.0f, 128.0f},
                                                         {128.0f, 128.0f, 128.0f}, {0.0f, 128.0f, 0.0f})),
                                    0, voxels));
    EXPECT_EQ(voxeliserText().rfind("FILL FROM OBJECT: only 0.", 0), 0u) << voxeliserText();
    EXPECT_NE(voxeliserText().find("the mesh leaks. Cap the object (no open ends) or use a closed proxy."),
              std::string::npos);

    // 1000 x 1000 x 300 cells is refused before anything is allocated.
    fluid().builtGrid.grid = GridP{1000, 1000, 300, 1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(voxeliseNodeGuarded(
        fluid(), addMeshNode(boxMesh({0.0f, 0.0f, 0.0f}, {1000.0f, 1000.0f, 300.0f})), 0, voxels));
    EXPECT_EQ(voxeliserText(),
              "FILL FROM OBJECT: the shape needs 300 M cells at this resolution - too many to "
              "voxelise. Lower Resolution.");

    // A face naming a vertex the mesh lacks is logged and skipped.
    TestMesh broken = boxMesh(kBoxLo, kBoxHi);
    broken.faces[5][1] = 99;
    fluid().builtGrid.grid = GridP{16, 8, 8, 1.25f, -10.0f, -5.0f, 0.0f};
    EXPECT_FALSE(voxeliseNodeGuarded(fluid(), addMeshNode(broken), 0, voxels));
    const std::vector<EventEntry> logged = capture.logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_STREQ(logged[0].tag, "voxel");
    EXPECT_EQ(logged[0].level, kEventError);
}

// The volume a closed, outward-wound test mesh encloses.
double enclosedVolume(const TestMesh& mesh) {
    meshtest::Soup soup;
    for (const auto& face : mesh.faces) {
        meshtest::Triangle& t = soup.triangles.emplace_back();
        for (std::size_t c = 0; c < 3; ++c) {
            const Point3& p = mesh.verts[std::size_t(face[c])];
            t[c] = {p.x, p.y, p.z};
        }
    }
    return meshtest::signedVolume(soup);
}

TEST_F(ColliderVoxeliserTest, FillShapesHoldTheirOwnVolumeAndBodiesKeepEveryCellTheyTouch) {
    struct Shape {
        const char* name;
        TestMesh mesh;
    };
    const Shape shapes[] = {
        {"box off the cell faces", boxMesh({-7.3f, -3.1f, 0.9f}, {5.2f, 3.7f, 8.3f})},
        {"sphere", sphereMesh({0.4f, 0.2f, 5.1f}, 4.6f, 24)},
        {"torus: concave, with a hole", torusMesh({0.3f, -0.2f, 5.0f}, 5.5f, 2.0f, 48, 24)},
    };
    const auto setCells = [](const ShapeVoxels& v) {
        return static_cast<long long>(std::count(v.voxels.begin(), v.voxels.end(), std::uint8_t{1}));
    };
    for (const Shape& shape : shapes)
        for (const float h : {1.0f, 0.5f, 0.25f}) {
            SCOPED_TRACE(std::string(shape.name) + " at cells of " + std::to_string(h));
            const int n = static_cast<int>(20.0f / h);
            fluid().builtGrid.grid = GridP{n, n, n / 2, h, -10.0f, -10.0f, 0.0f};
            INode* node = addMeshNode(shape.mesh);
            ShapeVoxels liquid, body;
            ASSERT_TRUE(voxeliseNodeGuarded(fluid(), node, 0, liquid, ShapeCells::Volume));
            ASSERT_TRUE(voxeliseNodeGuarded(fluid(), node, 0, body));
            const double volume = enclosedVolume(shape.mesh), cell = double(h) * h * h;
            EXPECT_NEAR(setCells(liquid) * cell / volume, 1.0, 0.02);
            // The body's cells reach round the surface: over every liquid cell, and more.
            EXPECT_GT(setCells(body), setCells(liquid));
            ASSERT_EQ(liquid.voxels.size(), body.voxels.size());
            for (std::size_t v = 0; v < liquid.voxels.size(); ++v)
                ASSERT_TRUE(!liquid.voxels[v] || body.voxels[v]) << "voxel " << v;
        }
}

TEST_F(ColliderVoxeliserTest, FillShapesCutByTheGridsWallsFillTheirPartInside) {
    // 16 x 8 x 8 cells of 1.25 from (-10, -5, 0): the part of each box inside the grid, in cells.
    struct Row {
        const char* name;
        Point3 lo, hi;
        long long cells;
    };
    const Row rows[] = {
        {"flush with four walls", {-10.0f, -5.0f, 0.0f}, {0.0f, 5.0f, 5.0f}, 8 * 8 * 4},
        {"across four walls", {-14.0f, -9.0f, -3.0f}, {0.0f, 9.0f, 5.0f}, 8 * 8 * 4},
        {"across one wall, its -y face inside a row of cells",
         {-12.0f, -4.0f, 0.0f},
         {0.0f, 5.0f, 5.0f},
         232}, // 8 x 7.25 x 4: the cut row measured by its 4 lines, one of them inside
    };
    fluid().builtGrid.grid = GridP{16, 8, 8, 1.25f, -10.0f, -5.0f, 0.0f};
    for (const Row& r : rows) {
        ShapeVoxels voxels;
        ASSERT_TRUE(
            voxeliseNodeGuarded(fluid(), addMeshNode(boxMesh(r.lo, r.hi)), 0, voxels, ShapeCells::Volume));
        EXPECT_EQ(std::count(voxels.voxels.begin(), voxels.voxels.end(), std::uint8_t{1}), r.cells) << r.name;
    }
}

TEST_F(ColliderVoxeliserTest, DamBlockFillsItsOwnVolumeNotTheDomainsWidth) {
    // The dam break's block, 95 x 110 x 95 in a domain 120 wide, at cells of 6.25 and 3.125: the cells its
    // surface touches span the whole width and hold a third more than the block; the cells it fills hold
    // the block's volume.
    const TestMesh block = boxMesh({-195.0f, -55.0f, 5.0f}, {-100.0f, 55.0f, 100.0f});
    for (const float h : {6.25f, 3.125f}) {
        SCOPED_TRACE(h);
        fluid().builtGrid.grid = GridP{int(400 / h), int(120 / h), int(150 / h), h, -200.0f, -60.0f, 0.0f};
        ShapeVoxels voxels;
        ASSERT_TRUE(voxeliseNodeGuarded(fluid(), addMeshNode(block), 0, voxels, ShapeCells::Volume));
        const long long cells = std::count(voxels.voxels.begin(), voxels.voxels.end(), std::uint8_t{1});
        EXPECT_NEAR(cells * double(h) * h * h / (95.0 * 110.0 * 95.0), 1.0, 0.02);
        int widest = 0;
        for (int k = 0; k < voxels.sz; ++k)
            for (int i = 0; i < voxels.sx; ++i) {
                int row = 0;
                for (int j = 0; j < voxels.sy; ++j)
                    row += voxels.voxels[(std::size_t(k) * voxels.sy + j) * voxels.sx + i];
                widest = std::max(widest, row);
            }
        EXPECT_LT(widest * h, 120.0f) << "no row of cells spans the domain's width";
        EXPECT_EQ(voxeliserText().rfind("FILL FROM OBJECT: solid ", 0), 0u) << voxeliserText();
    }
}

TEST_F(ColliderVoxeliserTest, NodeVoxeliserTakesShapesFarBeyondTheGridAndRefusesNoNumbers) {
    fluid().builtGrid.grid = GridP{16, 8, 8, 1.25f, -10.0f, -5.0f, 0.0f};
    ShapeVoxels voxels;
    // A sheet 2e30 wide at z = 3: its box of cells spans the grid's columns and layers 1 to 4, the corners
    // 1e30 away held to the grid before any count.
    EXPECT_TRUE(voxeliseNodeGuarded(fluid(),
                                    addMeshNode(quadMesh({-1e30f, -1e30f, 3.0f}, {1e30f, -1e30f, 3.0f},
                                                         {1e30f, 1e30f, 3.0f}, {-1e30f, 1e30f, 3.0f})),
                                    0, voxels));
    EXPECT_EQ(voxels.ox, 0);
    EXPECT_EQ(voxels.oz, 1);
    EXPECT_EQ(voxels.sx * voxels.sy * voxels.sz, 16 * 8 * 4);
    TestMesh notNumbers = boxMesh(kBoxLo, kBoxHi);
    notNumbers.verts[6] = Point3(0.0f, NAN, 0.0f);
    EXPECT_FALSE(voxeliseNodeGuarded(fluid(), addMeshNode(notNumbers), 0, voxels));
    EXPECT_EQ(voxeliserText(),
              "FILL FROM OBJECT: the shape has vertices that are not finite numbers - it is skipped.");
}

// A plane `size` wide at height z, cut into segments x segments quads.
TestMesh segmentedPlane(float size, int segments, float z) {
    TestMesh m;
    for (int j = 0; j <= segments; ++j)
        for (int i = 0; i <= segments; ++i)
            m.verts.emplace_back(size * (float(i) / segments - 0.5f), size * (float(j) / segments - 0.5f), z);
    for (int j = 0; j < segments; ++j)
        for (int i = 0; i < segments; ++i) {
            const int a = j * (segments + 1) + i, b = a + 1, c = a + segments + 2, d = a + segments + 1;
            m.faces.push_back({a, b, c});
            m.faces.push_back({a, c, d});
        }
    return m;
}

TEST_F(ColliderVoxeliserTest, CollidersFarBeyondTheGridOrNoNumbersFinishTheFrameWithAWarning) {
    TestMesh notNumbers = boxMesh(kBoxLo, kBoxHi);
    notNumbers.verts[3] = Point3(NAN, 0.0f, INFINITY);
    struct Row {
        const char* name;
        TestMesh mesh;
        long long solidAtLeast; // cells the part inside the grid must mark
        int onlyLayer;          // the one layer of cells that must be solid, or -1
        const char* warning;
    };
    const Row rows[] = {
        // Faces 1e27 wide: a lattice over a whole face would land nowhere near the grid's cells. The part
        // inside is sampled: the plane at z = 3 marks its whole layer of 16 x 8 cells and nothing else.
        {"a plane 1e30 wide of 1000 x 1000 segments", segmentedPlane(1e30f, 1000, 3.0f), 16 * 8, 2,
         "vertices 5e+29 units out - a float there cannot place them within a cell (1.25)"},
        {"a sphere of radius 1e30 around the grid", sphereMesh({0.0f, 0.0f, 0.0f}, 1e30f, 24), 0, -1,
         "vertices 1e+30 units out"},
        // The faces that touch the broken corner are skipped; the rest of the box still marks cells.
        {"a box with a corner that is no number", notNumbers, 1, -1,
         "4 triangle(s) with vertices that are not finite numbers are skipped"},
    };
    simSettings().solidInteriors = 0; // the surfaces alone, so the plane's layer shows
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EventCapture capture;
        clearColliders();
        addColliderNode(r.mesh);
        runWithHangLimit(r.name, [&] { evaluate(0); });
        ASSERT_EQ(grid().colliderVoxelFlag, 1);
        EXPECT_GE(solidCells(), r.solidAtLeast);
        if (r.onlyLayer >= 0) {
            for (int k = 0; k < 8; ++k)
                for (int j = 0; j < 8; ++j)
                    for (int i = 0; i < 16; ++i)
                        ASSERT_EQ(grid().solid[std::size_t((k * 8 + j) * 16 + i)], k == r.onlyLayer ? 1 : 0)
                            << i << " " << j << " " << k;
        }
        const auto warnings = [&capture] {
            std::vector<std::string> said;
            for (const EventEntry& e : capture.logged())
                if (std::strcmp(e.tag, "collider") == 0 && e.level == kEventWarn) said.push_back(e.message);
            return said;
        };
        ASSERT_EQ(warnings().size(), 1u);
        EXPECT_NE(warnings()[0].find(r.warning), std::string::npos) << warnings()[0];
        // Said once: a rebuild of the same collider does not repeat it.
        fluid().colliderChangeKey = 0;
        evaluate(0);
        EXPECT_EQ(warnings().size(), 1u);
    }
}

TEST_F(ColliderVoxeliserTest, ShapeFillAskedWithAResetFollowsTheReset) {
    // 2 x 2 x 2 cells on cell faces: 64 particles, which the reset's layer (4,096) must not replace.
    INode* shape = addMeshNode(boxMesh({-2.5f, -2.5f, 7.5f}, {-0.01f, -0.01f, 9.99f}));
    GetCOREInterface()->SelectNode(shape);
    pickFillShapes();
    ASSERT_EQ(fillShapeCount(), 1);
    SimSettings& s = simSettings();
    s.resetRequest = 1;
    s.fillRequest = 1;
    evaluate(0);
    EXPECT_EQ(s.resetRequest + s.fillRequest, 0);
    EXPECT_EQ(s.fillShapeEmpty, 0);
    EXPECT_EQ(getParticleCount(), 2 * 2 * 2 * s.particlesPerVoxel);
}

} // namespace
