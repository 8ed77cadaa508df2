// The ray-parity fill on its own: boxes on cell faces (column centres on the shared diagonals), open
// terrain with and without the cap, a box with a hole, triangles far beyond the grid or no numbers, and
// the worker count not changing the result.
#include "surface/parity_fill.h"

#include "tests/collider_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<ParityTriangle> parityTriangles(const TestMesh& m) {
    std::vector<ParityTriangle> out;
    for (const auto& f : m.faces) {
        const Point3 &a = m.verts[std::size_t(f[0])], &b = m.verts[std::size_t(f[1])],
                     &c = m.verts[std::size_t(f[2])];
        out.push_back({{a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}});
    }
    return out;
}

long long solidCount(const std::vector<std::uint8_t>& solid) {
    return std::count(solid.begin(), solid.end(), std::uint8_t{1});
}

// 12 x 10 x 8 cells of 0.5 from (-2, -1, 0.25).
constexpr GridP kGrid{12, 10, 8, 0.5f, -2.0f, -1.0f, 0.25f};

TEST(ParityFill, FillsExactlyTheCellsInsideClosedShapes) {
    struct Row {
        const char* name;
        TestMesh mesh;
        long long cells;
    };
    const Row rows[] = {
        // 4 x 4 columns, layers 1..4: centres on both diagonals belong to one triangle each.
        {"box on cell faces", boxMesh({-1.0f, 0.0f, 0.75f}, {1.0f, 2.0f, 2.75f}), 4 * 4 * 4},
        // Centres (-0.25, 0.75) and (0.25, 1.25) on the diagonals; layer centres 1.25 and 1.75 inside.
        {"box off the faces holds the cells whose centres it holds",
         boxMesh({-0.7f, 0.3f, 1.1f}, {0.7f, 1.7f, 2.4f}), 2 * 2 * 2},
        {"box in the grid's corner", boxMesh({-2.0f, -1.0f, 0.25f}, {0.0f, 1.0f, 1.25f}), 4 * 4 * 2},
    };
    for (const Row& r : rows) {
        std::vector<std::uint8_t> solid(std::size_t(cellCountOf(kGrid)), 0);
        const ParityCounts counts = parityFill(kGrid, parityTriangles(r.mesh), true, 1, solid);
        EXPECT_EQ(solidCount(solid), r.cells) << r.name;
        EXPECT_EQ(counts.filledCells, r.cells) << r.name;
        EXPECT_EQ(counts.oddColumns, 0) << r.name;
        EXPECT_EQ(counts.cappedColumns, 0) << r.name;
    }
}

TEST(ParityFill, OpenTerrainIsClosedUnderneathOnlyWithTheCap) {
    // The sheet at z = 1.6 spans the grid: centres of layers 0..2 (0.5, 1.0, 1.5) lie below it.
    const TestMesh sheet =
        quadMesh({-3.0f, -2.0f, 1.6f}, {5.0f, -2.0f, 1.6f}, {5.0f, 5.0f, 1.6f}, {-3.0f, 5.0f, 1.6f});
    const int columns = kGrid.nx * kGrid.ny;
    std::vector<std::uint8_t> solid(std::size_t(cellCountOf(kGrid)), 0);
    ParityCounts counts = parityFill(kGrid, parityTriangles(sheet), true, 1, solid);
    EXPECT_EQ(counts.cappedColumns, columns);
    EXPECT_EQ(counts.oddColumns, 0);
    EXPECT_EQ(solidCount(solid), 3LL * columns);

    std::fill(solid.begin(), solid.end(), 0);
    counts = parityFill(kGrid, parityTriangles(sheet), false, 1, solid);
    EXPECT_EQ(counts.oddColumns, columns);
    EXPECT_EQ(counts.filledCells, 0);
}

TEST(ParityFill, ColumnsThroughAHoleAreCountedOddAndLeftOpen) {
    // The box on cell faces without its top's second triangle (lo-lo, hi-hi, lo-hi): the 6 centres
    // strictly above the diagonal. The 4 on it belong to the top triangle that is left (and to one bottom
    // triangle), so those columns stay even and fill.
    TestMesh leaky = boxMesh({-1.0f, 0.0f, 0.75f}, {1.0f, 2.0f, 2.75f});
    leaky.faces.erase(leaky.faces.begin() + 3);
    std::vector<std::uint8_t> solid(std::size_t(cellCountOf(kGrid)), 0);
    const ParityCounts counts = parityFill(kGrid, parityTriangles(leaky), false, 1, solid);
    EXPECT_EQ(counts.oddColumns, 6);
    EXPECT_EQ(counts.filledCells, 10 * 4);
}

TEST(ParityFill, FarAndBrokenTrianglesNeverLeaveTheGrid) {
    // A box 2e30 on a side holds the whole grid: its top and bottom cross every column far beyond the
    // grid's layers. Triangles with corners that are no number cross nothing.
    TestMesh shapes = boxMesh({-1e30f, -1e30f, -1e30f}, {1e30f, 1e30f, 1e30f});
    const TestMesh broken =
        quadMesh({NAN, 0.0f, 1.0f}, {1.0f, NAN, 1.0f}, {1.0f, 1.0f, INFINITY}, {0.0f, 1.0f, NAN});
    for (const auto& f : broken.faces)
        shapes.faces.push_back({f[0] + 8, f[1] + 8, f[2] + 8});
    shapes.verts.insert(shapes.verts.end(), broken.verts.begin(), broken.verts.end());
    std::vector<std::uint8_t> solid(std::size_t(cellCountOf(kGrid)), 0);
    const ParityCounts counts = parityFill(kGrid, parityTriangles(shapes), false, 1, solid);
    EXPECT_EQ(solidCount(solid), cellCountOf(kGrid));
    EXPECT_EQ(counts.oddColumns, 0);
}

TEST(ParityFill, WorkerCountDoesNotChangeTheResult) {
    const GridP g{29, 37, 23, 0.25f, -3.6f, -4.7f, -2.9f};
    TestMesh shapes = sphereMesh({0.1f, -0.2f, 0.0f}, 2.6f, 12);
    TestMesh leaky = sphereMesh({1.3f, 1.1f, -0.4f}, 1.2f, 8);
    leaky.faces.erase(leaky.faces.begin() + 1); // a flat face near the bottom: some columns pass the hole
    for (const TestMesh* m : {&leaky})
        for (const auto& f : m->faces)
            shapes.faces.push_back({f[0] + int(shapes.verts.size()), f[1] + int(shapes.verts.size()),
                                    f[2] + int(shapes.verts.size())});
    shapes.verts.insert(shapes.verts.end(), leaky.verts.begin(), leaky.verts.end());
    const std::vector<ParityTriangle> triangles = parityTriangles(shapes);
    std::vector<std::uint8_t> reference(std::size_t(cellCountOf(g)), 0);
    const ParityCounts expected = parityFill(g, triangles, true, 1, reference);
    EXPECT_GT(expected.filledCells, 1000);
    EXPECT_GT(expected.cappedColumns, 0) << "the leaky sphere leaves odd columns for the cap";
    for (int threads : {7, 32}) {
        std::vector<std::uint8_t> solid(reference.size(), 0);
        const ParityCounts counts = parityFill(g, triangles, true, threads, solid);
        EXPECT_EQ(solid, reference) << threads << " threads";
        EXPECT_EQ(counts.filledCells, expected.filledCells) << threads << " threads";
        EXPECT_EQ(counts.oddColumns, expected.oddColumns) << threads << " threads";
        EXPECT_EQ(counts.cappedColumns, expected.cappedColumns) << threads << " threads";
    }
}

} // namespace
