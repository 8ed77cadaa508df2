// The push-apart pass: particles step down the density gradient by the strength of their regime over the
// substep's length in cell times, at most a quarter cell, never into a solid and never out of the domain
// margin, with their velocity untouched.
#include "tests/particles/particle_pass_support.h"

#include "particles/push_apart.cuh"
#include "particles/push_apart.h"

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace passtest;

class PushApartTest : public ParticlePassFixture {
protected:
    void SetUp() override {
        ParticlePassFixture::SetUp();
        setUpGrid(10, 6, 6); // h = 0.5
        // A ridge of over-dense cells along x = 4, falling off by 4 per cell on either side, uniform in y
        // and z: the gradient at a cell centre next to it is (32 - 24) / 2 / 8 = 0.5 per cell.
        setDensity([](int i, int, int) { return 32.0f - 4.0f * static_cast<float>(std::abs(i - 4)); });
    }

    static StepParams separation(float strength) {
        StepParams p = restingParams();
        p.sepStrength = strength;
        return p;
    }
    // Half a cell time a substep.
    static constexpr float kStep = 0.5f;
    static void push(const StepParams& p) { FluidCuda::pushParticlesApart(g_solver, p, kStep); }
};

TEST_F(PushApartTest, TwoParticlesAcrossADenseRidgeMoveApartByTheSeparationStep) {
    struct Row {
        const char* name;
        float strength;
        float peak, falloff; // the ridge's density and its fall per cell
        float expectedStep;  // scene units, each particle
    };
    const float h = 0.5f;
    const float perGradient = h * FluidCuda::kSeparationCells * kStep; // at strength 1, in full
    // The particles' cells: 28 a cell against the ridge's 32, far over the rest density; 8.4 against 8.8 (a
    // twentieth over it, a quarter of the soft span), whose gradient is (8.8 - 8) / 2 / 8 = 0.05 per cell.
    const Row rows[] = {
        {"below the cap: strength x gradient x h x the rate x the substep", 1.0f, 32.0f, 4.0f,
         perGradient * 0.5f},
        {"capped at a quarter cell", 10.0f, 32.0f, 4.0f, 0.25f * h},
        {"a small excess pushes softly", 4.0f, 8.8f, 0.4f,
         4.0f * perGradient * 0.05f * (0.05f / FluidCuda::kSeparationSoftSpan)},
        // Seven particles a cell beside a peak of eight: liquid no denser than the fill (8 a cell) stays.
        {"not pushed at or below the fill's density", 10.0f, 8.0f, 1.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setDensity(
            [&](int i, int, int) { return row.peak - row.falloff * static_cast<float>(std::abs(i - 4)); });
        const float4 left = at(3.5f, 3.0f, 3.0f), right = at(5.5f, 3.0f, 3.0f);
        placeParticles({left, right}, make_float3(0.3f, -0.2f, 0.1f));
        push(separation(row.strength));
        const PoolCopy pool = readPool();
        EXPECT_NEAR(pool.position[0].x, left.x - row.expectedStep, 1e-5f);
        EXPECT_NEAR(pool.position[1].x, right.x + row.expectedStep, 1e-5f);
        EXPECT_NEAR(pool.position[1].x - pool.position[0].x, right.x - left.x + 2.0f * row.expectedStep,
                    1e-5f);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(pool.position[i].y, left.y);
            EXPECT_FLOAT_EQ(pool.position[i].z, left.z);
            EXPECT_FLOAT_EQ(pool.velocity[i].x, 0.3f); // the move is positional only
            EXPECT_FLOAT_EQ(pool.velocity[i].y, -0.2f);
        }
    }
}

TEST_F(PushApartTest, AMoveIntoASolidCellIsRefusedButTheMarginStillHolds) {
    makeSolid(make_int3(2, 0, 0), make_int3(3, 6, 6));
    // Right at the solid cell's face: the step down the gradient would cross into it. The second particle
    // sits outside the domain margin and is clamped back even though it does not move otherwise.
    const float4 blocked = at(3.0f + 0.01f, 3.0f, 3.0f);
    const float4 outside = at(9.9f, 0.2f, 3.0f);
    setDensity([](int, int, int) { return 8.0f; });
    placeParticles({outside});
    push(separation(1.0f));
    PoolCopy pool = readPool();
    const float h = 0.5f;
    EXPECT_NEAR(pool.position[0].x, 10.0f * h - 0.51f * h, 1e-5f);
    EXPECT_NEAR(pool.position[0].y, 0.51f * h, 1e-5f);

    setDensity([](int i, int, int) { return 32.0f - 4.0f * static_cast<float>(std::abs(i - 4)); });
    placeParticles({blocked});
    push(separation(10.0f));
    pool = readPool();
    EXPECT_FLOAT_EQ(pool.position[0].x, blocked.x);
}

