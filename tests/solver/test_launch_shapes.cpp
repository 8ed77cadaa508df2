// Each pass with a lane-shaped variant in the CPU layer gives the results of the card's shape (one thread per
// element, blocks of 256) on the same input: bit for bit where both add in one order, within the rounding
// of the order of a sum where they do not (the splat sums a face's particles in another order). A liquid
// block with random velocities beside a solid box, on an odd grid away from the origin.
#include "step_test_support.h"

#include "particles/push_apart.h"
#include "particles/staging.h"
#include "solver/forces/diffusion.h"
#include "solver/g2p/g2p.h"
#include "solver/pressure/pressure.h"
#include "solver/pressure/surface_level.h"
#include "solver/step/frame_step.h"
#include "solver/transfer/transfer.h"
#include "solver/transfer/velocity_extrapolation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <tuple>

using namespace steptest;
using FluidCuda::MacGrid;

namespace {

class LaunchShapesTest : public SolverFixture {
protected:
    void TearDown() override {
        kfxsim::setGpuShapes(false);
        SolverFixture::TearDown();
    }

public:
    // A fresh solver with the block of liquid, its velocities, a solid box and, when asked, APIC matrices.
    void prepare(bool apic) {
        releaseSolver();
        setUpSolver(19, 13, 11, 0.25f, make_float3(-1.0f, 0.5f, 2.0f));
        const GridP& g = grid();
        std::mt19937 rng(84);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float4> positions, velocities;
        for (int n = 0; n < 6000; ++n) {
            positions.push_back(make_float4(g.ox + unit(rng) * 12.0f * g.h, g.oy + unit(rng) * g.ny * g.h,
                                            g.oz + unit(rng) * 7.0f * g.h, 0.3f));
            velocities.push_back(make_float4(2.0f * unit(rng) - 1.0f, 2.0f * unit(rng) - 1.0f,
                                             2.0f * unit(rng) - 1.0f, unit(rng)));
        }
        ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), static_cast<int>(positions.size()),
                                    nullptr));
        std::vector<std::uint8_t> solid(static_cast<std::size_t>(cellCountOf(g)), 0);
        for (int k = 0; k < 4; ++k)
            for (int j = 3; j < 7; ++j)
                for (int i = 13; i < 16; ++i)
                    solid[static_cast<std::size_t>(cellIndex(g, i, j, k))] = 1;
        writeDevice(mac().solidMask, solid);
        if (apic) {
            FluidCuda::keepOptionalParticleArrays(g_solver, false, true);
            ASSERT_TRUE(g_solver.pool.apicValid);
            std::vector<float> matrices(9 * positions.size());
            for (float& m : matrices)
                m = 4.0f * unit(rng) - 2.0f;
            writeDevice(g_solver.pool.apic, matrices);
        }
    }

    FluidCuda::SortedPool splat() {
        clearSplat(mac(), grid());
        return FluidCuda::splatParticles(g_solver.pool, mac(), grid(), &g_solver.particleSort);
    }

    // The face arrays (u, v, w), each followed by the three given arrays of the same components.
    std::vector<float> faces(float* const (&first)[3], float* const (&second)[3]) {
        const GridP& g = grid();
        const long long counts[3] = {uFaceCountOf(g), vFaceCountOf(g), wFaceCountOf(g)};
        std::vector<float> out;
        for (float* const* arrays : {first, second})
            for (int c = 0; c < 3; ++c) {
                const auto values = readDevice(arrays[c], counts[c]);
                out.insert(out.end(), values.begin(), values.end());
            }
        return out;
    }
    std::vector<float> faceSums() {
        const MacGrid& m = mac();
        return faces({m.faceU, m.faceV, m.faceW}, {m.weightU, m.weightV, m.weightW});
    }
    std::vector<float> particles() {
        const auto& pool = g_solver.pool;
        std::vector<float> out;
        for (const float4* array : {pool.position, pool.velocity})
            for (const float4& v : readDevice(array, pool.live))
                out.insert(out.end(), {v.x, v.y, v.z, v.w});
        return out;
    }

    // Grid velocities and saved velocities of their own, the same in both shapes.
    void gridVelocities() {
        const GridP& g = grid();
        const MacGrid& m = mac();
        const long long counts[3] = {uFaceCountOf(g), vFaceCountOf(g), wFaceCountOf(g)};
        float* const arrays[6] = {m.faceU, m.faceV, m.faceW, m.savedU, m.savedV, m.savedW};
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> speed(-2.0f, 2.0f);
        for (int a = 0; a < 6; ++a) {
            std::vector<float> values(static_cast<std::size_t>(counts[a % 3]));
            for (float& v : values)
                v = speed(rng);
            writeDevice(arrays[a], values);
        }
    }

    std::vector<float> gridToParticle(bool rk2) {
        StepParams step = restingParams();
        step.rk2 = rk2 ? 1 : 0;
        splat(); // the cell counts the update reads
        gridVelocities();
        FluidCuda::runGridToParticle(step, 0.01f, 0.01f, 0.16f, 0.01f);
        return particles();
    }

    std::vector<float> surfaceLevel(bool sorted) {
        const FluidCuda::SortedPool pool = splat();
        FluidCuda::measureSurfaceLevel(g_solver, false, sorted ? pool : FluidCuda::SortedPool{});
        return readDevice(mac().surfaceLevel, cellCountOf(grid()));
    }

    std::vector<float> densityAndGradient() {
        const GridP& g = grid();
        const MacGrid& m = mac();
        countParticles(g_solver.pool, m, g);
        FluidCuda::smoothDensity(m, g, g_solver.words.counter);
        float* const gradient[3] = {m.weightU, m.weightV, m.weightW};
        FluidCuda::measureDensityGradient(m.density, g, 1.0f / 8.0f, gradient);
        std::vector<float> out = readDevice(m.density, cellCountOf(g));
        for (float* array : gradient) {
            const auto values = readDevice(array, cellCountOf(g));
            out.insert(out.end(), values.begin(), values.end());
        }
        return out;
    }

    std::vector<float> extrapolated() {
        splat();
        normalizeFaces(mac(), grid());
        FluidCuda::extrapolateFaceVelocities(mac(), grid(), 4, true, g_solver.words.counter);
        const MacGrid& m = mac();
        return faces({m.faceU, m.faceV, m.faceW}, {m.savedU, m.savedV, m.savedW});
    }

    std::vector<float> frameStep() {
        StepParams p = restingParams();
        p.pressureSolver = 0; // the Jacobi sweeps, whose packed rows run in lanes
        EXPECT_TRUE(stepFrame(&p));
        return particles();
    }

    // The display sample in a fixed order: its entries are listed in whatever order threads append them.
    std::vector<float> displaySample() {
        const int live = g_solver.pool.live;
        std::vector<float4> staged(static_cast<std::size_t>(live));
        const int count = readParticleSample(staged.data(), live / 2, 0, nullptr, nullptr);
        staged.resize(static_cast<std::size_t>(count));
        std::sort(staged.begin(), staged.end(), [](const float4& a, const float4& b) {
            return std::tie(a.x, a.y, a.z, a.w) < std::tie(b.x, b.y, b.z, b.w);
        });
        std::vector<float> out;
        for (const float4& v : staged)
            out.insert(out.end(), {v.x, v.y, v.z, v.w});
        return out;
    }
};

