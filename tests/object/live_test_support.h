// Fixture of the live-evaluation suites: a fluid domain in the host scene over a 16 x 8 x 8 grid of 1.25-
// unit cells on the simulated device (one worker, 8 GB free), the manual clock, and the solver's step count.
#pragma once

#include "fluid_test_support.h"

#include "object/live/live_stepping.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"
#include "platform/win32/kfx_win32_driver.h"
#include "tests/process_buffers.h"

#include <vector>

class LiveFrameTest : public FluidSceneTest {
protected:
    static constexpr std::size_t kGiB = std::size_t(1) << 30;

    void SetUp() override {
        FluidSceneTest::SetUp();
        releaseSolver();
        releaseProcessBuffers();
        kfxsim::resetDevice();
        kfxsim::setCpuThreads(1);
        kfxsim::setDeviceMemory(8 * kGiB, 8 * kGiB);
        kfx::win32::setMemoryFigures(64 * kGiB, 60 * kGiB);
        kfx::win32::useManualClock(true);
        FluidCuda::g_solver.deviceChecked = false;
        liveTimeline() = LiveTimeline{};
        updateThermalHold(50); // a cool reading ends any hold an earlier case left
        node_ = addFluidNode();
        useSmallDomain();
    }
    void TearDown() override {
        releaseSolver();
        releaseProcessBuffers();
        kfx::win32::useManualClock(false);
        kfxsim::resetDevice();
        kfxsim::setCpuThreads(0);
        FluidCuda::g_solver.deviceChecked = false;
        FluidSceneTest::TearDown();
    }

    // 20 x 10 x 10 at resolution 16: 16 x 8 x 8 cells of 1.25. Half full, the layer's top (5) lies on a
    // cell face, so four layers fill at 8 particles a cell: 4,096 particles. No whitewater, no balancing
    // against video memory.
    static void useSmallDomain() {
        SimSettings& s = simSettings();
        s.domX = 20.0f;
        s.domY = 10.0f;
        s.domZ = 10.0f;
        s.resolution = 16;
        s.maxParticles = 20000;
        s.fillHeight = 0.5f;
        s.wwEnable = 0;
        s.fillFollowRes = 0;
        s.vramGuard = 0;
    }
    static constexpr int kLayerParticles = 16 * 8 * 4 * 8;

    // The wave tank of the examples: 400 x 100 x domZ, filled to `fill`, the paddle's waves travelling along
    // +x (amplitude `waveAmp`, 200 apart at 1.2 Hz), playing with the timeline from a reset.
    static SimSettings& useWaveTank(float domZ, int resolution, float fill, int maxParticles,
                                    float waveAmp = 800.0f) {
        SimSettings& s = simSettings();
        s.domX = 400.0f, s.domY = 100.0f, s.domZ = domZ, s.resolution = resolution;
        s.maxParticles = maxParticles;
        s.fillHeight = fill;
        s.waveMode = 0, s.waveAmp = waveAmp, s.waveSpacing = 200.0f, s.waveFreq = 1.2f, s.wavePaddle = 0.15f;
        s.simWithTimeline = 1;
        s.resetRequest = 1;
        return s;
    }

    KestrineFluidObject& fluid() { return *fluidOf(node_); }
    void evaluate(int frame) { fluid().BuildMesh(frameTime(frame)); }
    static unsigned steps() { return FluidCuda::g_solver.stats.stepCalls; }

    static std::vector<float4> positions() { return liveParticles(FluidCuda::g_solver.pool.position); }
    static std::vector<float4> velocities() { return liveParticles(FluidCuda::g_solver.pool.velocity); }

    // One float4 channel of the pool's live particles.
    static std::vector<float4> liveParticles(const float4* channel) {
        std::vector<float4> out(static_cast<std::size_t>(FluidCuda::g_solver.pool.live));
        if (!out.empty())
            cudaMemcpy(out.data(), channel, out.size() * sizeof(float4), cudaMemcpyDeviceToHost);
        return out;
    }

    INode* node_ = nullptr;
};
