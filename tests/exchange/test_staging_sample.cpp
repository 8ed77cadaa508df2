// The display sample: a key threshold keeps the same particles as the pool changes, in pool order whatever
// order threads ran in, the display value per colour mode, the tag byte, the hide-slower-than filter, and
// the cluster and wet-map overrides.
#include "exchange_fixture.h"
#include "tests/thread_order.h"

#include "particles/staging.h"
#include "solver/core/hash_random.cuh"

#include <algorithm>
#include <cmath>
#include <set>

namespace exchange_test {
namespace {

struct Sample {
    std::vector<float4> staged, velocities;
    std::vector<std::uint8_t> tags;
    int count = 0;
};

Sample stage(int n, int mode = kDisplaySpeed) {
    Sample s;
    s.staged.resize(n);
    s.velocities.resize(n);
    s.tags.resize(n);
    s.count = readParticleSample(s.staged.data(), n, mode, s.velocities.data(), s.tags.data());
    return s;
}

// The display keys (velocity w) of the staged particles.
std::set<float> stagedKeys(const Sample& s) {
    std::set<float> keys;
    for (int i = 0; i < s.count; ++i)
        keys.insert(s.velocities[i].w);
    return keys;
}

float length(float4 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

class StagingTest : public ExchangeTest {
protected:
    void place(const std::vector<float4>& positions, const std::vector<float4>& velocities) {
        ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), static_cast<int>(positions.size()),
                                    nullptr));
    }
};

TEST_F(StagingTest, AskingForTheWholePoolStagesEveryParticle) {
    startSolver();
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 300, positions, velocities);
    place(positions, velocities);
    const Sample s = stage(400);
    ASSERT_EQ(s.count, 300);
    // Each staged particle carries its own position, velocity and speed, whatever the order.
    std::set<int> seen;
    for (int i = 0; i < s.count; ++i) {
        const int particle = static_cast<int>(s.velocities[i].w * 300.0f - 0.5f + 0.25f);
        ASSERT_TRUE(sameBytes(&s.velocities[i], &velocities[particle], sizeof(float4)));
        EXPECT_EQ(s.staged[i].x, positions[particle].x);
        EXPECT_EQ(s.staged[i].z, positions[particle].z);
        EXPECT_FLOAT_EQ(s.staged[i].w, length(velocities[particle]));
        seen.insert(particle);
    }
    EXPECT_EQ(seen.size(), 300u);
}

TEST_F(StagingTest, TheKeyKeepsTheSameParticlesAsThePoolChanges) {
    startSolver(smallConfig(8192, 0, false));
    // Frame 1: 2,000 particles with the keys (i + 0.5) / 2000. A sample of 200 keeps keys up to 0.096.
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 2000, positions, velocities);
    place(positions, velocities);
    const Sample first = stage(200);
    EXPECT_EQ(first.count, 192) << "0.96 of the sample";
    const std::set<float> firstKeys = stagedKeys(first);
    EXPECT_EQ(*firstKeys.rbegin(), 191.5f / 2000.0f);
    EXPECT_EQ(stagedKeys(stage(200)), firstKeys) << "an unchanged pool stages the same particles";

    // Frame 2: every fifth particle removed, the rest moved and reordered, and 500 appended with fresh keys
    // (negative: held at rest, which the key's magnitude ignores).
    std::vector<float4> nextPositions, nextVelocities;
    for (int i = 1999; i >= 0; --i) {
        if (i % 5 == 0) continue;
        nextPositions.push_back(positions[(i * 7) % 2000]);
        nextPositions.back().z += 0.01f;
        nextVelocities.push_back(velocities[i]);
    }
    for (int i = 0; i < 500; ++i) {
        nextPositions.push_back(positions[i]);
        nextVelocities.push_back(
            make_float4(0.0f, 0.0f, 1.0f, -FluidCuda::hashRandom(i * FluidCuda::kSeedStride)));
    }
    place(nextPositions, nextVelocities);
    const Sample second = stage(200);
    const float ratio = static_cast<float>(200 * 0.96 / 2100);
    std::set<float> expected;
    for (const float4& v : nextVelocities)
        if (std::fabs(v.w) <= ratio) expected.insert(v.w);
    ASSERT_LE(expected.size(), 200u);
    EXPECT_EQ(stagedKeys(second), expected);
    // The share shrank as the pool grew: every survivor staged now was staged before.
    for (float key : stagedKeys(second)) {
        if (key > 0.0f) {
            EXPECT_EQ(firstKeys.count(key), 1u) << key;
        }
    }
}

