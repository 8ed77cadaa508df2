// The whitewater pool: window growth and shrink, a newborn particle high in the window, the staging
// read-back's decimation, the switch and the small read-backs.
#include "pool_test_support.h"

#include <numeric>
#include <set>

namespace wwtest {
namespace {

struct WindowCase {
    const char* name;
    int window;
    int liveFrom, liveTo; // live slots [liveFrom, liveTo]
    int expected;
};

class PoolWindowTest : public PoolFixture, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PoolWindowTest, GrowsWhenCrowdedAndShrinksTowardTheLiveExtent) {
    const WindowCase& c = GetParam();
    setUpPool(8, 8, 8, 400000);
    std::vector<int> live(static_cast<std::size_t>(c.liveTo - c.liveFrom + 1));
    std::iota(live.begin(), live.end(), c.liveFrom);
    setLiveSlots(live);
    pool().window = c.window;
    FluidCuda::whitewater::keepWindowAndScan(g_solver);
    EXPECT_EQ(pool().window, c.expected);
    // The scan the births claim from covers the new window.
    const WhitewaterScan scan = FluidCuda::whitewater::readScanRecord(pool());
    EXPECT_EQ(scan.freeCount, c.expected - static_cast<int>(live.size()));
    EXPECT_EQ(scan.highestLive, c.liveTo);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PoolWindowTest,
    ::testing::Values(WindowCase{"ShrinksToTheFloor", 200000, 39000, 40000, 65536},
                      WindowCase{"ShrinksToOneAndAHalfExtents", 400000, 0, 99999, 150000},
                      WindowCase{"KeepsAWideExtent", 200000, 119000, 120000, 200000},
                      WindowCase{"DoublesWhenMoreThanThreeQuartersLive", 65536, 0, 49999, 131072},
                      WindowCase{"StaysAtThreeQuarters", 65536, 0, 49151, 65536}),
    [](const auto& info) { return std::string(info.param.name); });

// A particle born high in the window after the scan (births take free slots in no particular order)
// is still covered after the next upkeep, though the last scan saw only a low live extent.
TEST_F(PoolWindowTest, ABirthAtTheTopOfTheWindowSurvivesTheNextShrink) {
    setUpPool(8, 8, 8, 200000);
    std::vector<int> low(100000);
    std::iota(low.begin(), low.end(), 0);
    setLiveSlots(low);
    pool().window = 200000;
    FluidCuda::whitewater::keepWindowAndScan(g_solver);
    ASSERT_EQ(pool().window, 200000);
    // The low particles die and a birth lands in the last free slot of the window.
    std::vector<int> after(1000);
    std::iota(after.begin(), after.end(), 0);
    after.push_back(199999);
    setLiveSlots(after);
    FluidCuda::whitewater::keepWindowAndScan(g_solver);
    EXPECT_GT(pool().window, 199999);
    EXPECT_EQ(FluidCuda::whitewater::readScanRecord(pool()).freeCount, pool().window - 1001);
}

TEST_F(PoolWindowTest, StagingKeepsAboutTheRequestedShareBySlot) {
    setUpPool(8, 8, 8, 131072);
    std::vector<int> live(100000);
    std::iota(live.begin(), live.end(), 0);
    setLiveSlots(live);
    pool().window = 131072;
    FluidCuda::whitewater::scanFreeSlots(pool());
    std::vector<float4> first(10000), second(10000);
    const int n1 = readWhitewaterSample(first.data(), 10000);
    const int n2 = readWhitewaterSample(second.data(), 10000);
    EXPECT_LE(n1, 10000);
    EXPECT_NEAR(n1, 9800, 300);
    EXPECT_EQ(n1, n2); // the same slots each time
    std::vector<float4> all(200000);
    EXPECT_EQ(readWhitewaterSample(all.data(), 200000), 100000);
}

// The class census counts on the device exactly the particles the staging would hand out, by the class in
// their velocity's w (the last class taking everything above), and claims no staging buffer for it.
TEST_F(PoolWindowTest, ClassCensusCountsTheStagedSampleWithoutStagingIt) {
    setUpPool(8, 8, 8, 131072);
    std::vector<int> live(100000);
    std::iota(live.begin(), live.end(), 0);
    setLiveSlots(live);
    // Slot i holds class i % 10 - 1 with a remaining-life fraction: -1 (not counted) up to 8.
    std::vector<float4> velocities(static_cast<std::size_t>(pool().capacity), make_float4(0, 0, 0, 0));
    for (int slot : live)
        velocities[static_cast<std::size_t>(slot)].w = static_cast<float>(slot % 10 - 1) + 0.75f;
    steptest::writeDevice(pool().velocity, velocities);
    pool().window = 131072;
    FluidCuda::whitewater::scanFreeSlots(pool());

    constexpr int kClasses = 8;
    for (const int n : {10000, 200000}) {
        SCOPED_TRACE("sample of " + std::to_string(n));
        ASSERT_EQ(pool().stagingSize, 0);
        int counts[kClasses];
        const int sampled = countWhitewaterSampleClasses(n, counts, kClasses);
        EXPECT_EQ(pool().stagingSize, 0) << "the census stages nothing";

        std::vector<float4> staged(static_cast<std::size_t>(n));
        const int stagedCount = readWhitewaterSample(staged.data(), n);
        int expected[kClasses] = {};
        for (int i = 0; i < stagedCount; ++i)
            if (staged[static_cast<std::size_t>(i)].w >= 0.0f)
                ++expected[std::min(static_cast<int>(staged[static_cast<std::size_t>(i)].w), kClasses - 1)];
        EXPECT_EQ(sampled, stagedCount);
        EXPECT_TRUE(std::equal(counts, counts + kClasses, expected));
        if (n > 100000) {
            EXPECT_EQ(sampled, 100000);
            EXPECT_EQ(expected[0], 10000);
            EXPECT_EQ(expected[kClasses - 1], 20000) << "classes 7 and 8";
        }
        FluidCuda::deviceFree(pool().staging);
        pool().stagingSize = 0;
    }
}

TEST_F(PoolWindowTest, SwitchingWhitewaterOnEmptiesThePoolAndResetsTheWindow) {
    setUpPool(8, 8, 8, 200000);
    setLiveSlots({5, 150000});
    pool().window = 200000;
    setWhitewaterEnabled(false);
    setWhitewaterEnabled(true);
    EXPECT_EQ(liveSlotCount(), 0);
    EXPECT_EQ(pool().window, 65536);
    setLiveSlots({5});
    setWhitewaterEnabled(true); // still on: nothing is cleared
    EXPECT_EQ(liveSlotCount(), 1);
    setWhitewaterEnabled(false);
}

TEST_F(PoolWindowTest, WithoutAPoolEveryReadBackIsZero) {
    setUpPool(8, 8, 8, 0);
    float4 out[4];
    EXPECT_EQ(readWhitewaterSample(out, 4), 0);
    resetWhitewater();
    setWhitewaterEnabled(true);
    int capacity = -1, alive = -1, second = -1;
    getWhitewaterCensus(capacity, alive, second);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(alive, 0);
    setWhitewaterEnabled(false);
}

TEST_F(PoolWindowTest, MeanFluidHeightOfABottomLayerIsOneCell) {
    setUpPool(8, 8, 8, 1000, 0.25f);
    placeParticles(steptest::latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 8, 1)));
    ASSERT_TRUE(refreshCellDensity());
    EXPECT_FLOAT_EQ(getMeanFluidHeight(), 0.25f);
}

} // namespace
} // namespace wwtest
