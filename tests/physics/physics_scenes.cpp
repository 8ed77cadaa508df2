// Liquid scenes for physics checks and the figures that judge them.
#include "tests/physics/physics_scenes.h"

#include "object/live/live_stepping.h"
#include "particles/fills.h"
#include "settings/settings_record.h"
#include "solver/core/grid_layout.cuh"
#include "solver/core/solver_state.h"
#include "solver/core/step_params.h"
#include "solver/solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace physics {

namespace {

// The rest density of every fill here.
constexpr int kParticlesPerCell = 8;

// Copies the first pool.live entries of a device channel to the host. A negative live count is
// clamped to zero, which gives an empty vector and skips the copy.
std::vector<float4> liveChannel(const float4* channel) {
    std::vector<float4> out(static_cast<std::size_t>(std::max(FluidCuda::g_solver.pool.live, 0)));
    if (!out.empty()) cudaMemcpy(out.data(), channel, out.size() * sizeof(float4), cudaMemcpyDeviceToHost);
    return out;
}

// The least-squares coefficients of samples[f] ~ sum_i x_i basis(f / 30)_i over frames [first, last).
template <class Basis>
std::array<double, 3> leastSquares(const std::vector<double>& samples, int first, int last, Basis basis) {
    // Builds the normal equations: columns 0 to 2 accumulate B^T B and column 3 accumulates B^T y,
    // over each frame's basis values at t = f / 30.
    double m[3][4] = {};
    for (int f = first; f < last; ++f) {
        // kFrameRate is a double, so this is real division: frame 45 gives t = 1.5 s.
        const std::array<double, 3> b = basis(f / kFrameRate);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += b[i] * b[j];
            m[i][3] += b[i] * samples[std::size_t(f)];
        }
    }
    // Gaussian elimination without pivoting zeroes column i below the diagonal. On an empty frame
    // range every sum is zero, and the division yields NaN.
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            const double r = m[k][i] / m[i][i];
            for (int j = i; j < 4; ++j)
                m[k][j] -= r * m[i][j];
        }
    std::array<double, 3> x{};
    // Back substitution runs from row 2 upward, because after elimination row 2 holds only x[2].
    for (int i = 2; i >= 0; --i) {
        x[i] = m[i][3];
        for (int j = i + 1; j < 3; ++j)
            x[i] -= m[i][j] * x[j];
        x[i] /= m[i][i];
    }
    return x;
}

// samples ~ a cos(w t) + b sin(w t) + c over frames [first, last): amplitude and phase at w.
struct Harmonic {
    // hypot keeps amplitude at zero or above. atan2 keeps phase in [-pi, pi].
    double amplitude, phase;
};
// a cos(wt) + b sin(wt) equals A cos(wt - phi) with A = hypot(a, b) and phi = atan2(b, a); for
// example a = 0, b = 2 gives amplitude 2 and phase pi/2. Here w is in radians per second.
Harmonic harmonicAt(const std::vector<double>& samples, int first, int last, double w) {
    const std::array<double, 3> x = leastSquares(samples, first, last, [w](double t) {
        return std::array<double, 3>{std::cos(w * t), std::sin(w * t), 1.0};
    });
    return Harmonic{std::hypot(x[0], x[1]), std::atan2(x[1], x[0])};
}

// Moves an angle into [-pi, pi] by whole turns, so phase differences between consecutive fits do
// not jump by 2 pi. For example, 3 pi / 2 becomes -pi / 2.
double wrapped(double angle) {
    while (angle > std::numbers::pi)
        angle -= 2.0 * std::numbers::pi;
    while (angle < -std::numbers::pi)
        angle += 2.0 * std::numbers::pi;
    return angle;
}

// box stays false here, so fillTank places particles from the cell mask rather than with fillBox.
Tank tankOf(float cell, int nx, int ny, int nz, float gravity, std::function<bool(int, int, int)> liquid) {
    Tank t;
    t.cell = cell, t.nx = nx, t.ny = ny, t.nz = nz, t.gravity = gravity;
    t.liquid = std::move(liquid);
    return t;
}

