// The offline simulation: the plan for a particle target (resolution, pool, the memory check and its
// refusal), and the run over the live domain - files per write mode, progress, Esc, and the tuned settings
// back afterwards however the run ends.
#include "io/offline_sim.h"

#include "editor/panel_commands.h"
#include "io/bake_loops.h"
#include "io/cache_file.h"
#include "tests/io/bake_folder_test.h"

#include "object/settings/settings_record.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// One plan case: the tuned settings going in, the resolution and foam pool expected out, and
// whether the plan changed anything.
struct PlanCase {
    const char* name;
    int offlineParticles, maxParticles, resolution, wwMax;
    int expectResolution, expectPool;
    bool expectChanged;
};

class OfflinePlanTest : public ::testing::TestWithParam<PlanCase> {
protected:
    void SetUp() override { resetSettingsToDefaults(); }
};

// Resolution is scaled by the cube root of offline over tuned particles and the pool by the ratio
// itself; for example 16M / 2M = 8, whose cube root 2 takes 96 to 192 and the pool from 1M to 8M.
TEST_P(OfflinePlanTest, ScalesResolutionByTheCubeRootAndThePoolByTheRatio) {
    const PlanCase& c = GetParam();
    SimSettings& s = simSettings();
    s.offlineParticles = c.offlineParticles;
    s.maxParticles = c.maxParticles;
    s.resolution = c.resolution;
    s.wwMax = c.wwMax;
    s.vramFreeMB = -1; // unreadable: no memory check
    OfflineSavedSettings saved;
    std::string message;
    ASSERT_TRUE(planOfflineResolution(saved, message));
    EXPECT_TRUE(message.empty());
    // With a zero offline count or one equal to the tuned count the plan reports no change and
    // leaves the settings alone.
    EXPECT_EQ(saved.changed, c.expectChanged);
    EXPECT_EQ(s.resolution, c.expectResolution);
    EXPECT_EQ(s.wwMax, c.expectPool);
    // On a change, the tuned maxParticles, resolution and pool are kept in `saved` so that the run
    // can restore them afterwards.
    if (c.expectChanged) {
        EXPECT_EQ(s.maxParticles, c.offlineParticles);
        EXPECT_EQ(saved.maxParticles, c.maxParticles);
        EXPECT_EQ(saved.resolution, c.resolution);
        EXPECT_EQ(saved.wwMax, c.wwMax);
    } else {
        EXPECT_EQ(s.maxParticles, c.maxParticles);
    }
}