// A resting surface: full cells up to z = 2, the surface cell z = 3 half full, air above. Separation would
// lift the surface cell's particles into the air substep after substep and swell the tank; cohesion still
// pulls a droplet above the surface down onto it.
TEST_F(PushApartTest, TheOpenSurfaceIsNotLiftedButADropletAboveItIsPulledDown) {
    setDensity([](int, int, int k) { return k <= 2 ? 8.0f : k == 3 ? 4.0f : 0.0f; });
    struct Row {
        const char* name;
        float z; // cells from the origin
        float sep, cohesion;
        float expectedDz; // scene units
    };
    const float h = 0.5f;
    const Row rows[] = {
        {"a surface particle stays at its height", 3.5f, 1.0f, 0.0f, 0.0f},
        // rho 0 over the surface: G_z = (0 - 4) / 2 / 8, pulled by the whole cohesion rate.
        {"a droplet over the surface is pulled down", 4.5f, 1.0f, 1.0f,
         h * FluidCuda::kCohesionCells * kStep * -0.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const float4 start = at(5.5f, 3.0f, row.z);
        placeParticles({start});
        StepParams p = separation(row.sep);
        p.cohesion = row.cohesion;
        push(p);
        const PoolCopy pool = readPool();
        EXPECT_NEAR(pool.position[0].z - start.z, row.expectedDz, 1e-6f);
    }
}

TEST_F(PushApartTest, TheSwitchesDecideWhetherThePassRuns) {
    StepParams p = restingParams();
    EXPECT_FALSE(FluidCuda::pushApartWanted(p));
    p.granular = 1;
    EXPECT_TRUE(FluidCuda::pushApartWanted(p));
    p.noSeparation = 1;
    EXPECT_FALSE(FluidCuda::pushApartWanted(p));
}

// The density at x (cells from the origin) weighed corner by corner at cell centres, with the pass's clamps.
float plainDensityAt(const std::vector<float>& density, const GridP& g, float3 x) {
    const int n[3] = {g.nx, g.ny, g.nz};
    const float c[3] = {x.x - 0.5f, x.y - 0.5f, x.z - 0.5f};
    int lo[3], hi[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        const float top = std::fmax(static_cast<float>(n[a] - 1) - 0.0001f, 0.0f);
        const float s = std::fmin(std::fmax(c[a], 0.0f), top);
        lo[a] = static_cast<int>(s);
        hi[a] = lo[a] + 1 < n[a] ? lo[a] + 1 : lo[a];
        f[a] = s - static_cast<float>(lo[a]);
    }
    float sum = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const int i = (corner & 1) ? hi[0] : lo[0], j = (corner & 2) ? hi[1] : lo[1],
                  k = (corner & 4) ? hi[2] : lo[2];
        const float w = ((corner & 1) ? f[0] : 1.0f - f[0]) * ((corner & 2) ? f[1] : 1.0f - f[1]) *
                        ((corner & 4) ? f[2] : 1.0f - f[2]);
        sum += w * density[(static_cast<long long>(k) * g.ny + j) * g.nx + i];
    }
    return sum;
}

