// Fixture of the step and grid-pass tests: a set-up solver on the simulated device with one worker
// (results are bit-identical run to run), particles at 8 per cell, a resting StepParams and device copies.
#pragma once

#include "solver/core/step_params.h"
#include "solver/core/device_memory.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"
#include "tests/process_buffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace steptest {

using FluidCuda::g_solver;

template <class T> std::vector<T> readDevice(const T* device, long long count) {
    std::vector<T> host(static_cast<std::size_t>(count));
    EXPECT_EQ(cudaMemcpy(host.data(), device, host.size() * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return host;
}

template <class T> void writeDevice(T* device, const std::vector<T>& host) {
    ASSERT_EQ(cudaMemcpy(device, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
}

template <class T> void fillDevice(T* device, long long count, T value) {
    writeDevice(device, std::vector<T>(static_cast<std::size_t>(count), value));
}

// Cells [lo, hi) of the box, each with 2 x 2 x 2 particles on a regular sub-lattice.
inline std::vector<float4> latticeParticles(const GridP& g, int3 lo, int3 hi) {
    std::vector<float4> positions;
    for (int k = lo.z; k < hi.z; ++k)
        for (int j = lo.y; j < hi.y; ++j)
            for (int i = lo.x; i < hi.x; ++i)
                for (int s = 0; s < 8; ++s)
                    positions.push_back(make_float4(g.ox + (i + 0.25f + 0.5f * (s & 1)) * g.h,
                                                    g.oy + (j + 0.25f + 0.5f * ((s >> 1) & 1)) * g.h,
                                                    g.oz + (k + 0.25f + 0.5f * ((s >> 2) & 1)) * g.h, 0.0f));
    return positions;
}

class SolverFixture : public ::testing::Test {
protected:
    void SetUp() override {
        releaseSolver();
        kfxsim::resetDevice();
        kfxsim::setCpuThreads(1);
        g_solver.deviceLost = false;
        g_solver.stats = FluidCuda::SolverStatistics{};
    }
    void TearDown() override {
        releaseSolver();
        releaseProcessBuffers(); // the device is about to be reset under them
        g_solver.deviceLost = false;
        kfxsim::resetDevice();
        kfxsim::setCpuThreads(0);
    }

    void setUpSolver(int nx, int ny, int nz, float h = 0.1f, float3 origin = make_float3(0.0f, 0.0f, 0.0f)) {
        SolverConfig config{};
        config.grid = GridP{nx, ny, nz, h, origin.x, origin.y, origin.z};
        config.maxParticles = 200000;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
    }

    const GridP& grid() const { return g_solver.config.grid; }
    FluidCuda::MacGrid& mac() { return g_solver.grid; }

    // Uploads particles at rest, or all moving with velocity.
    void placeParticles(const std::vector<float4>& positions,
                        float3 velocity = make_float3(0.0f, 0.0f, 0.0f)) {
        const std::vector<float4> velocities(positions.size(),
                                             make_float4(velocity.x, velocity.y, velocity.z, 0.5f));
        ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), static_cast<int>(positions.size()),
                                    nullptr));
    }

    // One frame of 1/30 s, fixed substeps, gravity down, the conjugate gradient with room to converge.
    static StepParams restingParams() {
        StepParams p{};
        p.dt = 1.0f / 30.0f;
        p.minSubsteps = 1;
        p.maxSubsteps = 8;
        p.gravity = 9.8f;
        p.gravityVector[2] = -9.8f;
        p.flipRatio = 0.95f;
        p.pressureSolver = 1;
        p.pressureIters = 400;
        return p;
    }
};

} // namespace steptest
