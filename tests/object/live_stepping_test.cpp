// Live and timeline stepping through the fluid object's mesh request: one step per new frame, the catch-up
// limits, the restart on going back, LIVE RUN on the manual clock, the video-memory and thermal holds read
// from the device, one shared solver for several fluid objects, and the step record of an evaluation.
#include "live_test_support.h"

#include "editor/controls/panel_view.h"
#include "settings/control_bindings.h"
#include "editor/readouts/status_readouts.h"
#include "io/audio_envelope.h"
#include "object/output/ram_frame_cache.h"
#include "solver/core/liquid_scales.h"
#include "solver/core/step_params.h"
#include "platform/os/text.h"
#include "tests/management_library.h"

#include <string>

namespace {

// Installed before any case runs: the library is looked for once per process.
const bool managementLibraryInstalled = (installManagementLibrary(), true);

// Sensors that do not answer unless a case sets a reading.
void readTemperature(int celsius) {
    kfxsim::setManagementFigures({true, celsius, -1});
}

class LiveSteppingTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        readTemperature(-1);
    }
    void TearDown() override { LiveFrameTest::TearDown(); }
    // Steps the solver took for one evaluation at frame.
    unsigned stepsAt(int frame) {
        const unsigned before = steps();
        evaluate(frame);
        return steps() - before;
    }
    std::string status() { return kfx::os::fieldToUtf8(simSettings().statusText); }
};

TEST_F(LiveSteppingTest, EachNewFrameStepsOnceAndRedrawsDoNot) {
    EXPECT_EQ(stepsAt(0), 1u) << "the first evaluation builds, fills and simulates frame 0";
    EXPECT_EQ(getParticleCount(), kLayerParticles);
    for (int frame = 1; frame <= 4; ++frame) {
        EXPECT_EQ(stepsAt(frame), 1u) << frame;
        EXPECT_EQ(stepsAt(frame), 0u) << "the same frame again";
        EXPECT_EQ(fluid().lastFrame, frame);
        EXPECT_FLOAT_EQ(fluid().simTime, (frame + 1) / 30.0f);
    }
    EXPECT_TRUE(fluid().ivalid.InInterval(frameTime(4)));
    EXPECT_EQ(simSettings().simulatedParticles, kLayerParticles);
}

TEST_F(LiveSteppingTest, JumpsCatchUpAtMostFourFramesAndGoingBackRestarts) {
    struct Row {
        const char* name;
        bool strict;
        int to;
        unsigned steps;
        int lastFrame;
    };
    const Row rows[] = {
        {"3 to 10: frames 4 to 7 simulated, 8 to 10 skipped", false, 10, 4, 10},
        {"3 to 5 with strict +1 steps: nothing", true, 5, 0, 3},
        {"3 to 4 with strict +1 steps: one", true, 4, 1, 4},
        {"3 to 3: nothing", false, 3, 0, 3},
    };
    for (const Row& r : rows) {
        liveTimeline() = LiveTimeline{};
        simSettings().resetRequest = 1;
        simSettings().strictPlusOneStep = 0;
        for (int frame = 0; frame <= 3; ++frame)
            evaluate(frame);
        simSettings().strictPlusOneStep = r.strict ? 1 : 0;
        EXPECT_EQ(stepsAt(r.to), r.steps) << r.name;
        EXPECT_EQ(fluid().lastFrame, r.lastFrame) << r.name;
    }
}

TEST_F(LiveSteppingTest, GoingBackResetsAndSimulatesOnlyTheCurrentFrameAtOnce) {
    for (int frame = 0; frame <= 6; ++frame)
        evaluate(frame);
    const int resets = simSettings().flickerResets;
    EXPECT_EQ(stepsAt(2), 1u) << "refilled, then only the current frame";
    EXPECT_EQ(simSettings().resetRequest, 0);
    EXPECT_EQ(simSettings().flickerResets, resets + 1);
    EXPECT_EQ(fluid().lastFrame, 2);
    EXPECT_FLOAT_EQ(fluid().simTime, 1.0f / 30.0f);

    simSettings().autoResetOnRewind = 0;
    EXPECT_EQ(stepsAt(1), 0u);
    EXPECT_EQ(simSettings().resetRequest, 0);
    EXPECT_EQ(fluid().lastFrame, 2);
}

