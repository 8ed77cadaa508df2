// Physics through the whole frame pipeline: floating bodies come to rest at Archimedes' draft from wherever
// they are let go, bobbing down smoothly; emitters deliver their rate, from a few particles a second to a
// hundred thousand, alone and shared; domains of any size, and sizes a rounding off a whole number of cells,
// get the grid and the fill they ask for.
#include "tests/physics/drawn_scenes.h"

#include "object/scene/fluid_object.h"
#include "object/scene/scene_node_lists.h"
#include "settings/settings_record.h"
#include "solver/core/solver_state.h"
#include "solver/solver.h"

#include <maxapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

class PipelinePhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { fluid_ = physics::openDrawnScene(); }
    void TearDown() override { physics::closeDrawnScene(); }
    void evaluate(int frame) {
        static_cast<KestrineFluidObject*>(fluid_->GetObjectRef())->BuildMesh(frame * GetTicksPerFrame());
    }
    static std::vector<float4> particles() {
        const FluidCuda::ParticlePool& pool = FluidCuda::g_solver.pool;
        std::vector<float4> out(static_cast<std::size_t>(std::max(pool.live, 0)));
        if (!out.empty())
            cudaMemcpy(out.data(), pool.position, out.size() * sizeof(float4), cudaMemcpyDeviceToHost);
        return out;
    }
    INode* fluid_ = nullptr;
};

// --- Floating bodies
// ----------------------------------------------------------------------------------------

struct DropCase {
    const char* name;
    float density;
    float bottomOverWater; // where its bottom is let go, in body heights over the water's surface
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class FloatingDropTest : public ::testing::TestWithParam<DropCase> {
protected:
    void TearDown() override { physics::closeDrawnScene(); }
};

// A 14.6 cm crate in water 24 cm deep (cells of 4 cm), let go above, at or below the surface: over its fifth
// second it rests where it draws its density's share of its height, within 7 % of that draft; and on the way
// there it never stands still for three frames running before it is there, as a crate held still wherever
// it first slowed down did for 7 to 12 frames at each turn.
TEST_P(FloatingDropTest, ComesToRestAtArchimedesDraft) {
    const DropCase& c = GetParam();
    const physics::DropFigures f = physics::runFloatingDrop(c.density, c.bottomOverWater);
    EXPECT_NEAR(f.draftOverArchimedes, 1.0, physics::kDraftTolerance);
    EXPECT_LT(f.longestStandstill, 3) << "frames held still on the way";
}

const DropCase kDrops[] = {
    {"HalfDensityAbove", 0.5f, 0.4f},        {"HalfDensityAtTheSurface", 0.5f, 0.0f},
    {"HalfDensityBelow", 0.5f, -0.8f},       {"EightTenthsAbove", 0.8f, 0.4f},
    {"EightTenthsAtTheSurface", 0.8f, 0.0f}, {"EightTenthsBelow", 0.8f, -0.9f},
};

INSTANTIATE_TEST_SUITE_P(Drops, FloatingDropTest, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return info.param.name; });

// --- Emitters
// -----------------------------------------------------------------------------------------------

struct RateCase {
    const char* name;
    float particlesPerSecond;
    int emitters;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class EmitterRateTest : public ::testing::TestWithParam<RateCase> {
protected:
    void TearDown() override { physics::closeDrawnScene(); }
};

// Emitters high in a tank whose floor is open, pointing down, share the rate: over five seconds they make
// it within 1 %, a whole frame's worth of particles or a fraction of one. A frame makes whole particles, and
// each emitter carries what it owes to the next; cut off every frame, 50 a second made 30 and two emitters
// at 100 a second 40 % too few.
TEST_P(EmitterRateTest, DeliversItsRate) {
    const RateCase& c = GetParam();
    EXPECT_NEAR(physics::runEmitterRate(c.particlesPerSecond, c.emitters), 1.0, 0.01);
}

const RateCase kRates[] = {
    {"TenASecond", 10.0f, 1},
    {"FiftyASecond", 50.0f, 1},
    {"FiveHundredASecond", 500.0f, 1},
    {"AHundredThousandASecond", 100000.0f, 1},
    {"AHundredASecondShared", 100.0f, 3},
    {"AHundredThousandASecondShared", 100000.0f, 3},
};

INSTANTIATE_TEST_SUITE_P(Rates, EmitterRateTest, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

// --- Domain sizes
// -------------------------------------------------------------------------------------------

struct DomainCase {
    const char* name;
    float x, y, z;
    int resolution;
    int nx, ny, nz;
};

void PrintTo(const DomainCase& c, std::ostream* os) {
    *os << c.name;
}

class DomainSizeTest : public PipelinePhysicsTest, public ::testing::WithParamInterface<DomainCase> {};

// The grid holds the domain as drawn, a side the nearest whole number of cells (the cell is the longest side
// over the resolution, in float): no sliver column where the side over the cell rounds a hair above a whole
// number, and no floor of a unit on a small domain's size. The reset fills every cell below 35 % of the
// height, 8 particles each, and the pool stays at its level for a second (a sliver the fill left empty took
// in 3 % of it within three seconds, and 67 % of a 1.8-unit domain's).
TEST_P(DomainSizeTest, GetsTheGridAndTheFillItAsks) {
    const DomainCase& c = GetParam();
    SimSettings& s = simSettings();
    s.domX = c.x, s.domY = c.y, s.domZ = c.z, s.resolution = c.resolution, s.maxParticles = 2000000;
    s.resetRequest = 1;
    evaluate(0);
    const GridP g = FluidCuda::g_solver.config.grid;
    EXPECT_EQ(g.nx, c.nx);
    EXPECT_EQ(g.ny, c.ny);
    EXPECT_EQ(g.nz, c.nz);
    int layers = 0;
    while ((layers + 0.5f) * g.h < s.fillHeight * c.z)
        ++layers;
    const std::vector<float4> filled = particles();
    EXPECT_EQ(filled.size(), std::size_t(c.nx) * c.ny * layers * 8);
    const auto level = [] {
        double sum = 0.0;
        const std::vector<float4> p = particles();
        for (const float4& q : p)
            sum += q.z;
        return p.empty() ? 0.0 : 2.0 * sum / double(p.size());
    };
    const double start = level();
    for (int frame = 1; frame <= 30; ++frame)
        evaluate(frame);
    EXPECT_NEAR(level() / start, 1.0, 0.01);
}

const DomainCase kDomains[] = {
    {"ALongSideOverTheCellRoundsUp", 400.0f, 250.0f, 100.0f, 48, 48, 30, 12},
    {"ALongSideOverTheCellRoundsDown", 400.0f, 249.99998f, 100.0f, 48, 48, 30, 12},
    {"AHalfCellShortOfAWholeNumber", 400.0f, 245.9f, 100.0f, 48, 48, 30, 12},
    {"SmallerThanAUnit", 0.32f, 0.32f, 0.36f, 18, 16, 16, 18},
    {"AUnitAndAHalf", 1.6f, 1.6f, 1.8f, 18, 16, 16, 18},
};

INSTANTIATE_TEST_SUITE_P(Domains, DomainSizeTest, ::testing::ValuesIn(kDomains),
                         [](const ::testing::TestParamInfo<DomainCase>& info) { return info.param.name; });

} // namespace
