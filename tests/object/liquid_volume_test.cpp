// Liquid keeps its volume with the settings a new fluid object has (sixty Jacobi sweeps, FLIP 0.95) and with
// the conjugate gradient: a layer the reset fills at rest stays where it was filled in tanks from four cells
// wide (narrower than the grid's eight) to forty, and a gently tilted surface sloshes at the period linear
// wave theory gives and keeps most of its swing.
#include "live_test_support.h"

#include "object/settings/step_params.h"
#include "particles/fills.h"
#include "tests/process_buffers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using FluidCuda::g_solver;

// Particles per liquid cell, the surface as the mean over the columns inside the domain of the highest
// particle in each, the mean height, and how far the particles reach from the grid's origin across.
struct LayerShape {
    double particlesPerLiquidCell = 0.0;
    double surface = 0.0;
    double meanHeight = 0.0;
    float farthestX = 0.0f, farthestY = 0.0f;
};

LayerShape measureLayer(const std::vector<float4>& particles, int domainCellsX, int domainCellsY) {
    const GridP g = g_solver.config.grid;
    std::vector<float> top(static_cast<std::size_t>(domainCellsX) * domainCellsY, 0.0f);
    std::vector<char> liquid(static_cast<std::size_t>(cellCountOf(g)), 0);
    LayerShape shape;
    for (const float4& p : particles) {
        const int i = std::clamp(static_cast<int>((p.x - g.ox) / g.h), 0, g.nx - 1);
        const int j = std::clamp(static_cast<int>((p.y - g.oy) / g.h), 0, g.ny - 1);
        const int k = std::clamp(static_cast<int>((p.z - g.oz) / g.h), 0, g.nz - 1);
        liquid[static_cast<std::size_t>(cellIndex(g, i, j, k))] = 1;
        if (i < domainCellsX && j < domainCellsY) {
            float& column = top[static_cast<std::size_t>(j) * domainCellsX + i];
            column = std::max(column, p.z);
        }
        shape.meanHeight += p.z;
        shape.farthestX = std::max(shape.farthestX, p.x - g.ox);
        shape.farthestY = std::max(shape.farthestY, p.y - g.oy);
    }
    for (float t : top)
        shape.surface += t;
    shape.surface /= static_cast<double>(top.size());
    shape.meanHeight /= static_cast<double>(particles.size());
    shape.particlesPerLiquidCell = static_cast<double>(particles.size()) /
                                   static_cast<double>(std::count(liquid.begin(), liquid.end(), 1));
    return shape;
}

using LiquidVolumeTest = LiveFrameTest;

// A layer 20 cells deep filled by the reset, for 2 s (60 frames). The tanks shorter than the grid's eight
// cells on an axis end in walls where the domain ends.
TEST_F(LiquidVolumeTest, ALayerFilledAtRestKeepsItsSurfaceAndItsDensity) {
    struct Row {
        const char* name;
        float width, length;
        int pressureSolver, pressureIters;
    };
    const Row rows[] = {
        {"4 cells wide, Jacobi", 4.0f, 12.0f, 0, 60},
        {"10 cells wide, Jacobi", 10.0f, 12.0f, 0, 60},
        {"40 cells wide, Jacobi", 40.0f, 6.0f, 0, 60},
        {"4 cells wide, conjugate gradient", 4.0f, 12.0f, 1, 400},
    };
    kfxsim::setCpuThreads(0); // compared within tolerances
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        releaseSolver();
        liveTimeline() = LiveTimeline{};
        SimSettings& s = simSettings();
        s.domX = r.length, s.domY = r.width, s.domZ = 24.0f,
        s.resolution = std::max(24, int(r.width)); // h = 1
        s.fillHeight = 19.5f / 24.0f;              // the box's top inside layer 19: twenty layers of cells
        s.maxParticles = std::max(8, int(r.length)) * std::max(8, int(r.width)) * 24 * 8;
        s.pressureSolver = r.pressureSolver, s.pressureIters = r.pressureIters;
        s.simWithTimeline = 0; // the fill alone
        s.resetRequest = 1;
        evaluate(0);
        const auto measure = [&] { return measureLayer(positions(), int(r.length), int(r.width)); };
        const LayerShape filled = measure();
        ASSERT_NEAR(filled.surface, 20.0, 0.2);
        ASSERT_DOUBLE_EQ(filled.particlesPerLiquidCell, 8.0);
        s.simWithTimeline = 1;
        for (int frame = 0; frame < 60; ++frame) {
            evaluate(frame);
            const LayerShape now = measure();
            ASSERT_LT(now.farthestX, r.length) << "frame " << frame << ": no particle past the domain's end";
            ASSERT_LT(now.farthestY, r.width) << "frame " << frame << ": no particle past the domain's side";
            if (frame < 15) continue; // half a second
            ASSERT_NEAR(now.meanHeight / filled.meanHeight, 1.0, 0.01) << "frame " << frame;
            ASSERT_NEAR(now.particlesPerLiquidCell, 8.0, 0.4) << "frame " << frame;
        }
        EXPECT_NEAR(measure().surface / filled.surface, 1.0, 0.02);
    }
}