// A tank whose liquid is the box of cells from low to below high, filled as the reset fills.
Tank boxTankOf(float cell, int nx, int ny, int nz, float gravity, int3 low, int3 high) {
    // The box is half-open on each axis: low (0,0,0) and high (4,2,3) mark 4 * 2 * 3 = 24 cells.
    Tank t = tankOf(cell, nx, ny, nz, gravity, [low, high](int i, int j, int k) {
        return i >= low.x && i < high.x && j >= low.y && j < high.y && k >= low.z && k < high.z;
    });
    // Setting box sends fillTank to fillBox with these corners instead of the mask fill.
    t.box = true, t.boxLow = low, t.boxHigh = high;
    return t;
}

} // namespace

// Resets the global settings record and switches off wwEnable and surfaceMesh. It returns that
// same record, so a caller's changes are in place when fillTank reads it.
SimSettings& defaultSettings() {
    resetSettingsToDefaults();
    SimSettings& s = simSettings();
    s.wwEnable = 0;
    s.surfaceMesh = 0;
    return s;
}

bool fillTank(const Tank& tank) {
    releaseSolver();
    SimSettings& s = simSettings();
    // Each domain side is cells times cell size, and resolution is the longest cell count. A 32 x
    // 8 x 20 tank of 0.5 cells gives a domain of 16 x 4 x 10 and resolution 32.
    const GridP g{tank.nx, tank.ny, tank.nz, tank.cell, tank.origin.x, tank.origin.y, tank.origin.z};
    s.domX = g.nx * g.h, s.domY = g.ny * g.h, s.domZ = g.nz * g.h;
    s.resolution = std::max({g.nx, g.ny, g.nz});
    s.gravity = tank.gravity;
    // Holds one byte per cell, placed by cellIndex so it follows the grid's layout, and set to 1
    // where the tank's rule marks liquid.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(cellCountOf(g)));
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                mask[std::size_t(cellIndex(g, i, j, k))] = tank.liquid(i, j, k) ? 1 : 0;
    SolverConfig config{};
    config.grid = g;
    // Capacity is 8 particles per liquid cell plus 8 spare: 100 liquid cells allow 808 particles.
    config.maxParticles =
        static_cast<std::int32_t>(std::count(mask.begin(), mask.end(), 1) * kParticlesPerCell + 8);
    if (!setupSolver(config)) return false;
    // The fixed seed 1337 makes the placement repeatable. A fill counts as success only when it
    // placed at least one particle.
    if (!tank.box) return fillMask(mask.data(), kParticlesPerCell, 1337) > 0;
    // Maps cell indices to scene coordinates. Because the box is half-open, boxHigh maps to the
    // far corner of its last liquid cell.
    const auto at = [&](int3 c) { return make_float3(g.ox + c.x * g.h, g.oy + c.y * g.h, g.oz + c.z * g.h); };
    const float3 low = at(tank.boxLow), high = at(tank.boxHigh);
    return fillBox(low.x, low.y, low.z, high.x, high.y, high.z, 1337, kParticlesPerCell) > 0;
}

// Runs its own timeline. simTime advances 1/30 s before each step, and settleCountdown starts at
// kSettleSteps and drops by one after each successful step, so assembleStepParams sees the
// countdown the fill would. each(frame) runs after that frame's step.
bool stepFrames(int frames, const std::function<void(int)>& each) {
    SimSettings& s = simSettings();
    LiveTimeline timeline;
    timeline.settleCountdown = kSettleSteps;
    const float dt = 1.0f / float(kFrameRate);
    for (int frame = 0; frame < frames; ++frame) {
        timeline.simTime += dt;
        StepParams p{};
        assembleStepParams(p, s, timeline, dt, frame);
        if (!stepFrame(&p)) return false;
        if (timeline.settleCountdown > 0) --timeline.settleCountdown;
        each(frame);
    }
    return true;
}

std::vector<float4> livePositions() {
    return liveChannel(FluidCuda::g_solver.pool.position);
}

std::vector<float4> liveVelocities() {
    return liveChannel(FluidCuda::g_solver.pool.velocity);
}