// The pass samples the cells' gradients (their central differences at the centres) once, in place of six
// density samples: that must give the difference of the density a cell either side of the particle, also
// where those samples clamp at the grid's first and last centres. Beyond the outer centres (the half cell a
// closed side's margin keeps particles out of) and for a coordinate that is not a number, it is the
// gradient at the outer centre.
TEST(PushApartGradient, TheCellsGradientsSampledGiveTheDifferenceOfTwoSamples) {
    const GridP g{7, 5, 4, 0.5f, 0.0f, 0.0f, 0.0f};
    std::vector<float> density(cellCountOf(g));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 20.0f);
    for (float& d : density)
        d = value(random);
    const float inverseRestDensity = 1.0f / 8.0f;
    std::vector<float> cellGradient[3];
    for (std::vector<float>& component : cellGradient)
        component.resize(density.size());
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const float3 d =
                    FluidCuda::densityGradientAt(density.data(), g, inverseRestDensity, make_int3(i, j, k));
                const std::size_t cell = static_cast<std::size_t>(cellIndex(g, i, j, k));
                for (int axis = 0; axis < 3; ++axis)
                    cellGradient[axis][cell] = FluidCuda::axisOf(d, axis);
            }
    FluidCuda::PushApartLaunch a{};
    a.grid = g;
    a.density = density.data();
    a.inverseRestDensity = inverseRestDensity;
    for (int axis = 0; axis < 3; ++axis)
        a.gradient[axis] = cellGradient[axis].data();

    // Every clamp region along each axis (below, at the first and last centres, beyond, NaN), then random
    // points over the grid and a cell past it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float3> points;
    for (const float s : {-3.0f, 0.0f, 0.5f, 1.2f, 1.5f, 3.7f, 4.5f, 5.0f, 9.0f, nan})
        for (int axis = 0; axis < 3; ++axis) {
            float3 x = make_float3(2.3f, 1.8f, 1.6f);
            (axis == 0 ? x.x : (axis == 1 ? x.y : x.z)) = s;
            points.push_back(x);
        }
    std::uniform_real_distribution<float> unit(-0.2f, 1.2f);
    for (int n = 0; n < 300; ++n)
        points.push_back(make_float3(unit(random) * g.nx, unit(random) * g.ny, unit(random) * g.nz));

    for (const float3 x : points) {
        SCOPED_TRACE(testing::Message() << "at " << x.x << ' ' << x.y << ' ' << x.z);
        const float3 gradient = FluidCuda::pushDensityGradient(a, x);
        for (int axis = 0; axis < 3; ++axis) {
            const float got = FluidCuda::axisOf(gradient, axis);
            // fmax takes a NaN to the first centre.
            const float3 held = make_float3(std::fmin(std::fmax(x.x, 0.5f), g.nx - 0.5f),
                                            std::fmin(std::fmax(x.y, 0.5f), g.ny - 0.5f),
                                            std::fmin(std::fmax(x.z, 0.5f), g.nz - 0.5f));
            float3 up = held, down = held;
            (axis == 0 ? up.x : (axis == 1 ? up.y : up.z)) += 1.0f;
            (axis == 0 ? down.x : (axis == 1 ? down.y : down.z)) -= 1.0f;
            const float d = (plainDensityAt(density, g, up) - plainDensityAt(density, g, down)) * 0.5f *
                            a.inverseRestDensity;
            // Rounding, and the last centre's clamp a ten-thousandth of a cell inside it.
            EXPECT_NEAR(got, std::fmin(std::fmax(d, -2.0f), 2.0f), 1e-3f) << "axis " << axis;
        }
    }
}

// The pass's kernel measures the cells' gradients in runs along rows, the cells inside the grid from the
// neighbours' densities alone: every cell's three values are densityGradientAt's, bit for bit, on a grid
// wider than a run and with cells at every side.
TEST_F(PushApartTest, TheMeasuredCellGradientsAreTheRulesBits) {
    setUpGrid(37, 9, 8);
    const GridP& g = grid();
    std::mt19937 random(9);
    std::uniform_real_distribution<float> value(0.0f, 20.0f);
    std::vector<float> density(static_cast<std::size_t>(cellCountOf(g)));
    for (float& d : density)
        d = value(random);
    writeDevice(mac().density, density);
    float* const gradient[3] = {mac().weightU, mac().weightV, mac().weightW};
    FluidCuda::measureDensityGradient(mac().density, g, 1.0f / 8.0f, gradient);
    std::vector<float> measured[3];
    for (int axis = 0; axis < 3; ++axis)
        measured[axis] = readDevice(gradient[axis], cellCountOf(g));
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const float3 rule =
                    FluidCuda::densityGradientAt(density.data(), g, 1.0f / 8.0f, make_int3(i, j, k));
                const std::size_t cell = static_cast<std::size_t>(cellIndex(g, i, j, k));
                for (int axis = 0; axis < 3; ++axis)
                    ASSERT_EQ(measured[axis][cell], FluidCuda::axisOf(rule, axis))
                        << "cell " << i << ' ' << j << ' ' << k << ", axis " << axis;
            }
}

} // namespace
