// A small set-up solver on the simulated device, run by one worker so results are bit-exact, with helpers
// to move arrays in and out of the solver state and to make particles with known keys.
#pragma once

#include "particles/material_table.h"
#include "solver/core/device_memory.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"
#include "platform/win32/kfx_win32_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace exchange_test {

using FluidCuda::g_solver;

constexpr std::size_t kGiBBytes = std::size_t(1) << 30;

// A non-cubic grid, so that mixed-up axes show.
inline SolverConfig smallConfig(int maxParticles = 4096, int whitewater = 512, bool keepIds = true) {
    SolverConfig config{};
    config.grid = GridP{6, 5, 4, 0.5f, -1.0f, -2.0f, 0.5f};
    config.maxParticles = maxParticles;
    config.keepIds = keepIds ? 1 : 0;
    config.whitewaterCapacity = whitewater;
    return config;
}

template <class T> std::vector<T> download(const T* device, long long count) {
    std::vector<T> host(count);
    EXPECT_EQ(cudaMemcpy(host.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return host;
}

template <class T> void upload(T* device, const std::vector<T>& host) {
    ASSERT_EQ(cudaMemcpy(device, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
}

// Particles spread over the grid's interior; velocity w (the display key) is (i + 0.5) / count, so a key
// threshold keeps a known share of them.
inline void makeParticles(const GridP& g, int count, std::vector<float4>& positions,
                          std::vector<float4>& velocities) {
    positions.resize(count);
    velocities.resize(count);
    for (int i = 0; i < count; ++i) {
        const float fx = static_cast<float>((i * 7) % 97) / 97.0f,
                    fy = static_cast<float>((i * 13) % 89) / 89.0f,
                    fz = static_cast<float>((i * 29) % 83) / 83.0f;
        positions[i] =
            make_float4(g.ox + (0.05f + 0.9f * fx) * g.nx * g.h, g.oy + (0.05f + 0.9f * fy) * g.ny * g.h,
                        g.oz + (0.05f + 0.9f * fz) * g.nz * g.h, 0.25f + 0.001f * i);
        velocities[i] = make_float4(0.1f * (i % 11) - 0.5f, 0.2f * (i % 5), -0.3f * (i % 3),
                                    (static_cast<float>(i) + 0.5f) / static_cast<float>(count));
    }
}

inline bool sameBytes(const void* a, const void* b, std::size_t bytes) {
    return std::memcmp(a, b, bytes) == 0;
}

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        releaseSolver();
        kfxsim::resetDevice();
        kfxsim::setCpuThreads(1);
        kfxsim::setDeviceMemory(32 * kGiBBytes, 32 * kGiBBytes);
        kfx::win32::setMemoryFigures(64ull * kGiBBytes, 60ull * kGiBBytes);
        setGrowPoolAsNeeded(false);
        setWhitewaterInHostMemory(false);
        setPreferredGpu(-1);
        g_solver.tunables = FluidCuda::Tunables{};
        setMaterialDefaults();
    }
    void TearDown() override {
        releaseSolver();
        EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 0u) << "release leaks device memory";
        kfx::win32::useSystemMemoryFigures();
        kfxsim::setCpuThreads(0);
        kfxsim::resetDevice();
    }

    void startSolver(const SolverConfig& config = smallConfig()) {
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        grid_ = config.grid;
    }
    long long cells() const { return cellCountOf(grid_); }

    GridP grid_{};
};

} // namespace exchange_test