class SloshTest : public FluidSceneTest {
protected:
    void TearDown() override {
        releaseSolver();
        releaseProcessBuffers();
        FluidSceneTest::TearDown();
    }
    static constexpr int kLength = 100, kDepth = 20, kTilt = 2;

    // The first sloshing mode's swing: the columns' heights (their particles over the fill's per column
    // height) projected on cos(pi x / L).
    static double modeAmplitude() {
        const GridP g = g_solver.config.grid;
        std::vector<float4> particles(static_cast<std::size_t>(g_solver.pool.live));
        cudaMemcpy(particles.data(), g_solver.pool.position, particles.size() * sizeof(float4),
                   cudaMemcpyDeviceToHost);
        std::vector<double> column(static_cast<std::size_t>(g.nx), 0.0);
        for (const float4& p : particles)
            column[std::size_t(std::clamp(static_cast<int>((p.x - g.ox) / g.h), 0, g.nx - 1))] += 1.0;
        double amplitude = 0.0;
        for (int i = 0; i < g.nx; ++i)
            amplitude += column[i] / (8.0 * g.ny) * std::cos(std::numbers::pi * (i + 0.5) / g.nx);
        return 2.0 * amplitude / g.nx;
    }
};

// A tank 100 cells long and two wide, filled 20 deep with a surface 2 cells up at one end wall and 2 down
// at the other, sloshes for 2.4 s, a period and a half. Its first mode's period is 2 pi / sqrt(g k tanh(k d))
// with k = pi / L.
TEST_F(SloshTest, ATiltedSurfaceSloshesAtTheLinearPeriodAndKeepsItsSwing) {
    kfxsim::setCpuThreads(0);
    const GridP g{kLength, 2, 24, 1.0f, -kLength / 2.0f, -1.0f, 0.0f};
    std::vector<std::uint8_t> tilted(static_cast<std::size_t>(cellCountOf(g)));
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                tilted[std::size_t(cellIndex(g, i, j, k))] =
                    k + 0.5f < kDepth + kTilt * (1.0f - 2.0f * (i + 0.5f) / kLength);
    const double k = std::numbers::pi / kLength, gravity = 981.0;
    const double period = 2.0 * std::numbers::pi / std::sqrt(gravity * k * std::tanh(k * kDepth));
    for (int solver : {0, 1}) {
        SCOPED_TRACE(solver == 1 ? "conjugate gradient" : "Jacobi");
        SimSettings& s = simSettings();
        s.pressureSolver = solver;
        s.pressureIters = solver == 1 ? 400 : 60;
        SolverConfig config{};
        config.grid = g;
        config.maxParticles = 40000;
        ASSERT_TRUE(setupSolver(config));
        ASSERT_GT(fillMask(tilted.data(), 8, 1337), 30000);
        LiveTimeline timeline;
        timeline.settleCountdown = kSettleSteps; // as after a reset
        // The swing at every frame; the extremes, refined by the parabola through their neighbours, give the
        // half periods.
        std::vector<double> swing{modeAmplitude()};
        for (int frame = 0; frame < 72; ++frame) {
            StepParams p{};
            assembleStepParams(p, s, timeline, 1.0f / 30.0f, frame);
            ASSERT_TRUE(stepFrame(&p));
            if (timeline.settleCountdown > 0) --timeline.settleCountdown;
            swing.push_back(modeAmplitude());
        }
        std::vector<std::pair<double, double>> extremes; // (time, swing)
        for (std::size_t f = 1; f + 1 < swing.size(); ++f) {
            const double a = swing[f - 1], b = swing[f], c = swing[f + 1];
            if ((b - a) * (c - b) >= 0.0) continue;
            const double curve = a - 2.0 * b + c, offset = 0.5 * (a - c) / curve;
            extremes.push_back({(f + offset) / 30.0, b - 0.25 * (a - c) * offset});
        }
        ASSERT_GE(extremes.size(), 3u);
        const double measured = extremes[2].first - extremes[0].first;
        EXPECT_NEAR(measured / period, 1.0, 0.05) << "period " << measured << " s against " << period << " s";
        // The first mode holds 8 / pi^2 of a linear tilt; a period later (two extremes on) most of it is
        // left.
        const double start = std::fabs(swing.front());
        EXPECT_NEAR(start, kTilt * 8.0 / (std::numbers::pi * std::numbers::pi), 0.1);
        EXPECT_GT(std::fabs(extremes[1].second) / start, 0.6) << "swing kept after one period";
        releaseSolver();
    }
}

} // namespace