// A sample lists its particles in pool order, so that the meshes made of it (a dot cloud, particle solids)
// are the same files on every run: on one worker in order and on four in shuffled block and thread order.
TEST_F(StagingTest, TheSampleListsItsParticlesInPoolOrderWhateverOrderThreadsRanIn) {
    std::vector<float4> positions, velocities;
    Sample samples[2];
    for (int shuffled = 0; shuffled < 2; ++shuffled) {
        testorder::runThreadsOn(shuffled ? 4 : 1, shuffled != 0, 11);
        releaseSolver();
        startSolver();
        makeParticles(grid_, 20000, positions, velocities);
        place(positions, velocities);
        samples[shuffled] = stage(3000);
    }
    const Sample& ordered = samples[0];
    ASSERT_GT(ordered.count, 2500);
    ASSERT_EQ(samples[1].count, ordered.count);
    EXPECT_TRUE(sameBytes(samples[1].staged.data(), ordered.staged.data(), sizeof(float4) * ordered.count));
    EXPECT_TRUE(
        sameBytes(samples[1].velocities.data(), ordered.velocities.data(), sizeof(float4) * ordered.count));
    for (int i = 1; i < ordered.count; ++i)
        ASSERT_LT(ordered.velocities[i - 1].w, ordered.velocities[i].w)
            << "entry " << i << " out of pool order";
}

TEST_F(StagingTest, HideSlowerThanLeavesSlowParticlesOut) {
    startSolver();
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 300, positions, velocities);
    place(positions, velocities);
    setHideSlowerThan(0.6f);
    const long long fast =
        std::count_if(velocities.begin(), velocities.end(), [](float4 v) { return length(v) >= 0.6f; });
    const Sample s = stage(300);
    EXPECT_EQ(s.count, fast);
    EXPECT_LT(s.count, 300) << "fewer than asked although the pool is large enough";
    for (int i = 0; i < s.count; ++i)
        EXPECT_GE(length(s.velocities[i]), 0.6f);
}

