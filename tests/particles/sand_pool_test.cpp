// The sand bed: grains move with a strong flow and stay put in still water, wet where liquid is and dry
// elsewhere at the set rates, drag the liquid's faces towards their own motion inside the substeps (so the
// liquid particles feel the bed), and show the same grains, darkened by wetness, in every display sample.
#include "tests/particles/particle_pass_support.h"

#include "particles/sand_pool.h"
#include "particles/staging.h"

#include <cmath>

namespace {

using namespace passtest;

constexpr float kFrame = 1.0f / 30.0f;

class SandPoolTest : public ParticlePassFixture {
protected:
    void SetUp() override {
        ParticlePassFixture::SetUp();
        setUpGrid(12, 6, 8); // h = 0.5
    }
    void TearDown() override {
        setSandBedParams(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        ParticlePassFixture::TearDown();
    }

    // Every face of one component set to speed, the others still.
    void setFlow(float u) {
        const GridP& g = grid();
        fillDevice(mac().faceU, uFaceCountOf(g), u);
        fillDevice(mac().faceV, vFaceCountOf(g), 0.0f);
        fillDevice(mac().faceW, wFaceCountOf(g), 0.0f);
    }

    static StepParams sandFrame() {
        StepParams p = restingParams();
        p.sandBed = 1;
        return p;
    }

    std::vector<float4> grains() const { return readDevice(g_solver.sand.position, g_solver.sand.count); }
    std::vector<float4> grainVelocities() const {
        return readDevice(g_solver.sand.velocity, g_solver.sand.count);
    }

    // Fills the bed (the lowest 0.1 of the domain at a height fraction of 1: one layer of cells) and lets it
    // settle onto the bed under still water.
    int settledBed() {
        const int grains = fillSand(0.1f, 1.0f, 2027u);
        setFlow(0.0f);
        fillDevice(mac().cellCount, cellCountOf(grid()), 0);
        for (int frame = 0; frame < 30; ++frame)
            FluidCuda::stepSandGrains(g_solver, sandFrame());
        return grains;
    }
};

TEST_F(SandPoolTest, TheBedErodesUnderAFlowAndStaysPutWithoutOne) {
    struct Row {
        const char* name;
        float flow;
        bool moves;
    };
    const Row rows[] = {{"still water", 0.0f, false}, {"a strong current", 6.0f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(settledBed(), 0);
        const std::vector<float4> before = grains();
        const float zBed = grid().oz + 0.55f * grid().h;
        for (const float4& p : before) { // settled into the bed's grip band
            ASSERT_GE(p.z, zBed);
            ASSERT_LE(p.z, zBed + 0.05f * grid().h);
        }
        setFlow(row.flow);
        for (int frame = 0; frame < 20; ++frame)
            FluidCuda::stepSandGrains(g_solver, sandFrame());
        const std::vector<float4> after = grains();
        ASSERT_EQ(after.size(), before.size());
        double travelled = 0.0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            travelled += after[i].x - before[i].x;
            EXPECT_FLOAT_EQ(after[i].y, before[i].y);
            EXPECT_GE(after[i].z, zBed - 1e-6f);
            EXPECT_FLOAT_EQ(after[i].w, before[i].w) << "the shade key is the grain's for good";
        }
        const double mean = travelled / static_cast<double>(after.size());
        if (row.moves)
            EXPECT_GT(mean, 0.5 * grid().h);
        else
            EXPECT_EQ(mean, 0.0);
    }
}

TEST_F(SandPoolTest, GrainsWetWhereLiquidIsAndDryElsewhereAtTheirRates) {
    setSandBedParams(0.0f, 3.0f, 0.5f, 0.0f, 0.0f);
    settledBed();
    fillDevice(mac().cellCount, cellCountOf(grid()), 4);
    for (int frame = 0; frame < 15; ++frame)
        FluidCuda::stepSandGrains(g_solver, sandFrame());
    const float wet = 1.0f - std::exp(-3.0f * 15.0f * kFrame);
    for (const float4& v : grainVelocities())
        ASSERT_NEAR(v.w, wet, 1e-4f);
    fillDevice(mac().cellCount, cellCountOf(grid()), 0);
    for (int frame = 0; frame < 30; ++frame)
        FluidCuda::stepSandGrains(g_solver, sandFrame());
    for (const float4& v : grainVelocities())
        ASSERT_NEAR(v.w, wet * std::exp(-0.5f * 30.0f * kFrame), 1e-4f);
}

TEST_F(SandPoolTest, TheSplatDragsAFaceTowardsTheGrainsByItsCoverage) {
    setSandBedParams(6.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_GT(fillSand(0.1f, 1.0f, 2027u), 0);
    // Every grain moving at 2 along x: a bed cell holds four, so a face between two bed cells sees eight,
    // full coverage; b = min(6 x dt, 1).
    fillDevice(g_solver.sand.velocity, g_solver.sand.count, make_float4(2.0f, 0.0f, 0.0f, 0.0f));
    setFlow(0.5f);
    ASSERT_TRUE(FluidCuda::sandDragWanted(g_solver, sandFrame()));
    ASSERT_TRUE(FluidCuda::splatSand(g_solver));
    const float dt = 0.01f;
    FluidCuda::dragLiquidBySand(g_solver, dt);
    const GridP& g = grid();
    const std::vector<float> u = readDevice(mac().faceU, uFaceCountOf(g));
    EXPECT_NEAR(u[static_cast<std::size_t>(uFaceIndex(g, 5, 2, 0))], 0.5f + 6.0f * dt * (2.0f - 0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(u[static_cast<std::size_t>(uFaceIndex(g, 5, 2, 3))], 0.5f) << "no grains this high";
}

TEST_F(SandPoolTest, TheBedsDragReachesTheLiquidParticlesWithinTheFrame) {
    // Still water in the lowest two layers over a bed whose grains move along x. The drag acts on the faces
    // between the forces and the projection, so the particles carry it out of the frame.
    auto meanSpeedAfterFrame = [&](float bedDrag) {
        setSandBedParams(bedDrag, 0.0f, 0.0f, 0.0f, 0.0f);
        fillSand(0.1f, 1.0f, 2027u);
        fillDevice(g_solver.sand.velocity, g_solver.sand.count, make_float4(3.0f, 0.0f, 0.0f, 0.0f));
        placeParticles(steptest::latticeParticles(grid(), make_int3(0, 0, 0), make_int3(12, 6, 2)));
        StepParams p = sandFrame();
        EXPECT_TRUE(stepFrame(&p));
        double sum = 0.0;
        const PoolCopy pool = readPool();
        for (const float4& v : pool.velocity)
            sum += v.x;
        return sum / static_cast<double>(pool.velocity.size());
    };
    EXPECT_NEAR(meanSpeedAfterFrame(0.0f), 0.0, 1e-3);
    EXPECT_GT(meanSpeedAfterFrame(20.0f), 0.1);
}

TEST_F(SandPoolTest, TheDisplaySampleKeepsTheSameGrainsAndDarkensWetOnes) {
    setSandBedParams(0.0f, 0.0f, 0.0f, 0.0f, 0.5f);
    const int count = fillSand(0.3f, 1.0f, 2027u);
    ASSERT_GT(count, 400);
    std::vector<float4> velocities = grainVelocities();
    for (std::size_t i = 0; i < velocities.size(); i += 2)
        velocities[i].w = 1.0f; // every other grain soaked
    writeDevice(g_solver.sand.velocity, velocities);
    const std::vector<float4> positions = grains();

    std::vector<float4> first(200), second(200);
    const int n = readSandSample(first.data(), 200);
    ASSERT_GT(n, 100);
    ASSERT_LE(n, 200);
    ASSERT_EQ(readSandSample(second.data(), 200), n);
    auto key = [](const float4& p) { return std::make_tuple(p.x, p.y, p.z); };
    std::vector<std::tuple<float, float, float>> a, b;
    for (int i = 0; i < n; ++i) {
        a.push_back(key(first[std::size_t(i)]));
        b.push_back(key(second[std::size_t(i)]));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
    // Each staged shade is its grain's key, halved when soaked.
    int darkened = 0;
    for (int i = 0; i < n; ++i)
        for (std::size_t g = 0; g < positions.size(); ++g)
            if (key(positions[g]) == key(first[std::size_t(i)])) {
                const float expected = velocities[g].w > 0.0f ? positions[g].w * 0.5f : positions[g].w;
                EXPECT_FLOAT_EQ(first[std::size_t(i)].w, expected);
                darkened += velocities[g].w > 0.0f;
            }
    EXPECT_GT(darkened, 0);
    EXPECT_EQ(getSandCount(), count);
}

} // namespace
