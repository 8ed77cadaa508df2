// The top-view foam cover read-back: live foam counted per cover cell over the square extent of the grid,
// other classes and free slots left out, and the coverage scaled by the columns a cover cell spans.
#include "pool_test_support.h"

#include "solver/solver.h"

#include <gtest/gtest.h>

namespace wwtest {
namespace {

class FoamCoverTest : public PoolFixture {};

// A 512 x 256 grid: a cover cell spans 2 x 2 columns (d = 2, k = 16) over the 512-cell square extent.
TEST_F(FoamCoverTest, CountsLiveFoamPerCellOverTheSquareExtent) {
    setUpPool(512, 256, 4, 1024, 0.5f);
    std::vector<float4> positions(1024, make_float4(0, 0, 0, -1.0f));
    std::vector<float4> velocities(1024, make_float4(0, 0, 0, 0.5f));
    // Eight foam particles in cover cell (3, 1): x in [3, 4) x 1, y in [1, 2) x 1 (a cell is 256 / 256 = 1).
    for (int i = 0; i < 8; ++i)
        positions[std::size_t(i)] = make_float4(3.2f + 0.05f * i, 1.5f, 0.5f, 0.25f);
    // Spray (class 1), a free slot and a point beyond the extent count for nothing.
    positions[8] = make_float4(3.5f, 1.5f, 0.5f, 0.1f);
    velocities[8] = make_float4(0, 0, 0, 1.5f);
    positions[9] = make_float4(3.5f, 1.5f, 0.5f, -1.0f);
    positions[10] = make_float4(300.0f, 1.5f, 0.5f, 0.1f);
    // Sixteen in cell (200, 100): fully covered, and more would not raise it above 1.
    for (int i = 0; i < 20; ++i)
        positions[std::size_t(20 + i)] = make_float4(200.5f, 100.5f, 0.5f, 0.5f);
    steptest::writeDevice(pool().position, positions);
    steptest::writeDevice(pool().velocity, velocities);
    pool().window = 1024;

    std::vector<float> cover(std::size_t(kFoamCoverSide) * kFoamCoverSide, -1.0f);
    std::vector<float> map(std::size_t(kFoamMapReadSide) * kFoamMapReadSide, -1.0f);
    ASSERT_TRUE(readFoamCover(cover.data(), map.data()));
    EXPECT_FLOAT_EQ(cover[1 * kFoamCoverSide + 3], 0.5f);
    EXPECT_FLOAT_EQ(cover[100 * kFoamCoverSide + 200], 1.0f);
    float total = 0.0f;
    for (float c : cover)
        total += c;
    EXPECT_FLOAT_EQ(total, 1.5f);
    for (float m : map)
        ASSERT_EQ(m, 0.0f) << "the fresh foam map is zero";

    pool().window = 0;
    EXPECT_FALSE(readFoamCover(cover.data(), map.data()));
    EXPECT_EQ(cover[100 * kFoamCoverSide + 200], 0.0f) << "zeroed even when refused";
}

} // namespace
} // namespace wwtest
