// Liquid against theory with the settings a new fluid object has (sixty Jacobi sweeps, FLIP 0.95, RK2 on):
// still pools from 20 to 160 cells deep, narrow and wide, stay still; a block in free fall keeps its shape
// and falls with gravity; a tilted surface sloshes at the period of linear wave theory and keeps its swing;
// the paddle's small waves reach mid-tank at the wavelength of linear dispersion; a narrow tank sloshing hard
// keeps its level. With the free surface at
// whole cells, swings and waves lower than a cell or two lost half their height a period and more.
#include "live_test_support.h"

#include "object/live/live_stepping.h"
#include "particles/fills.h"
#include "settings/settings_record.h"
#include "solver/core/step_params.h"
#include "tests/process_buffers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using FluidCuda::g_solver;

constexpr double kGravity = 981.0; // the default, scene units per second squared
constexpr double kFrameRate = 30.0;

// A grid of cells of size h at the origin, filled 8 to a cell where `inside` says, stepped frame by frame
// with the step record a live evaluation assembles from the settings, from a fill's settle ramp on.
class LiquidPhysicsTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        kfxsim::setCpuThreads(0); // compared within tolerances
    }
    void TearDown() override {
        releaseSolver();
        releaseProcessBuffers();
        FluidSceneTest::TearDown();
    }

    static void fill(const GridP& g, const std::function<bool(int, int, int)>& inside) {
        SimSettings& s = simSettings();
        s.domX = g.nx * g.h, s.domY = g.ny * g.h, s.domZ = g.nz * g.h;
        s.resolution = std::max({g.nx, g.ny, g.nz});
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(cellCountOf(g)));
        for (int k = 0; k < g.nz; ++k)
            for (int j = 0; j < g.ny; ++j)
                for (int i = 0; i < g.nx; ++i)
                    mask[std::size_t(cellIndex(g, i, j, k))] = inside(i, j, k);
        SolverConfig config{};
        config.grid = g;
        config.maxParticles = static_cast<std::int32_t>(std::count(mask.begin(), mask.end(), 1) * 8 + 8);
        ASSERT_TRUE(setupSolver(config));
        ASSERT_GT(fillMask(mask.data(), 8, 1337), 0);
    }
    // Steps `frames` frames, calling each(frame) after every one.
    template <class Each> static void run(int frames, Each each) {
        SimSettings& s = simSettings();
        LiveTimeline timeline;
        timeline.settleCountdown = kSettleSteps;
        const float dt = 1.0f / float(kFrameRate);
        for (int frame = 0; frame < frames; ++frame) {
            timeline.simTime += dt;
            StepParams p{};
            assembleStepParams(p, s, timeline, dt, frame);
            ASSERT_TRUE(stepFrame(&p)) << "frame " << frame;
            if (timeline.settleCountdown > 0) --timeline.settleCountdown;
            each(frame);
        }
    }
    static std::vector<float4> channel(const float4* c) {
        std::vector<float4> out(static_cast<std::size_t>(g_solver.pool.live));
        if (!out.empty()) cudaMemcpy(out.data(), c, out.size() * sizeof(float4), cudaMemcpyDeviceToHost);
        return out;
    }
    // The liquid's height per column along x (particles over a full cell's, averaged across y), in units.
    static std::vector<double> columnHeights(const GridP& g) {
        std::vector<double> heights(static_cast<std::size_t>(g.nx), 0.0);
        for (const float4& p : channel(g_solver.pool.position))
            heights[std::size_t(std::clamp(int((p.x - g.ox) / g.h), 0, g.nx - 1))] += g.h / (8.0 * g.ny);
        return heights;
    }
    // The least-squares coefficients x of samples[f] ~ sum_i x_i basis(t)_i over frames [first, last),
    // t = f / 30, for a basis of three functions.
    template <class Basis>
    static std::array<double, 3> leastSquares(const std::vector<double>& samples, int first, int last,
                                              Basis basis) {
        double m[3][4] = {};
        for (int f = first; f < last; ++f) {
            const std::array<double, 3> b = basis(f / kFrameRate);
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    m[i][j] += b[i] * b[j];
                m[i][3] += b[i] * samples[std::size_t(f)];
            }
        }
        for (int i = 0; i < 3; ++i)
            for (int k = i + 1; k < 3; ++k) {
                const double r = m[k][i] / m[i][i];
                for (int j = i; j < 4; ++j)
                    m[k][j] -= r * m[i][j];
            }
        std::array<double, 3> x{};
        for (int i = 2; i >= 0; --i) {
            x[i] = m[i][3];
            for (int j = i + 1; j < 3; ++j)
                x[i] -= m[i][j] * x[j];
            x[i] /= m[i][i];
        }
        return x;
    }
    // samples[f] ~ a cos(w t) + b sin(w t) + c over frames [first, last): the amplitude and phase at w.
    struct Harmonic {
        double amplitude, phase;
    };
    static Harmonic harmonicAt(const std::vector<double>& samples, int first, int last, double w) {
        const std::array<double, 3> x = leastSquares(samples, first, last, [w](double t) {
            return std::array<double, 3>{std::cos(w * t), std::sin(w * t), 1.0};
        });
        return Harmonic{std::hypot(x[0], x[1]), std::atan2(x[1], x[0])};
    }
    static double wrapped(double angle) {
        while (angle > std::numbers::pi)
            angle -= 2.0 * std::numbers::pi;
        while (angle < -std::numbers::pi)
            angle += 2.0 * std::numbers::pi;
        return angle;
    }
};