TEST_F(LiveSteppingTest, RamCacheCatchesUpSixtyFourFramesAtATime) {
    simSettings().ramCache = 1;
    simSettings().fillHeight = 0.1f; // one layer: 200 cheap steps
    evaluate(0);
    EXPECT_EQ(stepsAt(7), 7u);
    EXPECT_EQ(fluid().lastFrame, 7);
    EXPECT_EQ(stepsAt(200), 64u);
    EXPECT_EQ(fluid().lastFrame, 71);
    EXPECT_EQ(stepsAt(200), 64u);
    EXPECT_EQ(fluid().lastFrame, 135);
    EXPECT_EQ(stepsAt(200), 64u);
    EXPECT_EQ(stepsAt(200), 1u);
    EXPECT_EQ(fluid().lastFrame, 200);
    EXPECT_EQ(stepsAt(100), 0u) << "a cached frame is served";
    EXPECT_EQ(simSettings().noticeText[0], u'\0');
    clearFrameCache(); // as if no frame had fitted the budget
    EXPECT_EQ(stepsAt(100), 0u) << "with the cache on, going back does not restart";
    EXPECT_EQ(simSettings().resetRequest, 0);
    EXPECT_NE(kfx::os::fieldToUtf8(simSettings().noticeText).find("RAM CACHE: frame 100 was never cached"),
              std::string::npos);
}

TEST_F(LiveSteppingTest, LiveRunStepsAtMostOncePerFifteenMilliseconds) {
    evaluate(0);
    simSettings().liveRun = 1;
    kfx::win32::advanceClock(1000);
    EXPECT_EQ(stepsAt(0), 1u) << "LIVE RUN ignores the timeline";
    kfx::win32::advanceClock(10);
    EXPECT_EQ(stepsAt(0), 0u) << "10 ms later";
    kfx::win32::advanceClock(4);
    EXPECT_EQ(stepsAt(0), 0u) << "14 ms later";
    kfx::win32::advanceClock(1);
    EXPECT_EQ(stepsAt(0), 1u) << "15 ms later";
    EXPECT_EQ(fluid().lastFrame, 0) << "LIVE RUN leaves the timeline's frame alone";
    simSettings().liveRun = 0;
    EXPECT_EQ(stepsAt(1), 1u) << "back on the timeline, from its last frame";
}

TEST_F(LiveSteppingTest, VideoMemoryGuardHoldsOnlyWhileFreeMemoryIsBelowTheReserve) {
    evaluate(0);
    SimSettings& s = simSettings();
    s.vramGuard = 1;
    s.vramReserveMB = 20; // counts as 64
    const std::size_t MiB = 1 << 20;
    kfxsim::setDeviceMemory(8 * kGiB, 63 * MiB);
    EXPECT_EQ(stepsAt(1), 0u);
    EXPECT_EQ(s.vramHold, 1);
    EXPECT_EQ(s.vramFreeMB, 63);
    EXPECT_EQ(status(), "VRAM HOLD: 63 MB free, reserve 64 - lower Resolution or Max particles");
    kfxsim::setDeviceMemory(8 * kGiB, 90 * MiB);
    EXPECT_EQ(stepsAt(2), 2u) << "not below the reserve in this frame: the held frame is caught up";
    EXPECT_EQ(s.vramHold, 1) << "still within half a reserve of it";
    EXPECT_EQ(status(), "");
    kfxsim::setDeviceMemory(8 * kGiB, 97 * MiB);
    EXPECT_EQ(stepsAt(3), 1u);
    EXPECT_EQ(s.vramHold, 0);

    s.vramReserveMB = 20000; // counts as 8,192
    kfxsim::setDeviceMemory(16 * kGiB, 8000 * MiB);
    EXPECT_EQ(stepsAt(4), 0u);
    EXPECT_EQ(status(), "VRAM HOLD: 8000 MB free, reserve 8192 - lower Resolution or Max particles");
    s.vramGuard = 0;
    EXPECT_EQ(stepsAt(5), 2u);
}