// Takes the largest speed over live particles, computed in double. It is zero when no particles
// are live.
double fastestSpeed() {
    double fastest = 0.0;
    for (const float4& v : liveVelocities())
        fastest = std::max(fastest, std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
    return fastest;
}

// A uniform layer from the floor to depth D has mean height D/2, so doubling the mean recovers D:
// a layer 10 deep averages 5. An empty pool gives 0.
double layerDepth(const Tank& tank) {
    const std::vector<float4> particles = livePositions();
    double sum = 0.0;
    for (const float4& p : particles)
        sum += p.z - tank.origin.z;
    return particles.empty() ? 0.0 : 2.0 * sum / double(particles.size());
}

// Headroom is depth/4 cells, but at least 8. Depth 40 gives a tank 50 cells tall; depth 16 gives
// 24.
Tank stillPoolTank(float cell, int depth, int nx, int ny, float gravity) {
    return boxTankOf(cell, nx, ny, depth + std::max(8, depth / 4), gravity, make_int3(0, 0, 0),
                     make_int3(nx, ny, depth));
}

StillPoolFigures runStillPool(const Tank& tank, int depth, double seconds, const PoolTrace& trace) {
    // -1 in both figures marks a failed fill or a failed step.
    StillPoolFigures f{-1.0, -1.0};
    if (!fillTank(tank)) return f;
    const double filled = layerDepth(tank);
    // depth in cells times cell size gives depth in scene units. With depth 20, cell 0.5 and |g|
    // 981, the wave speed is sqrt(9810), about 99.0.
    const double waveSpeed = std::sqrt(std::fabs(double(tank.gravity)) * depth * tank.cell);
    double fastest = 0.0, farthest = 0.0;
    // Seconds round to whole frames: 2.5 s gives 75 frames.
    if (!stepFrames(int(std::lround(seconds * kFrameRate)), [&](int frame) {
            // level is the relative departure from the fill: a layer 1 % shallower gives -0.01,
            // and only its magnitude is kept.
            const double now = fastestSpeed() / waveSpeed, level = layerDepth(tank) / filled - 1.0;
            fastest = std::max(fastest, now);
            farthest = std::max(farthest, std::fabs(level));
            if (trace) trace(frame, now, level);
        }))
        return f;
    return StillPoolFigures{fastest, farthest};
}

// The tank is side + side/4 + 4 cells tall, so side 16 gives 24. The column spans x and z from 0
// to side, and all of y.
Tank damBreakTank(float cell, int length, int side, int ny, float gravity) {
    return boxTankOf(cell, length, ny, side + side / 4 + 4, gravity, make_int3(0, 0, 0),
                     make_int3(side, ny, side));
}

// Bins particles by the floor of their cell coordinate. Positions outside the grid are clamped
// into its border cells.
double particleVolumeRatio() {
    const GridP g = FluidCuda::g_solver.config.grid;
    const std::vector<float4> particles = livePositions();
    if (particles.empty()) return 0.0;
    const long long cells = cellCountOf(g);
    std::vector<int> count(static_cast<std::size_t>(cells), 0);
    for (const float4& p : particles)
        ++count[std::size_t(cellIndex(g, std::clamp(int((p.x - g.ox) / g.h), 0, g.nx - 1),
                                      std::clamp(int((p.y - g.oy) / g.h), 0, g.ny - 1),
                                      std::clamp(int((p.z - g.oz) / g.h), 0, g.nz - 1)))];
    std::vector<std::uint8_t> solid(static_cast<std::size_t>(cells));
    cudaMemcpy(solid.data(), FluidCuda::g_solver.grid.solidMask, solid.size(), cudaMemcpyDeviceToHost);
    const int3 dims = make_int3(g.nx, g.ny, g.nz);
    double volume = 0.0;
    for (long long cell = 0; cell < cells; ++cell) {
        if (count[std::size_t(cell)] == 0) continue;
        bool enclosed = true;
        // The cell counts as enclosed when each of its six neighbours lies past the grid (a
        // negative index), is solid, or holds particles.
        for (int n = 0; n < 6; ++n) {
            const long long other = FluidCuda::neighbourIn(dims, FluidCuda::coordsIn(dims, cell), cell, n);
            enclosed = enclosed && (other < 0 || solid[std::size_t(other)] || count[std::size_t(other)] > 0);
        }
        // A surface cell counts its particles' share of 8, capped at whole: 4 particles count 0.5,
        // and 12 count 1.
        volume += enclosed ? 1.0 : std::min(1.0, double(count[std::size_t(cell)]) / kParticlesPerCell);
    }
    // Rest volume is particles / 8 cells: 800 particles filling 100 enclosed cells give 1.0.
    return volume * kParticlesPerCell / double(particles.size());
}

DamBreakFigures runDamBreak(const Tank& tank, int side, const std::vector<double>& times) {
    // front stays empty when the fill fails or no times are asked.
    DamBreakFigures figures{{}, 0.0};
    std::vector<double>& front = figures.front;
    if (!fillTank(tank) || times.empty()) return figures;
    const double width = side * double(tank.cell);
    // Converts seconds to non-dimensional time, T = t * toT. With side 16, cell 1 and |g| 981, toT
    // = sqrt(1962 / 16), about 11.07 per second.
    const double toT = std::sqrt(2.0 * std::fabs(double(tank.gravity)) / width);
    const auto measure = [&] {
        std::vector<float> x;
        for (const float4& p : livePositions())
            x.push_back(p.x - tank.origin.x);
        if (x.empty()) return 0.0;
        // 99.5 % of the way up: 1000 particles give index 995. nth_element puts that order
        // statistic in place without a full sort.
        const std::size_t at = x.size() * 995 / 1000;
        std::nth_element(x.begin(), x.begin() + std::ptrdiff_t(at), x.end());
        return double(x[at]) / width;
    };
    // byFrame[n] holds the front after n steps, at time n / 30; byFrame[0] is the fill itself.
    std::vector<double> byFrame{measure()};
    const double last = *std::max_element(times.begin(), times.end());
    // T 3 with toT 11.07 gives 3 / 11.07 * 30, about 8.1, which rounds up to 9, so 10 frames are
    // stepped. The extra frame gives the interpolation a right-hand sample.
    const int frames = int(std::ceil(last / toT * kFrameRate)) + 1;
    if (!stepFrames(frames, [&](int) {
            byFrame.push_back(measure());
            figures.worstVolumeChange =
                std::max(figures.worstVolumeChange, std::fabs(particleVolumeRatio() - 1.0));
        }))
        return figures;
    for (const double T : times) {
        // Finds the fractional frame at T. Clamping below to frames - 1 keeps below + 1 within
        // byFrame's frames + 1 entries.
        const double f = T / toT * kFrameRate;
        const int below = std::min(int(f), frames - 1);
        front.push_back(byFrame[std::size_t(below)] +
                        (f - below) * (byFrame[std::size_t(below) + 1] - byFrame[std::size_t(below)]));
    }
    return figures;
}

// The fall is 0.5 |g| s^2 / cell rounded up, plus side/2 + 4. With cell 1, |g| 981, 0.2 s and side
// 8: 20 + 4 + 4 = 28, giving a tank of 16 x 16 x 40.
Tank fallingBlobTank(float cell, int side, double seconds, float gravity) {
    // Room for the fall and a margin below it.
    const int fall =
        int(std::ceil(0.5 * std::fabs(double(gravity)) * seconds * seconds / cell)) + side / 2 + 4;
    const int width = 2 * side;
    return boxTankOf(cell, width, width, fall + side + 4, gravity, make_int3(side / 2, side / 2, fall),
                     make_int3(side / 2 + side, side / 2 + side, fall + side));
}

FallFigures runFallingBlob(const Tank& tank, double seconds) {
    FallFigures f{-1.0, -1.0};
    if (!fillTank(tank)) return f;
    // Returns the mean z, and the spread between the 1st and 99th percentiles of the sorted z;
    // with 200 particles that is index 198 minus index 2.
    const auto shape = [] {
        std::vector<float> z;
        for (const float4& p : livePositions())
            z.push_back(p.z);
        std::sort(z.begin(), z.end());
        double mean = 0.0;
        for (const float value : z)
            mean += value;
        return std::make_pair(mean / double(z.size()), double(z[z.size() * 99 / 100] - z[z.size() / 100]));
    };
    const auto [startMean, startHeight] = shape();
    const int frames = int(std::lround(seconds * kFrameRate));
    if (!stepFrames(frames, [](int) {})) return f;
    const auto [mean, height] = shape();
    // Uses the rounded frame count rather than seconds, so the theory matches the time actually
    // stepped.
    const double t = frames / kFrameRate;
    f.fallOverTheory = (startMean - mean) / (0.5 * std::fabs(double(tank.gravity)) * t * t);
    f.heightKept = height / startHeight;
    return f;
}

Tank sloshTank(float cell, int length, int depth, int width, float tilt, float gravity) {
    // Headroom is ceil(2 * tilt) + 4 cells, but at least 8.
    return tankOf(cell, length, width, depth + std::max(8, int(std::ceil(2.0f * tilt)) + 4), gravity,
                  [length, depth, tilt](int i, int, int k) {
                      // A cell is liquid when its centre lies below a plane that is depth + tilt
                      // at x = 0 and depth - tilt at x = length. With length 20, depth 10 and tilt
                      // 2, column 0's surface is at 11.9, so k runs from 0 to 11.
                      return k + 0.5f < depth + tilt * (1.0f - 2.0f * (i + 0.5f) / length);
                  });
}

// The mean over the columns of the highest particle in each, above the floor.
double meanColumnTop(const Tank& tank) {
    // A column no particle reaches stays 0 and still counts in the mean.
    std::vector<double> top(std::size_t(tank.nx * tank.ny), 0.0);
    for (const float4& p : livePositions()) {
        const int i = std::clamp(int((p.x - tank.origin.x) / tank.cell), 0, tank.nx - 1);
        const int j = std::clamp(int((p.y - tank.origin.y) / tank.cell), 0, tank.ny - 1);
        top[std::size_t(j * tank.nx + i)] =
            std::max(top[std::size_t(j * tank.nx + i)], double(p.z - tank.origin.z));
    }
    double sum = 0.0;
    for (const double t : top)
        sum += t;
    return sum / double(top.size());
}

SloshFigures runSlosh(const Tank& tank, int depth, int periods) {
    SloshFigures f{-1.0, -1.0, -1.0};
    if (!fillTank(tank)) return f;
    const int length = tank.nx;
    // k is per cell and g is in cells per s^2, so w comes out in radians per second with depth in
    // cells. With L 32, depth 16 and |g|/cell 981, w is about 9.40 and the period about 0.668 s,
    // which is 20 frames.
    const double k = std::numbers::pi / length, g = std::fabs(double(tank.gravity)) / tank.cell;
    const double w = std::sqrt(g * k * std::tanh(k * depth)), period = 2.0 * std::numbers::pi / w;
    const int perPeriod = int(std::lround(period * kFrameRate));
    // The first mode's amplitude in cells: the column heights projected on cos(pi x / L).
    const auto firstMode = [&] {
        // Each particle adds 1/(8 ny) to its column, so a full column d cells deep sums to d. The
        // cell-centre cosines sum to zero and their squares to L/2, so the level cancels and 2/L
        // recovers the amplitude.
        std::vector<double> heights(std::size_t(length), 0.0);
        for (const float4& p : livePositions())
            heights[std::size_t(std::clamp(int((p.x - tank.origin.x) / tank.cell), 0, length - 1))] +=
                1.0 / (kParticlesPerCell * tank.ny);
        double sum = 0.0;
        for (int i = 0; i < length; ++i)
            sum += heights[std::size_t(i)] * std::cos(std::numbers::pi * (i + 0.5) / length);
        return 2.0 * sum / length;
    };
    std::vector<double> swing{firstMode()};
    const double filled = meanColumnTop(tank);
    double farthest = 0.0;
    if (!stepFrames(periods * perPeriod, [&](int) {
            swing.push_back(firstMode());
            farthest = std::max(farthest, std::fabs(meanColumnTop(tank) / filled - 1.0));
        }))
        return f;
    f.levelChange = farthest;
    std::vector<Harmonic> fitted;
    // Each period is fitted at theory's w. Liquid swinging at w' shows a phase that falls by (w' -
    // w) times each window's length.
    for (int p = 0; p < periods; ++p)
        fitted.push_back(harmonicAt(swing, p * perPeriod, (p + 1) * perPeriod, w));
    double drift = 0.0;
    for (std::size_t p = 1; p < fitted.size(); ++p)
        drift += wrapped(fitted[p].phase - fitted[p - 1].phase);
    // For example, with w 9.4 and drift -0.3 rad over 4 windows of 20 frames (2.667 s): w' =
    // 9.5125, and the period ratio is about 0.988. The time divisor needs periods of 2 or more.
    const double measured = 2.0 * std::numbers::pi / (w - drift / ((periods - 1) * perPeriod / kFrameRate));
    f.periodOverTheory = measured / period;
    // This is the geometric mean of the per-period ratio: a last-over-first ratio of 0.5 across 4
    // gaps gives 0.5^(1/4), about 0.841.
    f.keptPerPeriod = std::pow(fitted.back().amplitude / fitted.front().amplitude, 1.0 / (periods - 1));
    return f;
}

} // namespace physics