// Five seconds of a still pool: its fastest particle stays under a hundredth of the shallow-water wave
// speed sqrt(g depth) and its level (twice the particles' mean height) within a hundredth of the fill's.
// Sixty sweeps once made pools 40 cells deep or more erupt within a second or two.
struct StillPool {
    const char* name;
    int depth, nx, ny;
};

class StillPoolTest : public LiquidPhysicsTest, public ::testing::WithParamInterface<StillPool> {};

TEST_P(StillPoolTest, StaysStill) {
    const StillPool& c = GetParam();
    const GridP g{c.nx, c.ny, c.depth + std::max(8, c.depth / 4), 1.0f, 0.0f, 0.0f, 0.0f};
    fill(g, [&](int, int, int k) { return k < c.depth; });
    const auto level = [] {
        double sum = 0.0;
        const std::vector<float4> particles = channel(g_solver.pool.position);
        for (const float4& p : particles)
            sum += p.z;
        return 2.0 * sum / double(particles.size());
    };
    const double filled = level(), waveSpeed = std::sqrt(kGravity * c.depth * g.h);
    double fastest = 0.0, farthest = 0.0;
    run(150, [&](int) {
        for (const float4& v : channel(g_solver.pool.velocity))
            fastest = std::max(fastest, double(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)));
        farthest = std::max(farthest, std::fabs(level() / filled - 1.0));
    });
    EXPECT_LT(fastest, 0.01 * waveSpeed);
    EXPECT_LT(farthest, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Pools, StillPoolTest,
                         ::testing::Values(StillPool{"Deep20", 20, 8, 8}, StillPool{"Deep40", 40, 8, 8},
                                           StillPool{"Deep80", 80, 8, 8}, StillPool{"Deep160", 160, 6, 6},
                                           StillPool{"Deep40Narrow", 40, 2, 12},
                                           StillPool{"Deep20Wide", 20, 24, 24}),
                         [](const ::testing::TestParamInfo<StillPool>& info) { return info.param.name; });

// A tank 100 cells long, 4 wide and 20 deep whose surface is tilted 4 cells up at one end and 4 down at the
// other sloshes for 10 s: its level (the mean over the columns of the highest particle in each, over the
// fill's) stays within a hundredth. Such narrow tanks once lost 5 to 9 %, their particles pressed together in
// the floor rows (half as dense again), where the volume correction did not reach and the solve left a
// quarter of the short modes' divergence.
TEST_F(LiquidPhysicsTest, ANarrowSloshingTankKeepsItsLevel) {
    constexpr int kLength = 100, kWidth = 4, kDepth = 20, kTilt = 4;
    const GridP g{kLength, kWidth, kDepth + 2 * kTilt, 1.0f, 0.0f, 0.0f, 0.0f};
    fill(g, [&](int i, int, int k) {
        return k + 0.5f < kDepth + kTilt * (1.0f - 2.0f * (i + 0.5f) / kLength);
    });
    const auto level = [&] {
        std::vector<float> top(std::size_t(g.nx * g.ny), 0.0f);
        for (const float4& p : channel(g_solver.pool.position)) {
            const int i = std::clamp(int(p.x / g.h), 0, g.nx - 1), j = std::clamp(int(p.y / g.h), 0, g.ny - 1);
            top[std::size_t(j * g.nx + i)] = std::max(top[std::size_t(j * g.nx + i)], p.z);
        }
        double sum = 0.0;
        for (float t : top)
            sum += t;
        return sum / double(top.size());
    };
    const double filled = level();
    double farthest = 0.0;
    run(300, [&](int) { farthest = std::max(farthest, std::fabs(level() / filled - 1.0)); });
    EXPECT_LT(farthest, 0.01);
}

