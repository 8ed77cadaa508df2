// The shape emitter: how many particles each shape adds and where, their velocity and spread along the
// path, the transform, the cells it must skip, a full pool, and the fresh channels of every new particle.
#include "emitter_test_support.h"

#include <climits>
#include <cmath>

using namespace emittest;

namespace {

class ShapeEmitterTest : public EmitterFixture {};

// Pairs an emit mode with the test its particles must pass.
struct ShapeCase {
    const char* name;
    int mode;
    // Whether the local point q (before the transform) lies in the shape of the box (1, 2, 1)-(5, 6, 3).
    bool (*inside)(float3 q);
};

bool inBox(float3 q) {
    return q.x >= 1.0f && q.x <= 5.0f && q.y >= 2.0f && q.y <= 6.0f && q.z >= 1.0f && q.z <= 3.0f;
}
// The box's half extents are 2, 2 and 1; the 1e-5 allows for rounding at the surface.
bool inSphere(float3 q) { // centre (3, 4, 2), radius = the smallest half extent, 1
    const float dx = q.x - 3.0f, dy = q.y - 4.0f, dz = q.z - 2.0f;
    return dx * dx + dy * dy + dz * dz <= 1.0f + 1e-5f;
}
// The layer spans z from 2.84 up to the box top at 3.
bool inTopLayer(float3 q) { // depth max(0.06 x 2, 0.02 x 8) = 0.16 under the top
    return inBox(q) && q.z >= 3.0f - 0.16f - 1e-5f;
}

TEST_F(ShapeEmitterTest, EachShapeAddsItsCountInsideItselfEveryCall) {
    const ShapeCase cases[] = {{"box", kEmitBox, inBox},
                               {"sphere", kEmitSphere, inSphere},
                               {"top layer", kEmitTopLayer, inTopLayer},
                               {"unknown mode is a box", 7, inBox}};
    for (const ShapeCase& c : cases) {
        setUpGrid(16, 16, 16);
        // The return is cumulative: 300 after the first call, 600 after the second with a new
        // seed; mode 7 falls back to the box.
        for (int call = 1; call <= 2; ++call)
            EXPECT_EQ(
                emitFromShape(1, 2, 1, 5, 6, 3, nullptr, 0, 0, -1, 0.0f, 300, 11u * call, c.mode, 0.25f),
                300 * call)
                << c.name;
        const PoolCopy pool = readPool();
        for (std::size_t i = 0; i < pool.position.size(); ++i) {
            const float4 p = pool.position[i];
            EXPECT_TRUE(c.inside(make_float3(p.x, p.y, p.z)))
                << c.name << " " << p.x << " " << p.y << " " << p.z;
            // Each new particle takes the given temperature 0.25, full fuel and no flags.
            EXPECT_EQ(p.w, 0.25f) << c.name;
            EXPECT_EQ(pool.fuel[i], 1.0f) << c.name;
            EXPECT_EQ(pool.flags[i], 0u) << c.name;
        }
    }
}

TEST_F(ShapeEmitterTest, ParticlesMoveAlongTheDirectionWithJitterAndSpreadBackAlongTheirPath) {
    setUpGrid(16, 16, 16);
    g_solver.stats.lastFrameDt = 0.1f;
    // Box (3, 3, 6)-(5, 5, 7) at speed 10 downward; velocity stays within 0.5 of (0, 0, -10) and w
    // within [0, 1).
    ASSERT_EQ(emitFromShape(3, 3, 6, 5, 5, 7, nullptr, 0, 0, -1, 10.0f, 400, 5u, kEmitBox, 0.0f), 400);
    const PoolCopy pool = readPool();
    for (std::size_t i = 0; i < pool.position.size(); ++i) {
        const float4 v = pool.velocity[i], p = pool.position[i];
        EXPECT_LE(std::fabs(v.x), 0.5f);
        EXPECT_LE(std::fabs(v.y), 0.5f);
        EXPECT_LE(std::fabs(v.z + 10.0f), 0.5f);
        EXPECT_GE(v.w, 0.0f);
        EXPECT_LT(v.w, 1.0f);
        // Pulled back against a downward velocity of about 10 by up to one frame of 0.1 s.
        EXPECT_GE(p.z, 6.0f - 1e-4f);
        // 10 x 0.1 s puts particles up to 1 above the top at 7, with 0.05 slack; x may spread 0.06
        // past the box.
        EXPECT_LE(p.z, 7.0f + 1.05f);
        EXPECT_GE(p.x, 3.0f - 0.06f);
        EXPECT_LE(p.x, 5.0f + 0.06f);
    }
    float highest = 0.0f;
    for (const float4& p : pool.position)
        highest = std::fmax(highest, p.z);
    EXPECT_GT(highest, 7.5f) << "the spread reaches well up the path";
}

TEST_F(ShapeEmitterTest, TransformPlacesTheBoxInTheWorld) {
    setUpGrid(16, 16, 16);
    // Local x becomes world y, local y world -x, then moved to (6, 1, 2).
    const EmitTM turned{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {6, 1, 2}}};
    // A world point is (6 - y, 1 + x, 2 + z), so local x 0..2, y 0..3, z 0..1 lands in x 3..6, y
    // 1..3, z 2..3.
    ASSERT_EQ(emitFromShape(0, 0, 0, 2, 3, 1, &turned, 0, 0, 1, 0.0f, 200, 3u, kEmitBox, 0.0f), 200);
    for (const float4& p : readPool().position) {
        EXPECT_GE(p.x, 3.0f - 1e-4f);
        EXPECT_LE(p.x, 6.0f + 1e-4f);
        EXPECT_GE(p.y, 1.0f - 1e-4f);
        EXPECT_LE(p.y, 3.0f + 1e-4f);
        EXPECT_GE(p.z, 2.0f - 1e-4f);
        EXPECT_LE(p.z, 3.0f + 1e-4f);
    }
}

