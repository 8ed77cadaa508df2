// Grid sizing from the settings: grid dimensions, cell size and capacities for the domain and resolution
// cases that matter, the caps, and the particle balancing against the free video memory.
#include "object/live/grid_sizing.h"

#include "event_capture.h"
#include "settings/settings_record.h"
#include "solver/solver.h"

#include "platform/cuda/kfx_sim_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

namespace {

// One gibibyte in bytes, used for the simulated device memory.
constexpr std::size_t kGiB = std::size_t(1) << 30;

// This builds the request from the current settings, which requestedGrid may write back into, then
// sizes the grid with the given caps (kGridCaps by default).
SolverConfig sizeFromSettings(GridCaps caps = kGridCaps) {
    SimSettings& s = simSettings();
    return sizeSolverGrid(s, requestedGrid(s), caps);
}

class GridSizingTest : public ::testing::Test {
protected:
    // Each test starts from default settings on a simulated card with 32 GiB. The second argument
    // is the free memory, as the card-full tests lower only that value.
    void SetUp() override {
        resetSettingsToDefaults();
        kfxsim::resetDevice();
        kfxsim::setDeviceMemory(32 * kGiB, 32 * kGiB);
    }
    void TearDown() override {
        resetSettingsToDefaults();
        kfxsim::resetDevice();
    }
};

// One table row. The change is applied to the default settings before sizing, and the remaining
// fields give the expected grid and capacities.
struct SizingCase {
    const char* name;
    std::function<void(SimSettings&)> change;
    int nx, ny, nz;
    float cellSize;
    int maxParticles;
    int whitewaterCapacity;
};

// GoogleTest prints a failing parameter by its case name instead of its raw bytes.
void PrintTo(const SizingCase& c, std::ostream* os) {
    *os << c.name;
}

class GridSizingTable : public GridSizingTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(GridSizingTable, GridAndCapacities) {
    const SizingCase& c = GetParam();
    c.change(simSettings());
    const SolverConfig config = sizeFromSettings();
    EXPECT_EQ(config.grid.nx, c.nx);
    EXPECT_EQ(config.grid.ny, c.ny);
    EXPECT_EQ(config.grid.nz, c.nz);
    // The default box is 200 units wide and 150 deep. At resolution 96 the cell is 200 / 96, so z
    // gets 150 / (200 / 96) = 72 cells.
    EXPECT_EQ(config.grid.h, c.cellSize); // exactly: the same float arithmetic
    EXPECT_EQ(config.maxParticles, c.maxParticles);
    EXPECT_EQ(config.whitewaterCapacity, c.whitewaterCapacity);
    const SimSettings& s = simSettings();
    // The origin must centre the domain in x and y and put its floor at z = 0.
    EXPECT_EQ(config.grid.ox, -s.domX / 2.0f);
    EXPECT_EQ(config.grid.oy, -s.domY / 2.0f);
    EXPECT_EQ(config.grid.oz, 0.0f);
}

// Worked rows follow. With domZ 5, the 2.4 cells are raised to 8. A cell of 5 gives 200 / 5 = 40
// and 150 / 5 = 30 cells. Resolution 8 is clamped to 16, so h = 12.5 and z gets 12 cells. A
// maxParticles of 10 is raised to 1000 and a wwMax of 400M is lowered to 300M. With whitewater
// off, maxParticles stops at 100M and the pool stays at 65,536 slots.
const SizingCase sizingCases[] = {
    {"DefaultBox", [](SimSettings&) {}, 96, 96, 72, 200.0f / 96.0f, 2'000'000, 800'000},
    {"ThinSideStillGetsEightCells", [](SimSettings& s) { s.domZ = 5.0f; }, 96, 96, 8, 200.0f / 96.0f,
     2'000'000, 800'000},
    {"TinyCellSizeLeavesResolutionInCharge",
     [](SimSettings& s) {
         s.gridByCell = 1;
         s.cellSize = 0.00005f;
     },
     96, 96, 72, 200.0f / 96.0f, 2'000'000, 800'000},
    {"CellSizeRulesWithGridByCell",
     [](SimSettings& s) {
         s.gridByCell = 1;
         s.cellSize = 5.0f;
     },
     40, 40, 30, 5.0f, 2'000'000, 800'000},
    {"ResolutionBelowSixteenIsSixteen", [](SimSettings& s) { s.resolution = 8; }, 16, 16, 12, 12.5f,
     2'000'000, 800'000},
    // A domain drawn in metres is gridded at its own size, not as if it were a unit long.
    {"SubUnitDomainAtItsOwnSize",
     [](SimSettings& s) {
         s.domX = s.domY = s.domZ = 0.5f;
         s.resolution = 16;
     },
     16, 16, 16, 0.5f / 16.0f, 2'000'000, 800'000},
    {"CapacitiesClamped",
     [](SimSettings& s) {
         s.maxParticles = 10;
         s.wwMax = 400'000'000;
         // Balancing is turned off here so that it does not raise maxParticles past the clamp
         // being tested.
         s.fillFollowRes = 0;
     },
     96, 96, 72, 200.0f / 96.0f, 1000, 300'000'000},
    {"WhitewaterOffKeepsTheSmallPool",
     [](SimSettings& s) {
         s.maxParticles = 2'000'000'000;
         s.wwEnable = 0;
     },
     96, 96, 72, 200.0f / 96.0f, 100'000'000, 65'536},
};

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Settings, GridSizingTable, ::testing::ValuesIn(sizingCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(GridSizingTest, RequestWritesTheEffectiveResolution) {
    SimSettings& s = simSettings();
    s.gridByCell = 1;
    // The 2000 cells asked for are capped at 1024. The capped count is written back into
    // cellSizeCells, and the cell becomes 200 / 1024.
    s.cellSize = 0.1f; // 2,000 cells asked along 200 units
    const GridRequest request = requestedGrid(s);
    EXPECT_EQ(request.resolution, 1024);
    EXPECT_EQ(s.cellSizeCells, 1024);
    EXPECT_EQ(request.cellSize, 200.0f / 1024.0f);
}

// 1024^3 cells: beyond the normal caps, and beyond the heavy ones as well.
TEST_F(GridSizingTest, CapsCoarsenTheCell) {
    SimSettings& s = simSettings();
    s.domX = s.domY = s.domZ = 100.0f;
    s.resolution = 1024;
    s.fillFollowRes = 0;
    EXPECT_TRUE(exceedsCaps(s, requestedGrid(s).cellSize, kGridCaps));
    for (const GridCaps caps : {kGridCaps, kHeavyGridCaps}) {
        const SolverConfig config = sizeFromSettings(caps);
        const GridP& g = config.grid;
        EXPECT_LE(std::max({g.nx, g.ny, g.nz}), caps.cellsPerAxis);
        EXPECT_LE(static_cast<long long>(g.nx) * g.ny * g.nz, caps.cells);
        // Coarsened no further than one 6 % step past the caps.
        EXPECT_TRUE(exceedsCaps(s, g.h / 1.06f, caps));
        EXPECT_EQ(g.nx, g.ny);
        EXPECT_EQ(g.ny, g.nz);
    }
    // The heavy caps allow a finer grid than the normal ones.
    EXPECT_GT(sizeFromSettings(kHeavyGridCaps).grid.nx, sizeFromSettings(kGridCaps).grid.nx);
}

TEST_F(GridSizingTest, ExpectedFillCountsTheFilledLayers) {
    // Sizing is run only for the state it leaves behind, which expectedFillParticles then reads.
    // The product here is 1,843,200 particles.
    sizeFromSettings();
    // 96 x 96 columns, the 25 layers whose centres lie below 0.35 x 150 units (as the reset fills them), 8
    // per cell.
    EXPECT_EQ(expectedFillParticles(), 96.0 * 96.0 * 25.0 * 8.0);
}

// --- PARTICLES FOLLOW RESOLUTION ----------------------------------------------------------------------

// Resolution 128 on the default box: the fill needs 4,456,448 particles against a budget of 2,000,000.
class ParticleBalancing : public GridSizingTest {
protected:
    void SetUp() override {
        GridSizingTest::SetUp();
        simSettings().resolution = 128;
    }
    // This returns true if any captured event has the given level, the tag "fill" and a message
    // starting with the given text (rfind at position 0 tests for a prefix).
    bool logged(int level, const std::string& start) const {
        for (const EventEntry& entry : events_.logged())
            if (entry.level == level && std::string(entry.tag) == "fill" &&
                std::string(entry.message).rfind(start, 0) == 0)
                return true;
        return false;
    }
    EventCapture events_;
};

// The box needs 128 × 128 columns × 34 layers × 8 = 4,456,448 particles. Rounded up to a thousand,
// that is 4,457,000, written into both the settings and the config. The grid itself keeps 128
// cells.
TEST_F(ParticleBalancing, RaisesMaxParticlesToWhatTheBoxNeeds) {
    const SolverConfig config = sizeFromSettings();
    EXPECT_EQ(simSettings().maxParticles, 4'457'000);
    EXPECT_EQ(config.maxParticles, 4'457'000);
    EXPECT_EQ(config.grid.nx, 128);
    EXPECT_EQ(expectedFillParticles(), 4'456'448.0);
    EXPECT_TRUE(logged(kEventInfo,
                       "PARTICLES FOLLOW RESOLUTION: the box needs 4.5M; the card holds 4.5M - Max "
                       "particles 2.0M -> 4.5M (the grid is only coarsened"));
}

TEST_F(ParticleBalancing, LowersAWhitewaterPoolTheWaterCannotFeed) {
    simSettings().wwMax = 50'000'000;
    // The lowered pool is written back into wwMax as well as returned in the config.
    const SolverConfig config = sizeFromSettings();
    // Four slots per water particle: 17,825,792, rounded up to a thousand.
    EXPECT_EQ(simSettings().wwMax, 17'826'000);
    EXPECT_EQ(config.whitewaterCapacity, 17'826'000);
    EXPECT_TRUE(logged(kEventWarn,
                       "PARTICLES FOLLOW RESOLUTION: the whitewater pool was 50.0M slots (2.42 GB "
                       "reserved) against a water budget of 4.5M - lowered to 17.8M"));
}

TEST_F(ParticleBalancing, LowersTheResolutionWhenTheCardIsFull) {
    // With only 600 MiB free, maxParticles cannot grow. The resolution is lowered to 97 instead,
    // so h becomes 200 / 97 and cellSizeCells follows it.
    kfxsim::setDeviceMemory(32 * kGiB, 600u << 20);
    const SolverConfig config = sizeFromSettings();
    EXPECT_EQ(simSettings().resolution, 97);
    EXPECT_EQ(simSettings().cellSizeCells, 97);
    EXPECT_EQ(simSettings().maxParticles, 2'000'000);
    EXPECT_EQ(config.grid.h, 200.0f / 97.0f);
    EXPECT_TRUE(logged(kEventInfo,
                       "PARTICLES FOLLOW RESOLUTION: the box needs 4.5M, Max particles is 2.0M and "
                       "the card cannot hold more"));
}

TEST_F(ParticleBalancing, CoarsensTheCellWithGridByCell) {
    kfxsim::setDeviceMemory(32 * kGiB, 600u << 20);
    SimSettings& s = simSettings();
    s.gridByCell = 1;
    // With gridByCell on, balancing must grow the cell size rather than lower the resolution.
    // cellSizeCells then becomes the truncated 200 / cellSize.
    s.cellSize = 1.5625f; // 128 cells along 200 units
    const SolverConfig config = sizeFromSettings();
    EXPECT_EQ(s.resolution, 128) << "the cell is the lever, not the resolution";
    EXPECT_GT(s.cellSize, 1.5625f * 1.001f);
    EXPECT_EQ(config.grid.h, s.cellSize);
    EXPECT_EQ(s.cellSizeCells, static_cast<int>(200.0f / s.cellSize));
}

// A cell size far below what 1,024 cells allow: the resolution range and the caps override it, and the
// lever grows from that small cell over the passes until the box fits the budget, within the caps.
TEST_F(ParticleBalancing, TinyCellLeverEndsWithinTheCaps) {
    // With 4 GiB free, the 0.01 cell is replaced, maxParticles stays unchanged, and the final grid
    // keeps within both normal caps.
    kfxsim::setDeviceMemory(32 * kGiB, 4 * kGiB);
    SimSettings& s = simSettings();
    s.gridByCell = 1;
    s.cellSize = 0.01f;
    const SolverConfig config = sizeFromSettings();
    const GridP& g = config.grid;
    EXPECT_EQ(config.grid.h, s.cellSize);
    EXPECT_EQ(s.maxParticles, 2'000'000);
    EXPECT_LE(std::max({g.nx, g.ny, g.nz}), kGridCaps.cellsPerAxis);
    EXPECT_LE(static_cast<long long>(g.nx) * g.ny * g.nz, kGridCaps.cells);
}

TEST_F(ParticleBalancing, StaysOutOfTheWayWhenOff) {
    // Any one of these three switches must keep balancing from acting.
    const std::function<void(SimSettings&)> switches[] = {
        [](SimSettings& s) { s.fillFollowRes = 0; },
        [](SimSettings& s) { s.emitterOnly = 1; },
        [](SimSettings& s) { s.narrowBand = 1; },
    };
    for (const auto& turnOff : switches) {
        // Settings are reset for each switch so that an earlier one does not carry over into the
        // next.
        resetSettingsToDefaults();
        simSettings().resolution = 128;
        turnOff(simSettings());
        const SolverConfig config = sizeFromSettings();
        EXPECT_EQ(simSettings().maxParticles, 2'000'000);
        EXPECT_EQ(config.grid.nx, 128);
    }
    // Across all three runs, no event may have been logged.
    EXPECT_TRUE(events_.logged().empty());
}

} // namespace