// A block 12 cells on a side falls for 0.4 s far above the floor: it keeps its height (the spread of its
// particles from the 1st to the 99th percentile of z) within 5 %, and its centre follows a parabola of
// curvature g within 2 %. Without the liquid's velocity carried into the air, the midpoint of every move
// near its surface read still air, and with RK2 on it flattened to a sheet.
TEST_F(LiquidPhysicsTest, AFallingBlockKeepsItsShapeAndFallsWithGravity) {
    for (const bool rk2 : {true, false}) {
        SCOPED_TRACE(rk2 ? "RK2 on" : "RK2 off");
        releaseSolver();
        simSettings().rk2 = rk2;
        constexpr int kSide = 12, kBottom = 120;
        const GridP g{2 * kSide, 2 * kSide, kBottom + kSide + 4, 1.0f, 0.0f, 0.0f, 0.0f};
        fill(g, [&](int i, int j, int k) {
            return i >= kSide / 2 && i < 3 * kSide / 2 && j >= kSide / 2 && j < 3 * kSide / 2 &&
                   k >= kBottom && k < kBottom + kSide;
        });
        const auto shape = [] {
            std::vector<float> z;
            for (const float4& p : channel(g_solver.pool.position))
                z.push_back(p.z);
            std::sort(z.begin(), z.end());
            double mean = 0.0;
            for (float value : z)
                mean += value;
            return std::make_pair(mean / double(z.size()),
                                  double(z[z.size() * 99 / 100] - z[z.size() / 100]));
        };
        const double startHeight = shape().second;
        std::vector<double> centre{shape().first};
        run(12, [&](int) {
            const auto [mean, height] = shape();
            centre.push_back(mean);
            EXPECT_NEAR(height / startHeight, 1.0, 0.05);
        });
        // z(t) = c0 + c1 t + c2 t^2 by least squares over the frames.
        const double c2 = leastSquares(centre, 0, int(centre.size()), [](double t) {
            return std::array<double, 3>{1.0, t, t * t};
        })[2];
        EXPECT_NEAR(-2.0 * c2 / kGravity, 1.0, 0.02) << "falls at " << -2.0 * c2;
    }
}