TEST_F(ShapeEmitterTest, FlatSphereStartsEveryParticleAtItsCentre) {
    setUpGrid(16, 16, 16);
    // z runs 3 to 3, so the smallest half extent, and with it the radius, is 0 and all 50 sit at
    // (3, 3, 3).
    ASSERT_EQ(emitFromShape(2, 2, 3, 4, 4, 3, nullptr, 0, 0, 1, 0.0f, 50, 9u, kEmitSphere, 0.0f), 50);
    for (const float4& p : readPool().position) {
        EXPECT_FLOAT_EQ(p.x, 3.0f);
        EXPECT_FLOAT_EQ(p.y, 3.0f);
        EXPECT_FLOAT_EQ(p.z, 3.0f);
    }
}

TEST_F(ShapeEmitterTest, NothingComesWhereItCannotGo) {
    struct Case {
        const char* name;
        float x0, x1; // the box's x span (y 1..3, z 1..3)
        int crowding; // every cell's count at the last transfer
        bool solid;   // the whole grid solid
        int maxParticles;
    };
    // Six particles a cell at the last transfer blocks a cell; the last case's pool of 64 is
    // already full.
    const Case cases[] = {{"box outside the grid", 9.0f, 12.0f, 0, false, 200000},
                          {"box below the origin", -3.0f, -0.01f, 0, false, 200000},
                          {"crowded cells", 1.0f, 3.0f, 6, false, 200000},
                          {"solid cells", 1.0f, 3.0f, 0, true, 200000},
                          {"full pool", 1.0f, 3.0f, 0, false, 64}};
    for (const Case& c : cases) {
        setUpGrid(16, 16, 16, c.maxParticles);
        ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(4, 4, 1), 4), 64) << c.name;
        setCellCounts(c.crowding);
        if (c.solid) makeSolid(make_int3(0, 0, 0), make_int3(16, 16, 16));
        // The return is the live count: each case keeps the 64 filled and adds none.
        EXPECT_EQ(emitFromShape(c.x0, 1, 1, c.x1, 3, 3, nullptr, 0, 0, 1, 0.0f, 100, 1u, kEmitBox, 0.0f), 64)
            << c.name;
        EXPECT_EQ(getParticleCount(), 64) << c.name;
    }
    setUpGrid(16, 16, 16);
    // Five a cell still admits all 100, so the limit lies between five and six.
    setCellCounts(5);
    EXPECT_EQ(emitFromShape(1, 1, 1, 3, 3, 3, nullptr, 0, 0, 1, 0.0f, 100, 1u, kEmitBox, 0.0f), 100)
        << "cells with five particles still take more";
}

TEST_F(ShapeEmitterTest, HugeCountFillsExactlyTheRoomLeft) {
    setUpGrid(16, 16, 16, 5000);
    for (const int mode : {kEmitBox, kEmitSphere}) {
        // INT_MAX asked of a 5000-particle pool adds exactly 5000 for either shape; the grid is
        // rebuilt empty between modes.
        EXPECT_EQ(emitFromShape(0, 0, 0, 8, 8, 8, nullptr, 0, 0, 1, 0.0f, INT_MAX, 2u, mode, 0.0f), 5000);
        setUpGrid(16, 16, 16, 5000);
    }
}

TEST_F(ShapeEmitterTest, NewParticlesInheritNothingFromTheirSlots) {
    setUpGrid(16, 16, 16);
    // Slots start at 0.7 everywhere, so any channel not reset on emission shows.
    leaveStaleSideChannels();
    ASSERT_EQ(emitFromShape(1, 1, 1, 3, 3, 3, nullptr, 0, 0, 1, 0.0f, 100, 1u, kEmitBox, 0.0f), 100);
    const FluidCuda::ParticlePool& pool = g_solver.pool;
    for (float w : readPool().wetness)
        EXPECT_EQ(w, 0.0f);
    const auto deformation = steptest::readDevice(pool.deformation, 12 * 100);
    const auto apic = steptest::readDevice(pool.apic, 9 * 100);
    const auto rest = steptest::readDevice(pool.clusterRest, 100);
    for (int i = 0; i < 100; ++i) {
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(deformation[12 * i + k], k == 10 ? 1.0f : 0.0f) << "slot " << i << " value " << k;
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(apic[9 * i + k], 0.0f);
        EXPECT_EQ(rest[i].w, 0.0f);
    }
}

TEST(ShapeEmitterWithoutSolver, ReturnsNothing) {
    // With the solver released the emitter returns 0.
    releaseSolver();
    EXPECT_EQ(emitFromShape(0, 0, 0, 1, 1, 1, nullptr, 0, 0, 1, 1.0f, 10, 1u, kEmitBox, 0.0f), 0);
}

} // namespace
