// Fixture pieces shared by the mesher's suites: a fresh simulated device per test with every mesher and
// solver buffer released (and checked for leaks) at the end, plain pass parameters, node fields built from
// a function of world position, and a run on a chosen number of workers in a chosen thread order.
#pragma once

#include "surface/mesher/mesher_params.h"
#include "tests/surface/mesher_test_entry.h"

#include "solver/core/device_memory.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"
#include "tests/process_buffers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace meshtest {

constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr std::size_t kGiB = std::size_t(1) << 30;

// Frees what the process keeps between passes too (the active-cell list), so a test ends with no allocation.
inline void releaseMesher() {
    freeSurfaceMesher();
    releaseProcessBuffers();
}

class MesherTest : public ::testing::Test {
protected:
    void SetUp() override {
        releaseSolver();
        releaseMesher();
        kfxsim::resetDevice();
        kfxsim::setDeviceMemory(16 * kGiB, 16 * kGiB);
    }
    void TearDown() override {
        releaseSolver();
        releaseMesher();
        EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 0u) << "the mesher leaks device memory";
        kfxsim::resetDevice();
    }
};

// The solver's live particles become these, with these velocities.
inline void uploadParticles(const std::vector<float4>& positions, const std::vector<float4>& velocities) {
    ASSERT_LE(positions.size(), std::size_t(FluidCuda::g_solver.pool.capacity));
    ASSERT_EQ(cudaMemcpy(FluidCuda::g_solver.pool.position, positions.data(),
                         positions.size() * sizeof(float4), cudaMemcpyHostToDevice),
              cudaSuccess);
    ASSERT_EQ(cudaMemcpy(FluidCuda::g_solver.pool.velocity, velocities.data(),
                         velocities.size() * sizeof(float4), cudaMemcpyHostToDevice),
              cudaSuccess);
    FluidCuda::g_solver.pool.live = int(positions.size());
}

// Method 0, iso 1, radius 2, detail 1, every field stage and option off.
inline MesherParams plainParams() {
    MesherParams p{};
    p.isoLevel = 1.0f;
    p.splatRadius = 2.0f;
    p.detail = 1.0f;
    p.thinScale = 1.0f;
    p.thinFull = 1.0f;
    p.microScale = 1.0f;
    return p;
}

// Node values of a supplied field: value(x, y, z) at every node of the lattice.
struct NodeField {
    GridP nodes;
    std::vector<float> values;

    NodeField(const GridP& lattice, const std::function<float(float, float, float)>& value) : nodes(lattice) {
        values.resize(static_cast<std::size_t>(nodes.nx) * nodes.ny * nodes.nz);
        std::size_t n = 0;
        for (int k = 0; k < nodes.nz; ++k)
            for (int j = 0; j < nodes.ny; ++j)
                for (int i = 0; i < nodes.nx; ++i)
                    values[n++] =
                        value(nodes.ox + nodes.h * i, nodes.oy + nodes.h * j, nodes.oz + nodes.h * k);
    }
    SuppliedField supplied() const {
        return SuppliedField{nodes, values.data(), nullptr, nullptr, {nullptr, nullptr, nullptr}, 0.0f};
    }
};

// What run() returns with `workers` workers running each launch's blocks and threads in order, or, with
// `shuffled`, in the order drawn from `seed` (fresh memory poisoned either way); the device's order as the
// environment sets it again afterwards.
template <class Run> auto runOnWorkers(int workers, bool shuffled, unsigned long long seed, Run&& run) {
    kfxsim::setCpuThreads(workers);
    kfxsim::setGpuFaults({shuffled, true, true, false, seed});
    auto result = run();
    kfxsim::setGpuFaults(kfxsim::gpuFaultsFromEnvironment());
    kfxsim::setCpuThreads(0);
    return result;
}

} // namespace meshtest