TEST_F(LiveSteppingTest, ThermalHoldFollowsTheDeviceNotTheSettings) {
    evaluate(0);
    SimSettings& s = simSettings();
    s.gpuTemperature = 97; // a figure loaded with a scene or left by a closed panel
    EXPECT_EQ(stepsAt(1), 1u) << "no telemetry: no hold";
    struct Row {
        int celsius;
        bool held;
    };
    int frame = 2;
    for (const Row r : {Row{92, true}, Row{88, true}, Row{-1, true}, Row{0, true}, Row{84, false},
                        Row{90, false}, Row{91, true}, Row{1, false}}) {
        readTemperature(r.celsius);
        const int last = fluid().lastFrame;
        EXPECT_EQ(stepsAt(frame), r.held ? 0u : static_cast<unsigned>(std::min(frame - last, 4)))
            << r.celsius;
        EXPECT_EQ(fluid().lastFrame, r.held ? last : frame) << r.celsius;
        EXPECT_EQ(thermalHoldOn(), r.held) << r.celsius;
        const std::string expected =
            r.held ? "THERMAL HOLD: gpu " + std::to_string(std::max(r.celsius, 0)) + "C - resumes below 85C"
                   : "";
        EXPECT_EQ(status(), expected) << r.celsius;
        ++frame;
    }
}

// Two domains share the one solver: evaluating both at every frame advances it exactly as one would.
TEST_F(LiveSteppingTest, TwoFluidObjectsAdvanceTheSolverAsOne) {
    // The runs compare exactly, but the second domain's meshing adds launches between the steps: under the
    // GPU-fault mode the blocks keep their fixed order, or the fill's slots and the float sums would follow
    // a different shuffle in each run.
    kfxsim::GpuFaults fixedOrder = kfxsim::gpuFaults();
    fixedOrder.shuffleOrder = false;
    kfxsim::setGpuFaults(fixedOrder);
    const unsigned start = steps();
    for (int frame = 0; frame <= 5; ++frame)
        evaluate(frame);
    const std::vector<float4> single = positions();
    const unsigned singleSteps = steps() - start;

    releaseSolver();
    liveTimeline() = LiveTimeline{};
    simSettings().resetRequest = 1;
    fluid().builtFrom = BuiltFrom{};
    const int resets = simSettings().flickerResets;
    // Made as Clone makes one: the settings stay as they are.
    INode* second = addFluidNode(new KestrineFluidObject());
    const unsigned restart = steps();
    for (int frame = 0; frame <= 5; ++frame) {
        evaluate(frame);
        fluidOf(second)->BuildMesh(frameTime(frame));
        EXPECT_EQ(fluidOf(second)->lastFrame, frame);
    }
    EXPECT_EQ(steps() - restart, singleSteps);
    EXPECT_EQ(simSettings().flickerResets, resets + 1) << "one fill, no rebuild for the second domain";
    const std::vector<float4> both = positions();
    ASSERT_EQ(both.size(), single.size());
    for (std::size_t i = 0; i < both.size(); ++i) {
        EXPECT_EQ(both[i].x, single[i].x);
        EXPECT_EQ(both[i].z, single[i].z);
    }

    // A domain added late (a clone) starts with no frame of its own: it neither steps nor rewinds.
    INode* late = addFluidNode(new KestrineFluidObject());
    const unsigned before = steps();
    fluidOf(late)->BuildMesh(frameTime(5));
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(simSettings().resetRequest, 0);
    EXPECT_EQ(fluidOf(late)->lastFrame, 5);
    fluidOf(late)->BuildMesh(frameTime(6));
    evaluate(6);
    fluidOf(second)->BuildMesh(frameTime(6));
    EXPECT_EQ(steps(), before + 1);

    // A clone left alone after its original was deleted goes on with the same simulation.
    GetCOREInterface()->DeleteNode(node_, FALSE);
    GetCOREInterface()->DeleteNode(second, FALSE);
    INode* alone = addFluidNode(new KestrineFluidObject());
    GetCOREInterface()->DeleteNode(late, FALSE);
    fluidOf(alone)->BuildMesh(frameTime(7));
    EXPECT_EQ(steps(), before + 2);
    EXPECT_EQ(simSettings().flickerResets, resets + 1);
    EXPECT_EQ(fluidOf(alone)->lastFrame, 7);
}

