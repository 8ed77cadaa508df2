// Compaction keeps every channel of its survivors and counts its losses; the ejection moves particles out
// of solids to the nearest free cell or removes them; a failed pass loses nobody.
#include "emitter_test_support.h"

#include "solver/core/step_params.h"
#include "solver/core/event_log.h"

#include "platform/cuda/kfx_sim_device.h"
#include "tests/process_buffers.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <map>

using namespace emittest;

namespace {

// Adds the helpers these tests share: particles keyed by id, single ledger entries, solid masks
// with a known velocity per cell, and a count of logged cuda errors.
class CompactionTest : public EmitterFixture {
protected:
    // One particle's copy of every channel compared across a compaction; deformation holds its 12
    // floats.
    struct Particle {
        float4 position, velocity;
        float fuel, wetness;
        std::uint32_t flags;
        std::vector<float> deformation;
    };

    // The live particles by id, with every channel a compaction copies.
    std::map<std::uint32_t, Particle> particlesById() {
        const PoolCopy pool = readPool();
        const auto deformation = steptest::readDevice(g_solver.pool.deformation, 12ll * g_solver.pool.live);
        std::map<std::uint32_t, Particle> byId;
        // Keying by id lets survivors be matched to their old values whatever slot the compaction
        // moved them to.
        for (std::size_t i = 0; i < pool.id.size(); ++i)
            byId[pool.id[i]] = {
                pool.position[i],
                pool.velocity[i],
                pool.fuel[i],
                pool.wetness[i],
                pool.flags[i],
                std::vector<float>(deformation.begin() + 12 * i, deformation.begin() + 12 * i + 12)};
        return byId;
    }

    static unsigned long long ledger(int entry) {
        // getParticleLedger fills all four counters at once, so entry must be 0 to 3; these tests
        // read entry 2 after open-side removals and entry 3 after ejections and purges.
        unsigned long long l[4] = {};
        getParticleLedger(l[0], l[1], l[2], l[3]);
        return l[entry];
    }

    // Every cell of the grid solid except the listed ones, each solid cell moving at (cell index, 0, -1).
    void solidExcept(const std::vector<int3>& open) {
        const GridP& g = grid();
        const long long cells = cellCountOf(g);
        std::vector<std::uint8_t> solid(static_cast<std::size_t>(cells), 1);
        for (int3 c : open)
            solid[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))] = 0;
        // x carries the cell's own index so a test can tell which cell's velocity a particle took;
        // y stays zero and z is -1.
        std::vector<float> velocity(static_cast<std::size_t>(3 * cells));
        for (long long c = 0; c < cells; ++c) {
            velocity[3 * c] = static_cast<float>(c);
            velocity[3 * c + 2] = -1.0f;
        }
        ASSERT_TRUE(uploadSolidMask(solid.data()));
        ASSERT_TRUE(uploadExclusionMask(solid.data()));
        ASSERT_TRUE(uploadSolidVelocity(velocity.data()));
    }

    // The "cuda" errors of a private event-log session opened by the test.
    static int cudaErrorsLogged() {
        int errors = 0;
        for (const EventEntry& e : readEventRing())
            errors += e.level == kEventError && std::strcmp(e.tag, "cuda") == 0;
        return errors;
    }

    void clearColliders() {
        clearSolidMask();
        const std::vector<std::uint8_t> none(static_cast<std::size_t>(cellCountOf(grid())), 0);
        ASSERT_TRUE(uploadExclusionMask(none.data()));
    }
};