TEST_F(StagingTest, DisplayValueFollowsTheColourMode) {
    startSolver();
    const GridP& g = grid_;
    // One particle in cell (2, 3, 1), density 6 there.
    const float4 p = make_float4(g.ox + 2.5f * g.h, g.oy + 3.5f * g.h, g.oz + 1.5f * g.h, 0.625f);
    const float4 v = make_float4(3.0f, 4.0f, 0.0f, 0.5f);
    place({p}, {v});
    std::vector<float> density(cells(), 1.0f);
    density[cellIndex(g, 2, 3, 1)] = 6.0f;
    upload(g_solver.grid.density, density);

    const struct {
        const char* name;
        int mode;
        float value;
    } cases[] = {
        {"speed", kDisplaySpeed, 5.0f},      {"heat", kDisplayHeat, 0.625f},
        {"density", kDisplayDensity, 0.75f}, {"sparseness", kDisplaySparseness, 0.0f},
        {"unknown mode", 17, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Sample s = stage(1, c.mode);
        ASSERT_EQ(s.count, 1);
        EXPECT_FLOAT_EQ(s.staged[0].w, c.value);
    }
    density[cellIndex(g, 2, 3, 1)] = 0.6f;
    upload(g_solver.grid.density, density);
    EXPECT_FLOAT_EQ(stage(1, kDisplaySparseness).staged[0].w, 0.75f);
}

TEST_F(StagingTest, VorticityOfARigidRotationIsTwiceTheSpinRate) {
    startSolver(smallConfig());
    const GridP& g = grid_;
    const float omega = 1.5f;
    const float cx = g.ox + 3.0f * g.h, cy = g.oy + 2.5f * g.h;
    // u = -omega (y - cy), v = omega (x - cx), w = 0 on the faces: curl = (0, 0, 2 omega).
    std::vector<float> u(uFaceCountOf(g)), v(vFaceCountOf(g)), w(wFaceCountOf(g), 0.0f);
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j) {
            for (int i = 0; i <= g.nx; ++i)
                u[uFaceIndex(g, i, j, k)] = -omega * (g.oy + (j + 0.5f) * g.h - cy);
        }
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j <= g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                v[vFaceIndex(g, i, j, k)] = omega * (g.ox + (i + 0.5f) * g.h - cx);
    upload(g_solver.grid.faceU, u);
    upload(g_solver.grid.faceV, v);
    upload(g_solver.grid.faceW, w);
    const std::vector<float4> positions = {
        make_float4(g.ox + 2.7f * g.h, g.oy + 2.2f * g.h, g.oz + 1.9f * g.h, 0),
        make_float4(g.ox + 3.1f * g.h, g.oy + 2.6f * g.h, g.oz + 2.4f * g.h, 0)};
    place(positions, std::vector<float4>(2, make_float4(0, 0, 0, 0.5f)));
    const Sample s = stage(2, kDisplayVorticity);
    ASSERT_EQ(s.count, 2);
    EXPECT_NEAR(s.staged[0].w, 2.0f * omega, 1e-4f);
    EXPECT_NEAR(s.staged[1].w, 2.0f * omega, 1e-4f);
}

TEST_F(StagingTest, TagIsTheWhitewaterTagElseADensityClass) {
    startSolver();
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 40, positions, velocities);
    place(positions, velocities);
    std::vector<std::uint32_t> flags(40);
    for (int i = 0; i < 40; ++i)
        flags[i] = makeParticleFlags(i % 5, 3, 200, 77);
    upload(g_solver.pool.flags, flags);
    Sample s = stage(40);
    ASSERT_EQ(s.count, 40);
    for (int i = 0; i < s.count; ++i) {
        const int particle = static_cast<int>(s.velocities[i].w * 40.0f);
        EXPECT_EQ(s.tags[i], particle % 5);
    }

    // Without a flags channel the tag is a class of the density around the particle.
    std::uint32_t* kept = g_solver.pool.flags;
    g_solver.pool.flags = nullptr;
    const struct {
        float density;
        std::uint8_t tag;
    } classes[] = {{0.5f, 1}, {2.0f, 2}, {3.0f, 3}, {3.4f, 0}, {9.0f, 0}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.density);
        upload(g_solver.grid.density, std::vector<float>(cells(), c.density));
        s = stage(40);
        ASSERT_EQ(s.count, 40);
        EXPECT_TRUE(std::all_of(s.tags.begin(), s.tags.end(), [&](std::uint8_t t) { return t == c.tag; }));
    }
    g_solver.pool.flags = kept;
}