TEST_F(LaunchShapesTest, EachPassGivesTheResultsOfTheCardsShape) {
    struct Case {
        const char* name;
        bool apic;
        // Largest difference allowed, relative to 1 + |value|: 0 where both shapes add in one order.
        float tolerance;
        std::function<std::vector<float>(LaunchShapesTest&)> run;
    };
    const Case cases[] = {
        {"particle-to-grid splat of a sorted pool", false, 1e-5f,
         [](auto& t) {
             t.splat();
             return t.faceSums();
         }},
        {"particle-to-grid splat with the affine term", true, 1e-5f,
         [](auto& t) {
             t.splat();
             return t.faceSums();
         }},
        {"grid-to-particle update", false, 0.0f, [](auto& t) { return t.gridToParticle(false); }},
        {"grid-to-particle update at the midpoint", false, 0.0f,
         [](auto& t) { return t.gridToParticle(true); }},
        {"grid-to-particle update with the affine term", true, 0.0f,
         [](auto& t) { return t.gridToParticle(false); }},
        {"surface fill of a sorted pool", false, 0.0f, [](auto& t) { return t.surfaceLevel(true); }},
        {"surface fill of an unsorted pool", false, 0.0f, [](auto& t) { return t.surfaceLevel(false); }},
        {"density smoothing and its gradient", false, 0.0f, [](auto& t) { return t.densityAndGradient(); }},
        {"velocity extrapolation", false, 1e-5f, [](auto& t) { return t.extrapolated(); }},
        {"particle speed maximum", false, 0.0f,
         [](auto& t) {
             return std::vector<float>{FluidCuda::measureMaxSpeed(g_solver.pool, g_solver.words.maxSpeed)};
         }},
        {"display sample", false, 0.0f, [](auto& t) { return t.displaySample(); }},
        // Every pass of the substep; the splat's other order of adding is carried through a frame.
        {"a frame step", false, 1e-4f, [](auto& t) { return t.frameStep(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> result[2];
        for (const bool gpuShapes : {false, true}) {
            kfxsim::setGpuShapes(gpuShapes);
            prepare(c.apic);
            result[gpuShapes] = c.run(*this);
            ASSERT_EQ(cudaGetLastError(), cudaSuccess);
        }
        ASSERT_EQ(result[0].size(), result[1].size());
        ASSERT_FALSE(result[0].empty());
        std::size_t worst = 0;
        float worstDifference = 0.0f;
        for (std::size_t n = 0; n < result[0].size(); ++n) {
            const float difference =
                std::fabs(result[0][n] - result[1][n]) / (1.0f + std::fabs(result[0][n]));
            if (difference > worstDifference || std::isnan(difference)) {
                worst = n;
                worstDifference = std::isnan(difference) ? INFINITY : difference;
            }
        }
        EXPECT_LE(worstDifference, c.tolerance)
            << "value " << worst << ": lanes " << result[0][worst] << ", card's shape " << result[1][worst];
    }
}

} // namespace
