// The pool put into cell order by the transfer's sort: every channel of a particle, ids and optional arrays
// included, moves with it (particles marked gone and NaN positions too) while the device holds no second
// copy of the optional arrays; a pool kept in its order is read through the sort and sums the same; frames
// stepped with and without the reorder agree particle by particle; and the fill's splat of the sorted pool
// gives the surface level its splat of the unsorted pool gives.
#include "step_test_support.h"

#include "solver/core/face_sampling.cuh"
#include "solver/forces/domain_walls.h"
#include "solver/pressure/surface_level.h"
#include "solver/step/frame_step.h"
#include "solver/transfer/particle_sort.h"
#include "solver/transfer/transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>

using namespace steptest;

namespace {

// Everything a particle carries, read back per slot.
struct PoolCopy {
    std::vector<float4> position, velocity, clusterRest;
    std::vector<float> fuel, wetness, deformation, apic;
    std::vector<std::uint32_t> flags, id;
};

PoolCopy readPool() {
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    const long long live = pool.live;
    PoolCopy c;
    c.position = readDevice(pool.position, live);
    c.velocity = readDevice(pool.velocity, live);
    c.fuel = readDevice(pool.fuel, live);
    c.wetness = readDevice(pool.wetness, live);
    c.flags = readDevice(pool.flags, live);
    c.id = readDevice(pool.id, live);
    c.deformation = readDevice(pool.deformation, 12 * live);
    c.apic = readDevice(pool.apic, 9 * live);
    c.clusterRest = readDevice(pool.clusterRest, live);
    return c;
}

void writePool(const PoolCopy& c) {
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    writeDevice(pool.position, c.position);
    writeDevice(pool.velocity, c.velocity);
    writeDevice(pool.fuel, c.fuel);
    writeDevice(pool.wetness, c.wetness);
    writeDevice(pool.flags, c.flags);
    writeDevice(pool.id, c.id);
    writeDevice(pool.deformation, c.deformation);
    writeDevice(pool.apic, c.apic);
    writeDevice(pool.clusterRest, c.clusterRest);
}

class ParticleReorderTest : public SolverFixture {
protected:
    void TearDown() override {
        g_solver.particleSort.keepPoolOrder = false;
        SolverFixture::TearDown();
    }

    // A solver keeping ids, with the APIC and deformation arrays and cluster rest offsets at pool capacity;
    // the transfer reorders the pool, or reads it through the sort when not.
    void setUpPool(int nx, int ny, int nz, bool reorder, float h = 0.25f) {
        SolverConfig config{};
        config.grid = GridP{nx, ny, nz, h, -1.0f, 0.5f, 2.0f};
        config.maxParticles = 200000;
        config.keepIds = 1;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        FluidCuda::ParticlePool& pool = g_solver.pool;
        ASSERT_TRUE(growParticlePool(1, false));
        ASSERT_EQ(FluidCuda::deviceAlloc(pool.clusterRest, pool.capacity), cudaSuccess);
        pool.clusterRestSlots = pool.capacity;
        g_solver.particleSort.keepPoolOrder = !reorder;
    }

    // count particles scattered over the grid and a little beyond it, each with values in every channel
    // that no other particle has.
    PoolCopy distinctParticles(int count, unsigned seed) {
        const GridP& g = grid();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(-0.1f, 1.1f);
        std::vector<float4> positions, velocities;
        for (int n = 0; n < count; ++n) {
            positions.push_back(make_float4(g.ox + unit(rng) * g.nx * g.h, g.oy + unit(rng) * g.ny * g.h,
                                            g.oz + unit(rng) * g.nz * g.h, 0.001f * n));
            velocities.push_back(make_float4(0.5f * n, -0.25f * n, 0.125f * n, 1e-5f * n));
        }
        std::vector<std::uint32_t> ids(static_cast<std::size_t>(count));
        for (int n = 0; n < count; ++n)
            ids[std::size_t(n)] = 7000u + 3u * static_cast<std::uint32_t>(n);
        EXPECT_TRUE(uploadParticles(positions.data(), velocities.data(), count, ids.data()));
        FluidCuda::keepOptionalParticleArrays(g_solver, true, true);
        PoolCopy c = readPool();
        for (int n = 0; n < count; ++n) {
            const std::size_t i = std::size_t(n);
            c.fuel[i] = 1000.0f + n;
            c.wetness[i] = 2000.0f + n;
            c.flags[i] = 0x10000u * static_cast<std::uint32_t>(n) + 0x35u;
            for (int k = 0; k < 12; ++k)
                c.deformation[12 * i + k] = 100.0f * n + k;
            for (int k = 0; k < 9; ++k)
                c.apic[9 * i + k] = -100.0f * n - k;
            c.clusterRest[i] = make_float4(n, -n, 0.5f * n, 1.0f);
        }
        writePool(c);
        return c;
    }

