// The avalanche's device step: mass conservation on a closed slope, slab release and its threshold,
// Voellmy terminal speed, dry ground, fracture spreading, allocation and read-back limits.
#include "avalanche_test_support.h"

#include <algorithm>

namespace {

using avtest::AvalancheFixture;
using avtest::g_avalanche;
using avtest::kGravity;

class AvalancheSolver : public AvalancheFixture {};

// A mountain with a peak at (12, 18) falling at 0.6 per unit, on a grid whose sides are not multiples of
// the 16 x 16 stencil blocks: the slab released everywhere runs down against the walls, eroding, laying
// pack down again and raising powder, and not one frame gains or loses snow.
TEST_F(AvalancheSolver, TotalSnowStaysConstantOnAClosedSlope) {
    buildSlope(
        45, 37, 1.0f, [](float x, float y) { return 30.0f - 0.6f * std::hypot(x - 12.0f, y - 18.0f); }, 1.0f);
    AvalancheStepParams p = avtest::plainFlow();
    p.slabRelease = true;
    p.releaseFraction = 0.6f;
    p.fractureThreshold = 0.0f;
    p.fractureDecay = 0.1f;
    p.fractureReach = 4;
    p.mu = 0.2f;
    p.xi = 100.0f;
    p.depthScale = 5.0f;
    p.erosion = true;
    p.erosionRate = 0.5f;
    p.depositionRate = 0.5f;
    p.depositionSpeed = 2.0f;
    p.tanNoErosion = std::tan(25.0f * 3.14159265f / 180.0f);
    p.powder = true;
    p.powderFromSpeed = 0.05f;
    p.powderFromImpact = 0.01f;
    p.powderSettling = 0.2f;
    const double before = snow(fields());
    for (int frame = 0; frame < 30; ++frame) {
        float massError = 1.0f;
        stepAvalanche(p, massError);
        EXPECT_LT(massError, 1e-5f) << "frame " << frame;
    }
    const avtest::Fields after = fields();
    EXPECT_GT(total(after.flow), 0.05 * before) << "the slab ran";
    EXPECT_NEAR(snow(after), before, 1e-5 * before);
    EXPECT_NEAR(avalancheFlowMass() + avalanchePackMass(), before, 1e-5 * before);
}

// A release zone against the edge: the flow piles up at the wall instead of draining through it.
TEST_F(AvalancheSolver, BorderIsAWall) {
    buildSlope(
        20, 20, 1.0f, [](float x, float) { return -0.8f * x; }, 0.0f);
    avtest::AvalancheFixture::setFlow(0.5f, 3.0f, 0.0f);
    AvalancheStepParams p = avtest::plainFlow();
    p.mu = 0.1f;
    const double before = total(fields().flow);
    for (int frame = 0; frame < 20; ++frame) {
        float massError = 1.0f;
        stepAvalanche(p, massError);
        EXPECT_LT(massError, 1e-5f);
    }
    const avtest::Fields after = fields();
    EXPECT_NEAR(total(after.flow), before, 1e-5 * before);
    EXPECT_GT(after.flow[19], after.flow[0]) << "snow gathers against the downhill wall";
}

struct ReleaseCase {
    const char* name;
    float cohesion, friction;
    bool releases;
};

class SlabRelease : public AvalancheFixture, public ::testing::WithParamInterface<ReleaseCase> {};

// On a 35-degree slope with a 2-unit pack: a weak layer that holds keeps every cell exactly as it was; one
// that fails gives exactly 60 % of every reached cell's pack to the flow in the first frame.
TEST_P(SlabRelease, FailsOnlyAboveTheThreshold) {
    const ReleaseCase c = GetParam();
    const float grade = std::tan(35.0f * 3.14159265f / 180.0f);
    buildSlope(
        24, 24, 1.0f, [&](float x, float) { return 40.0f - grade * x; }, 2.0f, c.cohesion, c.friction);
    AvalancheStepParams p = avtest::plainFlow();
    p.slabRelease = true;
    p.releaseFraction = 0.6f;
    p.fractureThreshold = 0.0f;
    p.fractureDecay = 0.05f;
    p.fractureReach = 2;
    p.depthScale = 9.0f;
    float massError = 0.0f;
    stepAvalanche(p, massError);
    float steepest = 0.0f;
    int failing = 0;
    avalancheFailureStats(steepest, failing);
    const avtest::Fields after = fields();
    if (c.releases) {
        EXPECT_GT(steepest, 0.0f);
        EXPECT_EQ(failing, 24 * 24);
        for (float pack : after.pack)
            ASSERT_NEAR(pack, 0.8f, 1e-6f);
    } else {
        EXPECT_LT(steepest, 0.0f);
        EXPECT_EQ(failing, 0);
        for (std::size_t i = 0; i < after.pack.size(); ++i) {
            ASSERT_EQ(after.pack[i], 2.0f);
            ASSERT_EQ(after.flow[i], 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, SlabRelease,
                         ::testing::Values(ReleaseCase{"NoWeakLayer", 0.0f, 0.0f, true},
                                           ReleaseCase{"CohesionHolds", 5000.0f, 0.0f, false},
                                           ReleaseCase{"FrictionHolds", 0.0f, 0.8f, false},
                                           ReleaseCase{"FrictionBelowTheSlope", 0.0f, 0.5f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Flat ground fails only without any weak layer, then with the ratio 1 everywhere.
TEST_F(AvalancheSolver, FlatGroundFailsOnlyWithoutAWeakLayer) {
    AvalancheStepParams p = avtest::plainFlow();
    p.slabRelease = true;
    p.fractureThreshold = 0.5f;
    for (const float cohesion : {10.0f, 0.0f}) {
        buildSlope(
            16, 16, 1.0f, [](float, float) { return 3.0f; }, 1.0f, cohesion);
        float massError = 0.0f, steepest = 0.0f;
        int failing = -1;
        stepAvalanche(p, massError);
        avalancheFailureStats(steepest, failing);
        if (cohesion > 0.0f) {
            EXPECT_LT(steepest, -1e6f);
            EXPECT_EQ(failing, 0);
        } else {
            EXPECT_EQ(steepest, 1.0f);
            EXPECT_EQ(failing, 16 * 16);
        }
    }
}

// On an inclined plane a sheet of flow speeds up until the drive g sin cos balances the Voellmy friction
// g (mu cos + V^2 / xi): V = sqrt(xi cos (sin - mu)). The speed is read after the friction of the last
// substep, so it lies up to one substep's drive below.
TEST_F(AvalancheSolver, SheetOnAnInclineReachesTheVoellmyTerminalSpeed) {
    const float grade = 0.5f, theta = std::atan(grade);
    buildSlope(
        160, 8, 1.0f, [&](float x, float) { return 100.0f - grade * x; }, 0.0f);
    setFlow(0.05f, 0.0f, 0.0f);
    AvalancheStepParams p = avtest::plainFlow();
    p.cfl = 0.1f;
    p.mu = 0.2f;
    p.xi = 100.0f;
    for (int frame = 0; frame < 240; ++frame) {
        float massError = 0.0f;
        stepAvalanche(p, massError);
    }
    const long long cell = 4 * 160 + 100;
    const float h = steptest::readDevice(g_avalanche.h + cell, 1)[0];
    const float hu = steptest::readDevice(g_avalanche.hu + cell, 1)[0];
    const float hv = steptest::readDevice(g_avalanche.hv + cell, 1)[0];
    const float speed = std::hypot(hu, hv) / h;
    const float terminal = std::sqrt(p.xi * std::cos(theta) * (std::sin(theta) - p.mu));
    const float substep = 1.0f * p.cfl / (std::sqrt(kGravity) + p.speedScale + 1e-4f);
    const float lastDrive = kGravity * std::sin(theta) * std::cos(theta) * substep;
    EXPECT_GT(hu, 0.0f) << "downhill is +x";
    EXPECT_NEAR(speed, terminal - 0.5f * lastDrive, 0.5f * lastDrive + 0.01f * terminal);
}

// Ground without flow stays exactly dry and still, even on a steep slope with powder and erosion on.
TEST_F(AvalancheSolver, DryGroundStaysDryAndMotionless) {
    buildSlope(
        20, 18, 1.0f, [](float x, float y) { return 2.0f * x + y; }, 1.0f);
    AvalancheStepParams p = avtest::plainFlow();
    p.erosion = true;
    p.erosionRate = 1.0f;
    p.powder = true;
    p.powderFromSpeed = 1.0f;
    for (int frame = 0; frame < 5; ++frame) {
        float massError = 1.0f;
        stepAvalanche(p, massError);
        EXPECT_EQ(massError, 0.0f);
    }
    const avtest::Fields after = fields();
    for (std::size_t i = 0; i < after.flow.size(); ++i) {
        ASSERT_EQ(after.flow[i], 0.0f);
        ASSERT_EQ(after.pack[i], 1.0f);
        ASSERT_EQ(after.powder[i], 0.0f);
    }
    EXPECT_EQ(steptest::readDevice(g_avalanche.hu, g_avalanche.cells()),
              std::vector<float>(std::size_t(g_avalanche.cells()), 0.0f));
}

// One failing cell in the middle of flat held ground: its fracture reaches threshold / decay cells along
// the axes and fewer along the diagonals, however far the reach asks, up to 64 passes.
TEST_F(AvalancheSolver, FractureSpreadsByTheDecayPerCell) {
    buildSlope(
        40, 40, 1.0f, [](float, float) { return 0.0f; }, 1.0f, 0.0f, 0.0f);
    std::vector<float> cohesion(1600, 1e-3f);
    cohesion[20 * 40 + 20] = 0.0f; // flat ground with no weak layer at all fails with ratio 1
    ASSERT_TRUE(uploadAvalancheFields(nullptr, cohesion.data(), nullptr));
    AvalancheStepParams p = avtest::plainFlow();
    p.slabRelease = true;
    p.releaseFraction = 0.5f;
    p.fractureThreshold = -0.999f; // held cells read about -1e6
    p.fractureDecay = 0.25f;
    p.fractureReach = 100;
    float massError = 0.0f;
    stepAvalanche(p, massError);
    const avtest::Fields after = fields();
    // 1.999 / 0.25: seven cells along an axis; 1.999 / (0.25 sqrt 2): five along a diagonal.
    const auto released = [&](int dx, int dy) {
        return after.pack[std::size_t((20 + dy) * 40 + 20 + dx)] < 1.0f;
    };
    EXPECT_TRUE(released(7, 0));
    EXPECT_FALSE(released(8, 0));
    EXPECT_TRUE(released(0, -7));
    EXPECT_TRUE(released(5, 5));
    EXPECT_FALSE(released(6, 6));
    int failing = 0;
    float steepest = 0.0f;
    avalancheFailureStats(steepest, failing);
    EXPECT_EQ(steepest, 1.0f);
}

TEST_F(AvalancheSolver, AllocationKeepsToItsLimitsAndFreesEverythingOnFailure) {
    for (const auto& [a, b] : {std::pair{3, 10}, {10, 3}, {4097, 8}, {8, 4097}})
        EXPECT_FALSE(allocAvalanche(a, b, 1.0f, 0.0f, 0.0f)) << a << " x " << b;
    EXPECT_TRUE(allocAvalanche(4, 4, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g_avalanche.c, 1.0f) << "a cell size of 1e-4 or less counts as 1";
    freeAvalanche();
    const auto before = kfxsim::liveAllocations();
    kfxsim::failAllocation(7);
    EXPECT_FALSE(allocAvalanche(32, 32, 1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(isAvalancheAllocated());
    EXPECT_EQ(kfxsim::liveAllocations().deviceCount, before.deviceCount);
}

// A read-back never writes past the caller's buffer: too small a capacity writes nothing.
TEST_F(AvalancheSolver, ReadBackRefusesABufferTooSmall) {
    buildSlope(
        8, 6, 1.0f, [](float, float) { return 0.0f; }, 2.0f);
    std::vector<float> pack(48, -7.0f);
    EXPECT_FALSE(readAvalancheFields(nullptr, pack.data(), nullptr, 47));
    EXPECT_EQ(pack, std::vector<float>(48, -7.0f));
    EXPECT_TRUE(readAvalancheFields(nullptr, pack.data(), nullptr, 48));
    EXPECT_EQ(pack, std::vector<float>(48, 2.0f));
    freeAvalanche();
    EXPECT_FALSE(readAvalancheFields(nullptr, pack.data(), nullptr, 48));
}

} // namespace
