// Material emission tops marked cells up to the rest density and reports what did not fit; stamping
// relabels exactly the particles in marked cells; one id is never handed out twice by any appender.
#include "emitter_test_support.h"

#include "particles/material_table.h"

#include <algorithm>
#include <set>

using namespace emittest;

namespace {

// Puts the material table back to its defaults after the base setup, so each test starts from the
// same slots.
class MaterialEmissionTest : public EmitterFixture {
protected:
    void SetUp() override {
        EmitterFixture::SetUp();
        setMaterialDefaults();
    }
};

TEST_F(MaterialEmissionTest, CellsAreToppedUpToTheLastFillsDensity) {
    setUpGrid(8, 8, 8);
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(2, 1, 1), 8), 16); // cells (0,0,0) and (1,0,0)
    // Records the per-cell density of the last fill, 8 here, as the level emission tops cells up
    // to.
    ASSERT_TRUE(refreshCellDensity());
    const auto mask = maskOf({make_int3(0, 0, 0), make_int3(4, 4, 4), make_int3(5, 4, 4)});
    int overflow = 7;
    // Asking 16 a cell: (0, 0, 0) already holds 8 and takes none, the two empty cells take 8 each;
    // overflow is overwritten from 7 to 0.
    EXPECT_EQ(emitMaterialFromMask(mask.data(), 3, 16, 0.5f, 0.0f, -2.0f, 99u, overflow), 2 * 8)
        << "a full cell takes nothing, an empty one 8 of the 16 asked for";
    EXPECT_EQ(overflow, 0);
    const GridP& g = grid();
    const PoolCopy pool = readPool();
    const std::vector<int> histogram = cellHistogram(g, pool.position);
    EXPECT_EQ(histogram[cellIndex(g, 0, 0, 0)], 8);
    EXPECT_EQ(histogram[cellIndex(g, 4, 4, 4)], 8);
    EXPECT_EQ(histogram[cellIndex(g, 5, 4, 4)], 8);
    // Slots from 16 on are the new particles: material 3 in the flag bits from bit 4 up, no fuel,
    // zero temperature, the given velocity.
    for (std::size_t i = 16; i < pool.position.size(); ++i) {
        EXPECT_EQ(pool.flags[i], 3u << 4);
        EXPECT_EQ(pool.fuel[i], 0.0f);
        EXPECT_EQ(pool.position[i].w, 0.0f);
        EXPECT_EQ(pool.velocity[i].x, 0.5f);
        EXPECT_EQ(pool.velocity[i].z, -2.0f);
    }
    // Reads one past the highest material index used: 4 here, 6 after index 5 below, 1 when none
    // is used.
    EXPECT_EQ(getMaterialsInUse(), 4);
}

TEST_F(MaterialEmissionTest, HeatFollowsTheTemperatureSwitch) {
    for (const bool temperature : {false, true}) {
        setUpGrid(8, 8, 8);
        applySubstancePreset(1); // LAVA, initial heat 1, in slot 2
        // Heat is given only with the temperature switch on.
        g_solver.stats.temperatureOn = temperature;
        const auto mask = maskOf({make_int3(2, 2, 2)});
        int overflow = 0;
        ASSERT_EQ(emitMaterialFromMask(mask.data(), 2, 4, 0, 0, 0, 1u, overflow), 4);
        for (const float4& p : readPool().position)
            EXPECT_EQ(p.w, temperature ? 1.0f : 0.0f);
    }
}

TEST_F(MaterialEmissionTest, WhatDidNotFitIsReported) {
    setUpGrid(8, 8, 8, 20);
    const auto mask = maskOf({make_int3(1, 1, 1), make_int3(2, 1, 1), make_int3(3, 1, 1)});
    int overflow = 0;
    // The pool holds 20, so of the 24 asked for three cells 20 fit and overflow reports 4.
    EXPECT_EQ(emitMaterialFromMask(mask.data(), 1, 8, 0, 0, 0, 1u, overflow), 20);
    EXPECT_EQ(overflow, 4);
    // With the pool already full nothing is added and overflow reads -1.
    EXPECT_EQ(emitMaterialFromMask(mask.data(), 1, 8, 0, 0, 0, 2u, overflow), 0);
    EXPECT_EQ(overflow, -1);
    EXPECT_EQ(getParticleCount(), 20);
}