TEST_F(StagingTest, ClusterColourMarksTheClusterAParticleBelongsTo) {
    startSolver();
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 50, positions, velocities);
    place(positions, velocities);
    setClusterCount(8); // edge 2: cluster cells 0..7, stored as 1..8
    setClusterNoise(0.0f, 1.0f, 0.0f);
    setShowClusters(true);
    // For each particle exactly one stored cluster matches its cell; that one gets the cluster's hue, the
    // seven others read -1.
    std::vector<int> matches(50, 0);
    for (unsigned cluster = 1; cluster <= 8; ++cluster) {
        upload(g_solver.pool.flags, std::vector<std::uint32_t>(50, makeParticleFlags(0, 0, 0, cluster)));
        const Sample s = stage(50);
        ASSERT_EQ(s.count, 50);
        const float hue = 0.05f + 0.9f * FluidCuda::hashRandom(cluster * FluidCuda::kSeedStride + 17u);
        for (int i = 0; i < s.count; ++i) {
            const int particle = static_cast<int>(s.velocities[i].w * 50.0f);
            if (s.staged[i].w == -1.0f) continue;
            EXPECT_EQ(s.staged[i].w, hue);
            ++matches[particle];
        }
    }
    EXPECT_TRUE(std::all_of(matches.begin(), matches.end(), [](int m) { return m == 1; }));

    // A refined cluster (bit 31) is never judged by the stored cell; without clusters shown the speed stays.
    upload(g_solver.pool.flags, std::vector<std::uint32_t>(50, 0x80000000u | (40000u << 16)));
    Sample s = stage(50);
    EXPECT_TRUE(std::all_of(s.staged.begin(), s.staged.end(), [](float4 p) { return p.w >= 0.05f; }));
    setShowClusters(false);
    s = stage(50);
    for (int i = 0; i < s.count; ++i)
        EXPECT_FLOAT_EQ(s.staged[i].w, length(s.velocities[i]));
}

TEST_F(StagingTest, WetMapOverridesTheDisplayValueWhenShown) {
    startSolver();
    const GridP& g = grid_;
    const float4 p = make_float4(g.ox + 4.5f * g.h, g.oy + 1.5f * g.h, g.oz + 3.5f * g.h, 0.0f);
    place({p}, {make_float4(1.0f, 0.0f, 0.0f, 0.5f)});
    std::vector<float> wet(cells(), 0.0f);
    wet[cellIndex(g, 4, 1, 3)] = 0.8f;
    ASSERT_EQ(FluidCuda::deviceAlloc(g_solver.wet.map, cells()), cudaSuccess);
    g_solver.wet.cells = cells();
    upload(g_solver.wet.map, wet);
    EXPECT_FLOAT_EQ(stage(1).staged[0].w, 1.0f) << "not shown: the speed";
    setShowWetMap(true);
    EXPECT_FLOAT_EQ(stage(1).staged[0].w, 0.8f);
    g_solver.wet.cells = cells() + 1; // a map of another grid is not read
    EXPECT_FLOAT_EQ(stage(1).staged[0].w, 1.0f);
}

TEST_F(StagingTest, StagingBuffersGrowAndAFailedGrowthStagesNothing) {
    startSolver();
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 300, positions, velocities);
    place(positions, velocities);
    EXPECT_EQ(stage(100).count, 96);
    EXPECT_EQ(g_solver.readBack.stagedCapacity, 100);
    EXPECT_EQ(stage(50).count, 48);
    EXPECT_EQ(g_solver.readBack.stagedCapacity, 100) << "never shrunk";

    kfxsim::failAllocation(1);
    EXPECT_EQ(stage(200).count, 0);
    EXPECT_EQ(g_solver.readBack.stagedCapacity, 0);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(stage(200).count, 192) << "the next call tries again";

    // An optional output that cannot be had is dropped; the sample itself still comes back.
    startSolver();
    place(positions, velocities);
    std::vector<float4> staged(300), velocity(300, make_float4(-1, -1, -1, -1));
    ASSERT_EQ(readParticleSample(staged.data(), 300, kDisplaySpeed, nullptr, nullptr), 300);
    kfxsim::failAllocation(1);
    EXPECT_EQ(readParticleSample(staged.data(), 300, kDisplaySpeed, velocity.data(), nullptr), 300);
    EXPECT_EQ(velocity[0].w, -1.0f);
}

} // namespace
} // namespace exchange_test