    void sortedSplat() {
        FluidCuda::clearSplat(mac(), grid());
        FluidCuda::splatParticles(g_solver.pool, mac(), grid(), &g_solver.particleSort);
    }

    std::vector<float> faceSums() {
        const GridP& g = grid();
        std::vector<float> sums;
        const auto add = [&sums](const float* array, long long count) {
            const std::vector<float> values = readDevice(array, count);
            sums.insert(sums.end(), values.begin(), values.end());
        };
        add(mac().faceU, uFaceCountOf(g));
        add(mac().faceV, vFaceCountOf(g));
        add(mac().faceW, wFaceCountOf(g));
        add(mac().weightU, uFaceCountOf(g));
        add(mac().weightV, vFaceCountOf(g));
        add(mac().weightW, wFaceCountOf(g));
        return sums;
    }
};

// The values compared bit for bit (a NaN position is still the same NaN).
template <class T> bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST_F(ParticleReorderTest, EveryChannelMovesWithItsParticleIntoCellOrder) {
    struct Case {
        const char* name;
        int count;
        bool deadParticles; // one marked gone below the grid, one at a NaN position
    };
    const Case cases[] = {
        {"scattered particles", 3000, false},
        {"with a particle marked gone and one at a NaN position", 600, true},
        {"one particle", 1, false},
    };
    for (const Case& c : cases) {
        setUpPool(9, 7, 6, true);
        PoolCopy before = distinctParticles(c.count, 11);
        if (c.deadParticles) {
            before.position[17].x = grid().ox - 4.0f * grid().h;
            before.position[400].y = std::nanf("");
            writePool(before);
        }
        // The first splat makes the sort's arrays; the second, of the same particles, is the one measured:
        // the reorder moves every channel with no array beyond what the pool and the sort already hold.
        sortedSplat();
        writePool(before);
        const std::size_t held = kfxsim::liveAllocations().deviceBytes;
        kfxsim::resetPeakDeviceBytes();
        sortedSplat();
        EXPECT_EQ(kfxsim::liveAllocations().peakDeviceBytes, held) << c.name << ": the reorder allocated";
        const PoolCopy after = readPool();
        const std::vector<std::int32_t> order = readDevice(g_solver.particleSort.order, c.count);
        ASSERT_EQ(g_solver.pool.live, c.count) << c.name;

        std::vector<std::int32_t> taken(order);
        std::sort(taken.begin(), taken.end());
        for (int n = 0; n < c.count; ++n)
            ASSERT_EQ(taken[std::size_t(n)], n) << c.name << ": the order is a permutation";
        long long lastCell = -1;
        for (std::size_t s = 0; s < order.size(); ++s) {
            const std::size_t q = std::size_t(order[s]);
            ASSERT_TRUE(sameBits(after.position[s], before.position[q])) << c.name << ", slot " << s;
            ASSERT_TRUE(sameBits(after.velocity[s], before.velocity[q])) << c.name << ", slot " << s;
            ASSERT_EQ(after.fuel[s], before.fuel[q]) << c.name << ", slot " << s;
            ASSERT_EQ(after.wetness[s], before.wetness[q]) << c.name << ", slot " << s;
            ASSERT_EQ(after.flags[s], before.flags[q]) << c.name << ", slot " << s;
            ASSERT_EQ(after.id[s], before.id[q]) << c.name << ", slot " << s;
            for (int k = 0; k < 12; ++k)
                ASSERT_EQ(after.deformation[12 * s + k], before.deformation[12 * q + k])
                    << c.name << ", slot " << s;
            for (int k = 0; k < 9; ++k)
                ASSERT_EQ(after.apic[9 * s + k], before.apic[9 * q + k]) << c.name << ", slot " << s;
            ASSERT_TRUE(sameBits(after.clusterRest[s], before.clusterRest[q])) << c.name << ", slot " << s;
            const float4 p = after.position[s];
            const long long cell = FluidCuda::clampedCellOf(grid(), make_float3(p.x, p.y, p.z));
            ASSERT_GE(cell, lastCell) << c.name << ": slot " << s << " is out of cell order";
            lastCell = cell;
        }
        EXPECT_EQ(getNextParticleId(), static_cast<int>(7000 + 3 * c.count - 2)) << c.name;
    }
}

// The optional arrays a step keeps for the particles take one copy each on the device, save the deformation
// gradient, which compaction writes into its swap: nothing is held for the reorder.
TEST_F(ParticleReorderTest, TheOptionalArraysHoldNoSecondCopyForTheReorder) {
    setUpPool(9, 7, 6, true);
    FluidCuda::ParticlePool& pool = g_solver.pool;
    FluidCuda::deviceFree(pool.clusterRest);
    pool.clusterRestSlots = 0;
    std::vector<float4> positions(100, make_float4(0.0f, 1.0f, 2.5f, 0.0f));
    ASSERT_TRUE(uploadParticles(positions.data(), positions.data(), 100, nullptr));
    const std::size_t withoutThem = kfxsim::liveAllocations().deviceBytes;
    FluidCuda::keepOptionalParticleArrays(g_solver, true, true);
    ASSERT_EQ(FluidCuda::deviceAlloc(pool.clusterRest, pool.capacity), cudaSuccess);
    pool.clusterRestSlots = pool.capacity;
    const std::size_t perSlot = 2 * 12 * sizeof(float) + 9 * sizeof(float) + sizeof(float4);
    EXPECT_EQ(kfxsim::liveAllocations().deviceBytes - withoutThem, perSlot * std::size_t(pool.capacity));
}

// A pool kept in its order is read through the sort's order: the splat takes every sum in the same order as
// the reordered pool's splat does.
TEST_F(ParticleReorderTest, APoolKeptInItsOrderIsReadThroughTheSortWithTheSameSums) {
    setUpPool(9, 7, 6, false);
    const PoolCopy before = distinctParticles(2500, 5);
    sortedSplat();
    const std::vector<float> throughTheOrder = faceSums();
    const PoolCopy after = readPool();
    for (std::size_t n = 0; n < before.position.size(); ++n) {
        ASSERT_TRUE(sameBits(after.position[n], before.position[n])) << "particle " << n;
        ASSERT_EQ(after.id[n], before.id[n]) << "particle " << n;
    }

    g_solver.particleSort.keepPoolOrder = false;
    sortedSplat();
    EXPECT_EQ(faceSums(), throughTheOrder);
    EXPECT_NE(readDevice(g_solver.pool.id, 2500), before.id) << "the pool is in cell order now";
}

// The fill's splat of the sorted pool, in block colours adding in place, gives the surface level its splat
// of the pool in windows gives, bit for bit: with the pool in cell order and read through the sort's order,
// with particles beyond the grid's sides and corners against a wall of solid cells, collider cells (1) in
// its lower half and cells beyond a domain's end (kDomainWallCell) in its upper.
TEST_F(ParticleReorderTest, TheSortedFillSplatGivesTheLevelOfTheWindowedOne) {
    for (const bool reordered : {true, false}) {
        SCOPED_TRACE(reordered ? "in cell order" : "through the order");
        setUpPool(13, 11, 9, reordered);
        const GridP& g = grid();
        std::vector<std::uint8_t> solid(static_cast<std::size_t>(cellCountOf(g)), 0);
        for (int k = 0; k < g.nz; ++k)
            for (int j = 2; j < 7; ++j)
                solid[static_cast<std::size_t>(cellIndex(g, 6, j, k))] =
                    k < g.nz / 2 ? 1 : FluidCuda::kDomainWallCell;
        writeDevice(mac().solidMask, solid);
        distinctParticles(3000, 11);
        FluidCuda::clearSplat(mac(), g);
        const FluidCuda::SortedPool sorted =
            FluidCuda::splatParticles(g_solver.pool, mac(), g, &g_solver.particleSort);
        ASSERT_NE(sorted.cellStart, nullptr);
        EXPECT_EQ(sorted.order == nullptr, reordered);
        FluidCuda::measureSurfaceLevel(g_solver, false, sorted);
        const std::vector<float> inColours = readDevice(mac().surfaceLevel, cellCountOf(g));
        FluidCuda::measureSurfaceLevel(g_solver, false, FluidCuda::SortedPool{});
        const std::vector<float> inWindows = readDevice(mac().surfaceLevel, cellCountOf(g));
        int between = 0;
        for (std::size_t c = 0; c < inWindows.size(); ++c) {
            ASSERT_TRUE(sameBits(inColours[c], inWindows[c])) << "cell " << c;
            between += std::fabs(inWindows[c]) < 0.99f;
        }
        EXPECT_GT(between, cellCountOf(g) / 4) << "most cells partly filled, so a lost weight would show";
    }
}

// A slumping column stepped with the reorder and with the pool kept in its order: the same particles survive,
// each with its id, at the same place and speed up to float summation order.
TEST_F(ParticleReorderTest, FramesSteppedWithAndWithoutTheReorderAgreeParticleByParticle) {
    struct Case {
        const char* name;
        int openSides; // bit 1: the +x side is open
        bool apic;
    };
    const Case cases[] = {
        {"closed tank", 0, false},
        {"through an open side", 2, false},
        {"affine transfer", 0, true},
    };
    struct Particle {
        float4 position, velocity;
    };
    for (const Case& c : cases) {
        const auto run = [&](bool reorder) {
            setUpPool(12, 6, 8, reorder, 0.05f); // small cells, so that particles cross several
            const GridP& g = grid();
            // Shuffled, so that the reorder has work to do and the two runs sum each cell in other orders.
            std::vector<float4> column = latticeParticles(g, make_int3(6, 0, 0), make_int3(12, 6, 6));
            std::shuffle(column.begin(), column.end(), std::mt19937(7));
            const std::vector<float4> velocities(column.size(), make_float4(0.0f, 0.0f, 0.0f, 0.5f));
            EXPECT_TRUE(
                uploadParticles(column.data(), velocities.data(), static_cast<int>(column.size()), nullptr));
            StepParams p{};
            p.dt = 1.0f / 30.0f;
            p.minSubsteps = 2;
            p.maxSubsteps = 8;
            p.cfl = 1.0f;
            p.gravity = 9.8f;
            p.gravityVector[2] = -9.8f;
            p.gravityVector[0] = 6.0f; // towards the open side
            p.flipRatio = 0.95f;
            p.pressureSolver = 1;
            p.pressureIters = 200;
            p.openSides = c.openSides;
            p.apic = c.apic;
            p.rk2 = 1;
            for (int frame = 0; frame < 4; ++frame)
                EXPECT_TRUE(stepFrame(&p)) << c.name;
            const long long live = g_solver.pool.live;
            const std::vector<float4> position = readDevice(g_solver.pool.position, live);
            const std::vector<float4> velocity = readDevice(g_solver.pool.velocity, live);
            const std::vector<std::uint32_t> id = readDevice(g_solver.pool.id, live);
            // The upload numbered the shuffled particles in pool order. Without the reorder a closed tank
            // keeps that order; through an open side the compaction appends survivors in whatever order its
            // blocks run, so only the reorder's run says anything there.
            if (reorder || !c.openSides) {
                EXPECT_NE(std::is_sorted(id.begin(), id.end()), reorder) << c.name << ": reordered or not";
            }
            std::map<std::uint32_t, Particle> byId;
            for (std::size_t n = 0; n < id.size(); ++n)
                byId[id[n]] = Particle{position[n], velocity[n]};
            EXPECT_EQ(byId.size(), id.size()) << c.name << ": ids stay unique";
            return byId;
        };
        const std::map<std::uint32_t, Particle> reordered = run(true), kept = run(false);
        ASSERT_EQ(reordered.size(), kept.size()) << c.name;
        float worstPosition = 0.0f, worstVelocity = 0.0f;
        for (const auto& [id, a] : reordered) {
            const auto b = kept.find(id);
            ASSERT_NE(b, kept.end()) << c.name << ": particle " << id;
            worstPosition = std::max({worstPosition, std::fabs(a.position.x - b->second.position.x),
                                      std::fabs(a.position.y - b->second.position.y),
                                      std::fabs(a.position.z - b->second.position.z)});
            worstVelocity = std::max({worstVelocity, std::fabs(a.velocity.x - b->second.velocity.x),
                                      std::fabs(a.velocity.y - b->second.velocity.y),
                                      std::fabs(a.velocity.z - b->second.velocity.z)});
            ASSERT_EQ(a.velocity.w, b->second.velocity.w) << c.name << ": particle " << id << "'s birth key";
        }
        EXPECT_LT(worstPosition, 1e-5f) << c.name;
        EXPECT_LT(worstVelocity, 1e-4f) << c.name;
        if (c.openSides) {
            EXPECT_LT(reordered.size(), 6u * 6u * 6u * 8u) << c.name << ": some particles left";
        }
    }
}

} // namespace