TEST_F(CompactionTest, SurvivorsKeepEveryChannelAndTheRestartedFieldsReadZero) {
    setUpGrid(8, 8, 8, 200000, true);
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(4, 4, 2), 4), 128);
    // Fills the optional channels with 0.7 over the whole pool, so a channel the compaction
    // neither copies nor resets shows up.
    leaveStaleSideChannels();
    FluidCuda::ParticlePool& pool = g_solver.pool;
    std::vector<float> wetness(128), deformation(12 * 128);
    // A distinct wetness and deformation per particle, so a value copied from the wrong slot would
    // not match.
    for (int i = 0; i < 128; ++i) {
        wetness[i] = 0.01f * i;
        for (int k = 0; k < 12; ++k)
            deformation[12 * i + k] = i + 0.01f * k;
    }
    steptest::writeDevice(pool.wetness, wetness);
    steptest::writeDevice(pool.deformation, deformation);
    // Every third particle has left through an open side; one sits just inside the two-cell margin.
    std::vector<float4> positions = steptest::readDevice(pool.position, 128);
    const GridP& g = grid();
    // Indices 0, 3, ..., 126 are 43 particles, placed 2.1 cells left of the grid origin.
    for (int i = 0; i < 128; i += 3)
        positions[i].x = g.ox - 2.1f * g.h;
    // Particle 1, not a multiple of 3, sits only 1.9 cells out and must survive.
    positions[1].x = g.ox - 1.9f * g.h;
    steptest::writeDevice(pool.position, positions);
    std::map<std::uint32_t, Particle> expected = particlesById();
    // The expected survivors come from the same markedGone test the pass uses; erase returns the
    // next iterator.
    for (auto it = expected.begin(); it != expected.end();)
        it = FluidCuda::markedGone(g, it->second.position.x) ? expected.erase(it) : std::next(it);
    ASSERT_EQ(expected.size(), 128u - 43u);

    FluidCuda::removeParticlesGone(g_solver);

    EXPECT_EQ(getParticleCount(), 85);
    // 128 - 43 = 85 stay, and ledger entry 2 counts the 43 removed.
    EXPECT_EQ(ledger(2), 43u);
    const std::map<std::uint32_t, Particle> survivors = particlesById();
    ASSERT_EQ(survivors.size(), expected.size());
    for (const auto& [id, want] : expected) {
        const Particle& got = survivors.at(id);
        // memcmp compares the float bits, so even the sign of a zero must carry over.
        EXPECT_EQ(std::memcmp(&got.position, &want.position, sizeof(float4)), 0) << id;
        EXPECT_EQ(std::memcmp(&got.velocity, &want.velocity, sizeof(float4)), 0) << id;
        EXPECT_EQ(got.fuel, want.fuel);
        EXPECT_EQ(got.wetness, want.wetness);
        EXPECT_EQ(got.flags, want.flags);
        EXPECT_EQ(got.deformation, want.deformation) << id;
    }
    // Over every APIC and cluster rest slot, not only the live ones: the 0.7 and 1.0 left earlier
    // must read zero after the pass.
    for (float a : steptest::readDevice(pool.apic, 9ll * pool.apicSlots))
        ASSERT_EQ(a, 0.0f);
    for (const float4& r : steptest::readDevice(pool.clusterRest, pool.clusterRestSlots))
        ASSERT_EQ(r.w, 0.0f);
}

TEST_F(CompactionTest, EjectionMovesToTheNearestFreeCellOrRemoves) {
    struct Case {
        const char* name;
        std::vector<int3> open;
        bool moved;
        int3 to;
    };
    // (7, 7, 5) is sqrt 8, about 2.83 cells away, against 3 for (8, 5, 5); (6, 5, 5) and (4, 5, 5)
    // are both one cell away and the lower x wins; (9, 5, 5) is four away.
    const Case cases[] = {
        {"(2, 2, 0) away is nearer than (3, 0, 0)",
         {make_int3(8, 5, 5), make_int3(7, 7, 5)},
         true,
         make_int3(7, 7, 5)},
        {"ties go to the first in z, y, x order",
         {make_int3(6, 5, 5), make_int3(4, 5, 5)},
         true,
         make_int3(4, 5, 5)},
        {"nothing free within three cells", {make_int3(9, 5, 5)}, false, make_int3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        setUpGrid(12, 12, 12);
        // One particle at the centre of cell (5, 5, 5), one in the free cell (0, 0, 0) that stays as it was.
        const GridP& g = grid();
        placeParticles({make_float4(2.75f, 2.75f, 2.75f, 0.3f), make_float4(0.25f, 0.25f, 0.25f, 0.5f)},
                       make_float3(1, 2, 3));
        std::vector<int3> open = c.open;
        // Cell (0, 0, 0) stays free in every case, so the second particle is never ejected.
        open.push_back(make_int3(0, 0, 0));
        solidExcept(open);
        const unsigned long long ledgerBefore = ledger(3);
        // The call returns how many it removed: 0 when the particle moved, 1 when it went.
        EXPECT_EQ(ejectParticlesFromSolids(), c.moved ? 0 : 1) << c.name;
        long long solidCells = 0;
        int found = 0, removed = 0;
        ASSERT_TRUE(getEjectStats(solidCells, found, removed));
        EXPECT_EQ(found, 1) << c.name;
        EXPECT_EQ(removed, c.moved ? 0 : 1) << c.name;
        // Every cell but the open ones counts: 1728 - 3 = 1725 in the first two cases, 1726 in the
        // third.
        EXPECT_EQ(solidCells, cellCountOf(g) - static_cast<long long>(c.open.size()) - 1) << c.name;
        EXPECT_EQ(ledger(3) - ledgerBefore, c.moved ? 0u : 1u) << c.name;
        const PoolCopy pool = readPool();
        ASSERT_EQ(pool.position.size(), c.moved ? 2u : 1u) << c.name;
        for (std::size_t i = 0; i < pool.position.size(); ++i) {
            const float4 p = pool.position[i], v = pool.velocity[i];
            // Temperature 0.5 marks the particle that started free; it keeps position x 0.25 and
            // velocity x 1.
            if (p.w == 0.5f) {
                EXPECT_EQ(p.x, 0.25f) << c.name;
                EXPECT_EQ(v.x, 1.0f) << c.name;
                continue;
            }
            // A moved particle lands on its new cell's centre and takes the solid velocity of cell
            // (5, 5, 5), whose x is that cell's index.
            EXPECT_EQ(p.x, g.ox + (c.to.x + 0.5f) * g.h) << c.name;
            EXPECT_EQ(p.y, g.oy + (c.to.y + 0.5f) * g.h) << c.name;
            EXPECT_EQ(p.z, g.oz + (c.to.z + 0.5f) * g.h) << c.name;
            EXPECT_EQ(p.w, 0.3f) << c.name;
            EXPECT_EQ(v.x, static_cast<float>(cellIndex(g, 5, 5, 5))) << "the velocity of the cell it was in";
            EXPECT_EQ(v.z, -1.0f) << c.name;
        }
    }
}

TEST_F(CompactionTest, WhenEveryParticleMustGoThePoolEmpties) {
    setUpGrid(8, 8, 8);
    // 8 x 8 x 2 cells at 2 a cell give 256, all in layers z 0 and 1.
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(8, 8, 2), 2), 256);
    // The only free cell, (7, 7, 7), is at least six layers above any particle, beyond the
    // three-cell search, so all 256 go.
    solidExcept({make_int3(7, 7, 7)});
    EXPECT_EQ(ejectParticlesFromSolids(), 256);
    EXPECT_EQ(getParticleCount(), 0);
    EXPECT_EQ(ledger(3), 256u);

    clearColliders();
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(8, 8, 2), 2), 256);
    // With only (0, 0, 0) free, compactDeadParticles returns the 2 survivors there and ledger
    // entry 3 reads 254.
    solidExcept({make_int3(0, 0, 0)});
    EXPECT_EQ(compactDeadParticles(), 2);
    EXPECT_EQ(ledger(3), 254u);
    // Closing that cell too removes the last 2, bringing entry 3 to 256.
    solidExcept({make_int3(7, 7, 7)});
    EXPECT_EQ(compactDeadParticles(), 0);
    EXPECT_EQ(ledger(3), 256u);
    EXPECT_EQ(ejectParticlesFromSolids(), 0) << "an empty pool has nothing to eject";
}