TEST_F(LiveSteppingTest, ExplosionRequestPushesTheLiquidAndItKeepsMoving) {
    evaluate(0);
    SimSettings& s = simSettings();
    s.explodeRequest = 1;
    s.expRadius = 8.0f;
    s.expPower = 300.0f;
    evaluate(1);
    EXPECT_EQ(s.explodeRequest, 0);
    // The highest particle may rest against the ceiling for a frame or two, so the motion is the mean's.
    double previousMean = 0.0;
    for (int frame = 2; frame <= 4; ++frame) {
        evaluate(frame);
        float top = 0.0f;
        double mean = 0.0;
        for (const float4& p : positions()) {
            top = std::max(top, p.z);
            mean += p.z;
        }
        mean /= double(positions().size());
        EXPECT_GT(top, 5.5f) << "thrown above the layer's top of 5";
        EXPECT_NE(mean, previousMean) << "the liquid moves every frame";
        previousMean = mean;
    }
}

TEST_F(LiveSteppingTest, StepRecordOfAnEvaluation) {
    SimSettings& s = simSettings();
    s.sleepThreshold = 0.2f;
    s.wakeTolerance = 0.1f; // at least 0.5
    s.windX = 3.0f;
    s.worldScale = 0.5f; // scene scale 2
    LiveTimeline timeline;
    timeline.simTime = 1.25f;
    const float dt = 1.0f / 30.0f, cell = 20.0f / 16.0f;
    // The settle ramp on the liquid's clock: cells of 1.25 under the scene-scaled gravity of 1962.
    const float cellTime = std::sqrt(cell / 1962.0f), cellSpeed = cell / cellTime;
    struct Row {
        int countdown;
        bool noRamp;
        float settle;
    };
    for (const Row r : {Row{12, false, cellSpeed * FluidCuda::kSettleStartSpeed},
                        Row{1, false,
                            cellSpeed * (FluidCuda::kSettleStartSpeed +
                                         FluidCuda::kSettleSpeedRise * 11.0f * dt / cellTime)},
                        Row{12, true, 0.0f}, Row{0, false, 0.0f}}) {
        timeline.settleCountdown = r.countdown;
        s.noSettleRamp = r.noRamp ? 1 : 0;
        StepParams p{};
        assembleStepParams(p, s, timeline, dt, 7);
        EXPECT_FLOAT_EQ(p.settleSpeed, r.settle) << r.countdown;
        EXPECT_EQ(p.dt, dt);
        EXPECT_FLOAT_EQ(p.sleepSpeed, cell * 0.2f);
        EXPECT_FLOAT_EQ(p.wakeSpeed, cell * 0.5f);
        EXPECT_FLOAT_EQ(p.gravityVector[2], s.gravity * 2.0f);
        EXPECT_FLOAT_EQ(p.windX, 6.0f);
        EXPECT_EQ(p.simTime, 1.25f);
        EXPECT_EQ(p.seed, (7u + 17u) * 0x9E3779B1u);
        EXPECT_EQ(p.substepCallback, nullptr);
    }
}