// A tank 100 cells long and 20 deep whose surface is tilted a cell up at one end and a cell down at the
// other sloshes for six periods. Its first mode's swing (the column heights projected on cos(pi x / L)),
// fitted over each period at the frequency of linear theory, 2 pi / sqrt(g k tanh(k d)) with k = pi / L:
// the phase drift gives the period (within 3 %) and the amplitudes five periods apart what the swing keeps
// (at least 85 % per period; 62 % with the surface at whole cells).
TEST_F(LiquidPhysicsTest, ATiltedSurfaceSloshesNearTheLinearPeriod) {
    constexpr int kLength = 100, kDepth = 20, kWidth = 4;
    const GridP g{kLength, kWidth, kDepth + 8, 1.0f, 0.0f, 0.0f, 0.0f};
    fill(g, [&](int i, int, int k) { return k + 0.5f < kDepth + 1.0f - 2.0f * (i + 0.5f) / kLength; });
    const double k = std::numbers::pi / kLength;
    const double w = std::sqrt(kGravity * k * std::tanh(k * kDepth)), period = 2.0 * std::numbers::pi / w;
    const int perPeriod = int(std::lround(period * kFrameRate));
    std::vector<double> swing;
    const auto firstMode = [&] {
        const std::vector<double> heights = columnHeights(g);
        double sum = 0.0;
        for (int i = 0; i < kLength; ++i)
            sum += heights[std::size_t(i)] * std::cos(std::numbers::pi * (i + 0.5) / kLength);
        return 2.0 * sum / kLength;
    };
    swing.push_back(firstMode());
    run(6 * perPeriod, [&](int) { swing.push_back(firstMode()); });
    std::vector<Harmonic> periods;
    for (int p = 0; p < 6; ++p)
        periods.push_back(harmonicAt(swing, p * perPeriod, (p + 1) * perPeriod, w));
    double drift = 0.0;
    for (std::size_t p = 1; p < periods.size(); ++p)
        drift += wrapped(periods[p].phase - periods[p - 1].phase);
    const double measured = 2.0 * std::numbers::pi / (w - drift / (5.0 * perPeriod / kFrameRate));
    EXPECT_NEAR(measured / period, 1.0, 0.03) << "period " << measured << " s against " << period << " s";
    const double kept = std::pow(periods[5].amplitude / periods[0].amplitude, 0.2);
    EXPECT_GT(kept, 0.85) << "swing kept per period";
}

// A tank 400 units long with 1-unit cells and water 30 deep: the paddle (the first 15 %) drives small waves
// at 1.2 Hz, about 5 units high. Between the second and the sixth second, the waves' height at the paddle's
// frequency halfway down the tank (x = 200) is at least 60 % of what it is just past the paddle (x = 90)
// (half with the surface at whole cells, a tenth when the midpoint of the particles' moves read still air
// above it), and their phase along x gives a wavelength within a tenth of linear dispersion's,
// w^2 = g k tanh(k d).
TEST_F(LiquidPhysicsTest, PaddleWavesReachMidTankAtTheirDispersionsWavelength) {
    constexpr int kLength = 400, kWidth = 2, kDepth = 30;
    const GridP g{kLength, kWidth, kDepth + 16, 1.0f, 0.0f, 0.0f, 0.0f};
    SimSettings& s = simSettings();
    s.waveMode = 0, s.waveAmp = 50.0f, s.waveSpacing = 200.0f, s.waveFreq = 1.2f, s.wavePaddle = 0.15f;
    fill(g, [&](int, int, int k) { return k < kDepth; });
    std::vector<std::vector<double>> heights; // per frame, per column
    constexpr int kFrames = 180, kFirst = 60;
    run(kFrames, [&](int) { heights.push_back(columnHeights(g)); });
    const double w = 2.0 * std::numbers::pi * s.waveFreq;
    double k = w * w / kGravity;
    for (int iteration = 0; iteration < 50; ++iteration)
        k = w * w / (kGravity * std::tanh(k * kDepth));
    const int perPeriod = int(std::lround(kFrameRate / s.waveFreq));
    const int last = kFirst + perPeriod * ((kFrames - kFirst) / perPeriod);
    const auto waveAt = [&](int column) {
        std::vector<double> samples;
        for (const std::vector<double>& frame : heights)
            samples.push_back((frame[std::size_t(column) - 1] + frame[std::size_t(column)] +
                               frame[std::size_t(column) + 1]) /
                              3.0);
        return harmonicAt(samples, kFirst, last, w);
    };
    const double nearPaddle = waveAt(90).amplitude, midTank = waveAt(200).amplitude;
    EXPECT_GT(midTank, 0.6 * nearPaddle)
        << "height " << 2.0 * midTank << " at mid-tank, " << 2.0 * nearPaddle << " near the paddle";
    // The phase falls by k per unit along a wave travelling +x.
    double previous = waveAt(90).phase, travelled = 0.0;
    for (int column = 91; column <= 200; ++column) {
        const double phase = waveAt(column).phase;
        travelled += wrapped(phase - previous);
        previous = phase;
    }
    const double wavelength = 2.0 * std::numbers::pi * 110.0 / std::fabs(travelled);
    EXPECT_NEAR(wavelength * k / (2.0 * std::numbers::pi), 1.0, 0.1)
        << "wavelength " << wavelength << " against " << 2.0 * std::numbers::pi / k;
}

} // namespace
