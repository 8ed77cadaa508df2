// The mask fill: counts in marked free cells, random places inside them, an empty mask, a mask that cannot
// reach the device, and the statistics it records.
#include "fill_test_support.h"

using namespace filltest;

namespace {

class MaskFillTest : public FillFixture {
protected:
    // Builds a mask over every grid cell, 255 in each listed cell and 0 elsewhere; listing a cell
    // twice just marks it again.
    std::vector<std::uint8_t> maskOf(std::initializer_list<int3> cells) {
        const GridP& g = grid();
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(cellCountOf(g)), 0);
        for (int3 c : cells)
            mask[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))] = 255;
        return mask;
    }
};

TEST_F(MaskFillTest, MarkedFreeCellsGetTheirParticlesAnywhereInside) {
    setUpGrid(6, 5, 4);
    // Only cell (2,2,2) is solid, and it is also marked, so three of the four marked cells are
    // free: 3 × 6 = 18 particles.
    makeSolid(make_int3(2, 2, 2), make_int3(3, 3, 3));
    const auto mask =
        maskOf({make_int3(0, 0, 0), make_int3(5, 4, 3), make_int3(2, 2, 2), make_int3(1, 3, 0)});
    EXPECT_EQ(fillMask(mask.data(), 6, 1337u), 3 * 6) << "the solid marked cell makes nothing";
    const GridP& g = grid();
    const PoolCopy pool = readPool();
    const std::vector<int> histogram = cellHistogram(g, pool.position);
    // Every cell must hold exactly 6 particles if it is marked and free, and none otherwise,
    // wherever they sit inside it.
    for (long long c = 0; c < cellCountOf(g); ++c) {
        const bool filled = mask[c] && c != cellIndex(g, 2, 2, 2);
        EXPECT_EQ(histogram[static_cast<std::size_t>(c)], filled ? 6 : 0) << "cell " << c;
    }
    // Each new particle has position w 1, velocity x 0, velocity w in [0, 1), fuel 1, wetness 0
    // and no flags.
    for (std::size_t i = 0; i < pool.position.size(); ++i) {
        EXPECT_EQ(pool.position[i].w, 1.0f);
        EXPECT_EQ(pool.velocity[i].x, 0.0f);
        EXPECT_GE(pool.velocity[i].w, 0.0f);
        EXPECT_LT(pool.velocity[i].w, 1.0f);
        EXPECT_EQ(pool.fuel[i], 1.0f);
        EXPECT_EQ(pool.wetness[i], 0.0f);
        EXPECT_EQ(pool.flags[i], 0u);
    }
    const FillStatsRead stats = fillStats();
    int counts[3] = {}, perCell = 0;
    getFillLattice(counts, perCell);
    // The request counts all four marked cells, the solid one too (4 × 6 = 24), while made counts
    // only the 18. The lattice reports the grid's 6 × 5 × 4 cells at 6 per cell.
    EXPECT_EQ(stats.requested, 4 * 6);
    EXPECT_EQ(stats.made, 18);
    EXPECT_EQ(stats.status, kFillFitted);
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(counts[1], 5);
    EXPECT_EQ(counts[2], 4);
    EXPECT_EQ(perCell, 6);
}

TEST_F(MaskFillTest, EmptyMaskEmptiesThePoolAndKeepsTheStatistics) {
    setUpGrid(4, 4, 4);
    const auto some = maskOf({make_int3(1, 1, 1)});
    ASSERT_EQ(fillMask(some.data(), 8, 1u), 8);
    const auto none = maskOf({});
    // A mask with no marked cell returns 0 and leaves the pool empty, but the statistics still
    // read 8 and 8 from the previous fill.
    EXPECT_EQ(fillMask(none.data(), 8, 1u), 0);
    EXPECT_EQ(getParticleCount(), 0);
    EXPECT_EQ(fillStats().requested, 8);
    EXPECT_EQ(fillStats().made, 8);
}

TEST_F(MaskFillTest, MaskThatCannotReachTheDeviceLeavesThePoolAsItWas) {
    setUpGrid(4, 4, 4);
    // Fills the bottom layer, 4 × 4 × 1 cells at 8 per cell: 128 particles.
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(4, 4, 1), 8), 128);
    const auto before = sortedPositions(readPool().position);
    const auto mask = maskOf({make_int3(1, 1, 1)});
    // With failAllocation(1) in force, fillMask makes nothing. The 128 particles stay, compared as
    // sorted positions so that their order does not matter.
    kfxsim::failAllocation(1);
    EXPECT_EQ(fillMask(mask.data(), 8, 1u), 0);
    EXPECT_EQ(getParticleCount(), 128);
    EXPECT_EQ(sortedPositions(readPool().position), before);
    // A null mask also makes nothing and leaves the count alone.
    EXPECT_EQ(fillMask(nullptr, 8, 1u), 0);
    EXPECT_EQ(getParticleCount(), 128);
}

TEST(FillWithoutSolver, MakesNothing) {
    // Once the solver is released, the box, mask and sand fills all return 0.
    releaseSolver();
    const std::uint8_t mask[1] = {1};
    EXPECT_EQ(fillBox(0, 0, 0, 1, 1, 1, 1u, 8), 0);
    EXPECT_EQ(fillMask(mask, 8, 1u), 0);
    EXPECT_EQ(fillSand(0.2f, 1.0f, 2027u), 0);
}

} // namespace