TEST_F(LiveSteppingTest, AudioEnvelopePulsesWavesOrChurnsAtTheSteppedFrame) {
    SimSettings& s = simSettings();
    s.audioDrive = 1;
    s.audioGain = 100.0f;
    s.worldScale = 0.5f; // scene scale 2: g = 200
    s.waveAmp = 1.0f;
    s.turbulence = 0.0f;
    s.simWithTimeline = 1;
    s.liveRun = 0;
    // Half loudness everywhere but at frame 40, where it is full.
    std::vector<float> envelope(50, 0.5f);
    envelope[40] = 1.0f;
    installAudioLoad({envelope, 0.0f, 0, false});
    LiveTimeline timeline;
    const auto step = [&](int mode, int frame) {
        s.audioMode = mode;
        StepParams p{};
        assembleStepParams(p, s, timeline, 1.0f / 30.0f, frame);
        return p;
    };
    for (int i = 0; i < 300; ++i)
        step(0, 3); // the smoothed level settles at 0.5
    EXPECT_NEAR(step(0, 3).audioPulse, 0.0f, 1e-3f);
    EXPECT_NEAR(step(1, 3).waveAmp, 2.0f + 200.0f * 0.5f, 0.1f);
    EXPECT_NEAR(step(2, 3).turbulence, 0.5f * 200.0f * 0.5f, 0.1f);
    // The rise above the smoothed level: 1 - (0.5 + 0.12 x 0.5).
    EXPECT_NEAR(step(0, 90).audioPulse, 200.0f * 0.44f, 0.1f) << "frame 90 wraps to 40";
    for (int i = 0; i < 300; ++i)
        step(0, 3);
    // LIVE RUN reads the envelope at the simulated time: 1.34 s at 30 fps rounds to frame 40.
    s.liveRun = 1;
    timeline.simTime = 1.34f;
    EXPECT_NEAR(step(0, 3).audioPulse, 200.0f * 0.44f, 0.1f);
    s.audioDrive = 0;
    EXPECT_EQ(step(1, 40).waveAmp, 2.0f);
    clearAudioEnvelope();
}

// The foam binding's statistics of the last step reach the settings on every evaluation, redraws included,
// and the panel's foam line reports them.
TEST_F(LiveSteppingTest, FoamBindingStatisticsReachThePanelsFoamLine) {
    SimSettings& s = simSettings();
    s.surfaceFoamCohesion = 1.0f;
    s.ww2Preview = 1;
    evaluate(0);
    // What a step's binding pass leaves: 37 foam particles binned, two bins beyond their room.
    FluidCuda::g_solver.foam.binnedCount = 37;
    FluidCuda::g_solver.foam.overfullBins = 2;
    evaluate(0);
    EXPECT_EQ(s.foamBinned, 37);
    EXPECT_EQ(s.foamBinsOver, 2);
    HWND labels = CreateWindowExW(0, TEXT("STATIC"), TEXT(""), WS_POPUP, 0, 0, 400, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND foamLine = CreateWindowExW(0, TEXT("STATIC"), TEXT(""), WS_CHILD, 0, 0, 10, 10, labels,
                                    reinterpret_cast<HMENU>(INT_PTR(2227)), nullptr, nullptr);
    clearControlTextCache();
    writeStatusTexts(labels);
    WCHAR text[200] = {};
    GetWindowTextW(foamLine, text, 200);
    EXPECT_EQ(kfx::os::utf16ToUtf8(text),
              "foam bins: 37 binned | 2 bin(s) OVER 24 - that much foam is being dropped");
    DestroyWindow(labels);
}

TEST_F(LiveSteppingTest, SettleRampIsSpentOnlyByEvaluationsThatStep) {
    evaluate(0);
    EXPECT_EQ(liveTimeline().settleCountdown, 11);
    evaluate(0);
    evaluate(0);
    EXPECT_EQ(liveTimeline().settleCountdown, 11) << "redraws of the same frame";
    evaluate(1);
    EXPECT_EQ(liveTimeline().settleCountdown, 10);
}

} // namespace