// The ceiling case needs 96 x 150000^(1/3), about 5100, and clamps it to 4096; the floor case
// gives 20 x 0.125^(1/3) = 10, raised to 16, with the pool at 800000 x 0.125 = 100000; the pool
// ceiling clamps 100M x 8 to 300M.
INSTANTIATE_TEST_SUITE_P(
    Targets, OfflinePlanTest,
    ::testing::Values(
        PlanCase{"ZeroBakesAsTuned", 0, 2000000, 96, 1000000, 96, 1000000, false},
        PlanCase{"TheTunedCountChangesNothing", 2000000, 2000000, 96, 1000000, 96, 1000000, false},
        PlanCase{"EightTimesDoublesTheResolution", 16000000, 2000000, 96, 1000000, 192, 8000000, true},
        // 3M / 2M is 1.5, not 1: 96 x 1.5^(1/3) = 109.9.
        PlanCase{"TheRatioIsARealDivision", 3000000, 2000000, 96, 1000000, 110, 1500000, true},
        PlanCase{"ResolutionHasACeiling", 150000000, 1000, 96, 0, 4096, 0, true},
        PlanCase{"ResolutionHasAFloor", 1000000, 8000000, 20, 800000, 16, 100000, true},
        PlanCase{"PoolHasACeiling", 16000000, 2000000, 96, 100000000, 192, 300000000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// 60M over 2M is a ratio of 30, and an estimate of 14.8 GB against 8 GB free makes the plan fail
// with a message naming the four memory parts.
TEST(OfflinePlanMemory, RefusesWhatTheCardCannotHoldWithTheFourParts) {
    resetSettingsToDefaults();
    SimSettings& s = simSettings();
    s.offlineParticles = 60000000;
    s.maxParticles = 2000000;
    s.resolution = 96;
    s.wwMax = 1000000;
    s.wwEnable = 1;
    s.carryDeformation = 1;
    s.apic = 1;
    s.vramFreeMB = 8 * 1024;
    OfflineSavedSettings saved;
    std::string message;
    EXPECT_FALSE(planOfflineResolution(saved, message));
    EXPECT_EQ(message,
              "Offline at 60.0 M particles needs about 14.8 GB and the card has 8.0 GB free.\n\n"
              "grid 1.4 + particles 4.4 + F/APIC 7.6 + foam 1.5\n\n"
              "Lower the offline count, or turn off CARRY DEFORMATION GRADIENT F / APIC for the bake.");
    // A refusal leaves the tuned settings in place and marks nothing to restore.
    EXPECT_FALSE(saved.changed);
    EXPECT_EQ(s.maxParticles, 2000000);
    EXPECT_EQ(s.resolution, 96);
    EXPECT_EQ(s.wwMax, 1000000);

    // Enough free memory, or a reading of 0.5 GB or less (none), lets the same plan go on.
    for (const int freeMB : {16 * 1024, 512, -1}) {
        resetSettingsToDefaults();
        s.offlineParticles = 60000000;
        s.maxParticles = 2000000;
        s.resolution = 96;
        s.carryDeformation = 1;
        s.apic = 1;
        s.vramFreeMB = freeMB;
        EXPECT_TRUE(planOfflineResolution(saved, message)) << freeMB;
        EXPECT_EQ(s.resolution, 298) << freeMB;
    }
}

using OfflineRunTest = BakeFolderTest;

// The run returns the number of frames written, two for frames 0 and 1, and restores the tuned
// count, resolution, live and timeline flags on return.
TEST_F(OfflineRunTest, BakesAtThePlannedCountAndRestoresTheTunedSettings) {
    SimSettings& s = simSettings();
    s.offlineParticles = 40000; // twice the tuned 20,000
    s.liveRun = 1;
    s.simWithTimeline = 0;
    int resolutionDuringRun = 0;
    {
        const QuietModeScope quiet;
        EXPECT_EQ(runOfflineSim(stem("shot") + ".kes", 0, 1, kBakeBothFiles), 2);
        // Read right after the run: the solver still holds the grid of the last offline frame
        // until the next evaluation rebuilds it.
        resolutionDuringRun = FluidCuda::g_solver.config.grid.nx;
    }
    // Each progress line that closes a frame shows the particle count simulated on the planned
    // grid.
    const std::string offlineCount = std::to_string(s.simulatedParticles);
    EXPECT_GT(s.simulatedParticles, kLayerParticles) << "the finer grid's fill holds more particles";
    for (int frame = 0; frame <= 1; ++frame) {
        EXPECT_TRUE(fs::exists(frameFile("shot", frame, "kes"))) << frame;
        EXPECT_TRUE(fs::exists(frameFile("shot", frame, "prt"))) << frame;
    }
    // 16 x 2^(1/3) = 20.2: the last offline frame was simulated on the larger grid.
    EXPECT_EQ(resolutionDuringRun, 20);
    EXPECT_EQ(s.maxParticles, 20000);
    EXPECT_EQ(s.resolution, 16);
    EXPECT_EQ(s.liveRun, 1);
    EXPECT_EQ(s.simWithTimeline, 0);
    EXPECT_EQ(s.offlineRunning, 0);
    // The bar shows in quiet mode too.
    EXPECT_EQ(progressTexts(),
              (std::vector<std::string>{
                  "start KestrineFluid: OFFLINE SIM",
                  "0 OFFLINE SIM: frame 1 / 2  (0%)   Esc = stop",
                  "50 OFFLINE SIM: frame 1 / 2  (50%)   " + offlineCount + " particles   Esc = stop",
                  "50 OFFLINE SIM: frame 2 / 2  (50%)   Esc = stop",
                  "100 OFFLINE SIM: frame 2 / 2  (100%)   " + offlineCount + " particles   Esc = stop",
                  "end",
              }));
}

// The timeline already shows the first frame of the range, simulated on the tuned grid: the run still
// simulates every frame of the range on the planned grid, and the next evaluation after it is back on the
// tuned one.
TEST_F(OfflineRunTest, EveryFrameComesFromOneSimulationOnThePlannedGrid) {
    SimSettings& s = simSettings();
    s.offlineParticles = 40000; // 16 x 2^(1/3) = 20.2 cells along x
    // Frames 0 to 2 are first shown on the tuned grid, so frame 2 already exists before the run
    // starts.
    for (int frame = 0; frame <= 2; ++frame)
        evaluate(frame);
    {
        const QuietModeScope quiet;
        ASSERT_EQ(runOfflineSim(stem("planned") + ".kes", 2, 4, kBakeCacheFiles), 3);
    }
    for (int frame = 2; frame <= 4; ++frame) {
        std::vector<float4> p, v, wp, wv;
        int slots = 0;
        CacheGridRecord grid{};
        // The cache grid record shows nx 20 for every frame, frame 2 included, so none of them is
        // taken from the earlier evaluation.
        EXPECT_GT(readCacheFrame(frameFile("planned", frame).string(), p, v, wp, wv, slots, &grid, nullptr),
                  kLayerParticles)
            << frame;
        EXPECT_EQ(grid.nx, 20.0f) << frame;
    }
    // Redrawing evaluates the scene again, which rebuilds the solver for the tuned grid of 16.
    GetCOREInterface()->RedrawViews(frameTime(4));
    EXPECT_EQ(FluidCuda::g_solver.config.grid.nx, 16) << "rebuilt for the tuned settings";
}

TEST_F(OfflineRunTest, BothModeCountsAFrameOnlyWhenBothFilesWereWritten) {
    // A folder where frame 1's particle file would go: that file cannot be written.
    fs::create_directories(frameFile("both", 1, "prt"));
    const QuietModeScope quiet;
    // Frames 0 and 2 write both files, and frame 1 loses its particle file, so 2 of 3 frames
    // count.
    EXPECT_EQ(runOfflineSim(stem("both"), 0, 2, kBakeBothFiles), 2);
    EXPECT_TRUE(fs::exists(frameFile("both", 1, "kes"))) << "the cache file of that frame is still written";
    EXPECT_TRUE(fs::exists(frameFile("both", 2, "prt"))) << "the run goes on";
    EXPECT_EQ(runOfflineSim(stem("cacheonly"), 0, 0, kBakeCacheFiles), 1);
    EXPECT_FALSE(fs::exists(frameFile("cacheonly", 0, "prt")));
    // Write mode 3 is none of the known modes, so nothing is baked and 0 is returned.
    EXPECT_EQ(runOfflineSim(stem("bad"), 0, 0, 3), 0) << "no such write mode";
}

TEST_F(OfflineRunTest, EscStopsTheRunAndTheTunedSettingsComeBack) {
    SimSettings& s = simSettings();
    s.offlineParticles = 40000;
    // Esc at the third update: the one that opens frame 2, before its time is set.
    kfx::max::pressEscAtProgressUpdate(3);
    // Updates 1 and 2 open and close frame 0, and update 3 opens the next one, so only frame 0 is
    // written and the cancel flag is cleared afterwards.
    EXPECT_EQ(runOfflineSim(stem("esc"), 0, 3, kBakeCacheFiles), 1);
    EXPECT_TRUE(fs::exists(frameFile("esc", 0, "kes")));
    EXPECT_FALSE(fs::exists(frameFile("esc", 1, "kes")));
    EXPECT_FALSE(GetCOREInterface()->GetCancel());
    EXPECT_EQ(s.maxParticles, 20000);
    EXPECT_EQ(s.resolution, 16);
    EXPECT_EQ(s.offlineRunning, 0);
}

// 200M particles against 1 GB free is refused: one warning box, no files, no progress bar, and the
// tuned count unchanged.
TEST_F(OfflineRunTest, ARefusedPlanShowsItsMessageAndWritesNothing) {
    SimSettings& s = simSettings();
    s.offlineParticles = 200000000;
    s.vramFreeMB = 1024;
    EXPECT_EQ(runOfflineSim(stem("huge"), 0, 1, kBakeCacheFiles), 0);
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    const kfx::win32::MessageBoxCall& box = kfx::win32::messageBoxCalls()[0];
    EXPECT_EQ(box.caption, "KestrineFluid - offline sim");
    EXPECT_NE(box.type & MB_ICONWARNING, 0u);
    EXPECT_EQ(box.text.rfind("Offline at 200.0 M particles needs about ", 0), 0u) << box.text;
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(s.maxParticles, 20000);
    EXPECT_TRUE(kfx::max::progressRecord().empty());
}

TEST_F(OfflineRunTest, TheButtonBakesTheSequenceRangeInTheSlidersMode) {
    SimSettings& s = simSettings();
    s.sequenceFrom = 0;
    s.sequenceTo = 1;
    s.offlineWriteFormat = kBakeParticleFiles;
    kfx::win32::queueFileDialogPath(stem("button") + ".kes");
    // The panel command asks for a stem in a save dialog and bakes the sequence range in the
    // chosen write format, here particle files only.
    EXPECT_TRUE(runPanelButton(nullptr, 2332));
    ASSERT_EQ(kfx::win32::fileDialogCalls().size(), 1u);
    const kfx::win32::FileDialogCall& dialog = kfx::win32::fileDialogCalls()[0];
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.initialFile, "KF_Offline.kes");
    EXPECT_EQ(dialog.filter,
              (std::vector<std::string>{"Offline sequence stem (*.kes;*.prt)", "*.kes;*.prt"}));
    EXPECT_TRUE(fs::exists(frameFile("button", 1, "prt")));
    EXPECT_FALSE(fs::exists(frameFile("button", 1, "kes")));

    // Cancelled: nothing baked.
    kfx::win32::queueFileDialogCancel();
    EXPECT_TRUE(runPanelButton(nullptr, 2332));
    // Only the two particle files from the first press remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

} // namespace