TEST_F(MaterialEmissionTest, OutOfRangeRequestsChangeNothing) {
    setUpGrid(8, 8, 8);
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(2, 2, 2), 8), 64);
    const auto mask = maskOf({make_int3(0, 0, 0), make_int3(5, 5, 5)});
    int overflow = 3;
    // Indices -1 and 16 are rejected by both calls, and emission sets overflow to 0.
    for (const int index : {-1, 16}) {
        EXPECT_EQ(emitMaterialFromMask(mask.data(), index, 8, 0, 0, 0, 1u, overflow), 0);
        EXPECT_EQ(overflow, 0);
        EXPECT_EQ(stampMaterial(mask.data(), index), 0);
    }
    // A null mask adds and relabels nothing.
    EXPECT_EQ(emitMaterialFromMask(nullptr, 1, 8, 0, 0, 0, 1u, overflow), 0);
    EXPECT_EQ(stampMaterial(nullptr, 1), 0);
    EXPECT_EQ(getParticleCount(), 64);
    EXPECT_EQ(getMaterialsInUse(), 1);
}

TEST_F(MaterialEmissionTest, StampRelabelsExactlyTheParticlesInMarkedCells) {
    setUpGrid(8, 8, 8);
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(4, 4, 1), 8), 128);
    const PoolCopy before = readPool();
    const auto mask = maskOf({make_int3(1, 1, 0), make_int3(2, 3, 0), make_int3(6, 6, 6)});
    g_solver.stats.temperatureOn = false;
    // Cells (1, 1, 0) and (2, 3, 0) hold 8 each, so 16 are relabelled; (6, 6, 6) is empty.
    EXPECT_EQ(stampMaterial(mask.data(), 5), 16);
    const PoolCopy after = readPool();
    const GridP& g = grid();
    for (std::size_t i = 0; i < after.position.size(); ++i) {
        const int3 c = cellOf(g, after.position[i]);
        const bool marked = mask[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))] != 0;
        // Unmarked particles keep their flags; with temperature off the stamp leaves heat and
        // position alone.
        EXPECT_EQ(after.flags[i], marked ? withMaterial(before.flags[i], 5) : before.flags[i]);
        EXPECT_EQ(after.position[i].w, before.position[i].w);
        EXPECT_EQ(after.position[i].x, before.position[i].x);
    }
    EXPECT_EQ(getMaterialsInUse(), 6);
}

TEST_F(MaterialEmissionTest, IdsStayUniqueAcrossFillsEmittersAndCompactions) {
    setUpGrid(8, 8, 8, 200000, true);
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(4, 4, 1), 8), 128);
    ASSERT_EQ(emitFromShape(0.5f, 0.5f, 2, 3, 3, 3, nullptr, 0, 0, 1, 0.0f, 100, 1u, kEmitBox, 0.0f), 228);
    // Cells x 0, y 0 to 3, z 0 hold 4 x 8 = 32 of the fill, so 228 - 32 = 196 survive.
    makeCollider(make_int3(0, 0, 0), make_int3(1, 4, 1)); // 32 of the filled particles
    ASSERT_EQ(compactDeadParticles(), 196);
    const auto mask = maskOf({make_int3(6, 6, 6), make_int3(7, 6, 6)});
    int overflow = 0;
    // Two empty cells at 8 each add 16, making 212; the sphere's 50 then make 262.
    ASSERT_EQ(emitMaterialFromMask(mask.data(), 2, 8, 0, 0, 0, 3u, overflow), 16);
    ASSERT_EQ(emitFromShape(0.5f, 0.5f, 2, 3, 3, 3, nullptr, 0, 0, 1, 0.0f, 50, 2u, kEmitSphere, 0.0f), 262);
    const std::vector<std::uint32_t> ids = readPool().id;
    const std::set<std::uint32_t> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    // The 32 removed ids are not handed out again: the next id is 294 and every live id lies below
    // it.
    EXPECT_EQ(getNextParticleId(), 128 + 100 + 16 + 50) << "every id handed out once, from 0";
    EXPECT_LT(*unique.rbegin(), 294u);
}

} // namespace
