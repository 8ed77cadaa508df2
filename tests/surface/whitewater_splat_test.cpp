// The whitewater shells' splat: a foam shell meshed from a fixed set of whitewater slots (free slots and
// slots of other classes among them) has the same vertices and life attribute, byte for byte, whatever
// order the device's threads ran in, and the atomic splat it falls back to gives the same field.
#include "mesh_checks.h"
#include "mesher_test_support.h"

#include "surface/surface_mesher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace meshtest;
using FluidCuda::g_solver;

namespace {

constexpr float kH = 0.1f;
constexpr int kCells = 16;
constexpr int kSlots = 3000;

template <class T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

class WhitewaterSplatTest : public MesherTest {
protected:
    void SetUp() override {
        MesherTest::SetUp();
        SolverConfig config{};
        config.grid = GridP{kCells, kCells, kCells, kH, 0.0f, 0.0f, 0.0f};
        config.maxParticles = 64;
        config.whitewaterCapacity = kSlots;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        fillSlots();
    }

    // Foam crowded into a clump (many kernels over each node, where the order of additions shows in the
    // last bits) and scattered over the domain, each with its own remaining life; every fourth slot free
    // and every fifth spray, which the foam shell leaves out.
    void fillSlots() {
        std::uint32_t seed = 2024u;
        const auto next = [&seed] { // uniform in [0, 1)
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1u << 24);
        };
        std::vector<float4> positions(kSlots), velocities(kSlots);
        for (int s = 0; s < kSlots; ++s) {
            const bool clumped = s % 2 == 0;
            const float spread = clumped ? 0.25f : 0.8f, offset = clumped ? 0.35f : 0.1f;
            const float extent = kCells * kH;
            const float age = s % 4 == 3 ? -1.0f : 0.5f;
            positions[s] = float4{(offset + spread * next()) * extent, (offset + spread * next()) * extent,
                                  (offset + spread * next()) * extent, age};
            const float whitewaterClass = s % 5 == 4 ? 1.0f : 0.0f;
            velocities[s] = float4{0.0f, 0.0f, 0.0f, whitewaterClass + 0.05f + 0.9f * next()};
        }
        const FluidCuda::WhitewaterPool& ww = g_solver.whitewater;
        ASSERT_EQ(cudaMemcpy(ww.position, positions.data(), kSlots * sizeof(float4), cudaMemcpyHostToDevice),
                  cudaSuccess);
        ASSERT_EQ(cudaMemcpy(ww.velocity, velocities.data(), kSlots * sizeof(float4), cudaMemcpyHostToDevice),
                  cudaSuccess);
    }

    // The foam shell's pass: foam only, carrying the slots' remaining life.
    static MesherParams foamShell() {
        MesherParams params = plainParams();
        params.source = 1;
        params.classMask = 1;
        params.attributeMode = 3;
        params.splatRadius = 2.5f;
        params.detail = 1.5f;
        params.smoothPasses = 1.0f;
        return params;
    }

    static std::vector<float> nodeValues(const float* field) {
        std::vector<float> values(static_cast<std::size_t>(g_solver.mesher.fieldNodes));
        EXPECT_EQ(cudaMemcpy(values.data(), field, values.size() * sizeof(float), cudaMemcpyDeviceToHost),
                  cudaSuccess);
        return values;
    }
};

// One worker running threads in order, four in shuffled orders, and four in the card's launch shapes (a
// slot a thread where the CPU layer's lanes place runs of them).
TEST_F(WhitewaterSplatTest, FoamShellIsTheSameWhateverOrderThreadsRunIn) {
    const MesherParams params = foamShell();
    const auto shellOn = [&](int workers, bool shuffled, unsigned long long seed, bool gpuShapes) {
        kfxsim::setGpuShapes(gpuShapes);
        const Soup soup =
            runOnWorkers(workers, shuffled, seed, [&] { return readSoup(buildSurfaceMesh(params), true); });
        kfxsim::setGpuShapes(false);
        return soup;
    };
    const Soup inOrder = shellOn(1, false, 1, false);
    ASSERT_GT(inOrder.triangles.size(), 500u);
    ASSERT_EQ(inOrder.attributes.size(), inOrder.triangles.size());
    struct Case {
        const char* name;
        unsigned long long seed;
        bool gpuShapes;
    };
    const Case cases[] = {{"shuffled", 3, false}, {"shuffled again", 8, false}, {"card's shapes", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Soup shuffled = shellOn(4, true, c.seed, c.gpuShapes);
        EXPECT_TRUE(sameBytes(shuffled.triangles, inOrder.triangles));
        EXPECT_TRUE(sameBytes(shuffled.attributes, inOrder.attributes));
    }
}

// When the gather cannot have its arrays (the list of the selected slots or the scratch that lays it out
// refused, or too little memory left for the sort's), the slots are splatted with atomics: the same weights
// and life sums within float rounding, and nothing held or left as an error.
TEST_F(WhitewaterSplatTest, AtomicSplatWithoutTheGathersArraysGivesTheSameField) {
    const MesherParams params = foamShell();
    ASSERT_GT(buildSurfaceMesh(params), 0);
    const std::vector<float> weight = nodeValues(g_solver.mesher.weightField);
    const std::vector<float> life = nodeValues(g_solver.mesher.attributeField);
    ASSERT_GT(*std::max_element(weight.begin(), weight.end()), 4.0f) << "kernels overlap";
    struct Case {
        const char* name;
        unsigned refused;      // 0: none
        std::size_t freeBytes; // left on the device for the pass
    };
    // The list of the slots takes 12 KiB (in the card's shapes its counts as much again), the sort's arrays
    // several hundred.
    const Case cases[] = {{"selected slots' list", 1, 16 * kGiB},
                          {"list's scratch", 2, 16 * kGiB},
                          {"sort's arrays", 0, 128 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FluidCuda::freeColumnSort(g_solver.mesher.columnSort);
        kfxsim::setDeviceMemory(16 * kGiB, c.freeBytes);
        kfxsim::failAllocation(c.refused);
        ASSERT_GT(buildSurfaceMesh(params), 0);
        kfxsim::failAllocation(0);
        kfxsim::setDeviceMemory(16 * kGiB, 16 * kGiB);
        EXPECT_EQ(cudaGetLastError(), cudaSuccess);
        EXPECT_EQ(g_solver.mesher.columnSort.particleCapacity, 0) << "the sort was not made";
        const std::vector<float> atomicWeight = nodeValues(g_solver.mesher.weightField);
        const std::vector<float> atomicLife = nodeValues(g_solver.mesher.attributeField);
        ASSERT_EQ(atomicWeight.size(), weight.size());
        std::size_t wrong = 0;
        for (std::size_t node = 0; node < weight.size(); ++node)
            wrong +=
                std::fabs(atomicWeight[node] - weight[node]) > 1e-5f * (1.0f + std::fabs(weight[node])) ||
                std::fabs(atomicLife[node] - life[node]) > 1e-5f * (1.0f + std::fabs(life[node]));
        EXPECT_EQ(wrong, 0u);
    }
}

} // namespace