TEST_F(CompactionTest, StepRemovesWhatLeavesThroughAnOpenSide) {
    setUpGrid(8, 8, 8);
    // Fill x cells 4 to 7 and send every particle at 40 along +x, so some cross that side within
    // one frame.
    ASSERT_EQ(fillCells(make_int3(4, 0, 0), make_int3(8, 8, 2), 2), 128);
    std::vector<float4> velocity(128, make_float4(40.0f, 0.0f, 0.0f, 0.5f));
    steptest::writeDevice(g_solver.pool.velocity, velocity);
    StepParams p = restingParams();
    p.openSides = 1 << 1; // the +x side
    ASSERT_TRUE(stepFrame(&p));
    const int live = getParticleCount();
    EXPECT_LT(live, 128);
    // Entry 2 matches exactly the number lost, and no particle left in the pool is still marked
    // gone.
    EXPECT_EQ(ledger(2), static_cast<unsigned long long>(128 - live));
    for (const float4& q : readPool().position)
        EXPECT_FALSE(FluidCuda::markedGone(grid(), q.x));
}

TEST_F(CompactionTest, FailedLaunchKeepsEveryParticle) {
    // A per-process folder under the test temp dir; LOCALAPPDATA pointing at it gives the reopened
    // event session a log of its own.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("kfx_compaction_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    setenv("LOCALAPPDATA", folder.c_str(), 1);
    closeEventSession();
    openEventSession();
    struct Case {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {{"purge", [] { compactDeadParticles(); }},
                          {"open sides", [] { FluidCuda::removeParticlesGone(g_solver); }}};
    for (const Case& c : cases) {
        setUpGrid(8, 8, 8);
        ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(8, 8, 2), 2), 256);
        // Every cell solid, so a purge that ran would remove all 256.
        solidExcept({});
        const int errors = cudaErrorsLogged();
        // The next kernel launch fails; the pass must keep all 256 and log exactly one cuda error.
        kfxsim::raiseAtNextLaunch(cudaErrorLaunchFailure);
        c.run();
        EXPECT_EQ(getParticleCount(), 256) << c.name;
        EXPECT_EQ(cudaErrorsLogged(), errors + 1) << c.name;
        // Releasing the solver and process buffers and resetting the simulated device lets the
        // next case start without the failure's leftovers.
        releaseSolver();
        releaseProcessBuffers();
        kfxsim::resetDevice();
    }
    closeEventSession();
    std::filesystem::remove_all(folder);
}

} // namespace
