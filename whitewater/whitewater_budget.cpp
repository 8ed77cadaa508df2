// The event budget, the coverage throttle and the foam seed rate of the whitewater emission.
#include "whitewater/whitewater_budget.h"

#include "solver/core/step_params.h"

#include <algorithm>
#include <cmath>

namespace FluidCuda::whitewater {

// A dt at or below 1e-5 falls back to 1/30 s, and live is floored at 1, so no term divides by
// zero.
int eventBudget(const StepParams& p, int live, int capacity) {
    const double dt = p.dt > 1e-5f ? p.dt : 1.0 / 30.0;
    const double base = std::max(1, live);
    const double foamFrames = std::max(1.0, p.foamLife / dt);
    double a = 0.0, b = 0.0;
    if (p.foamPerParticle > 1e-4f) {
        a = base * p.foamPerParticle / foamFrames;
        b = std::max(p.wwRate, 0.01f);
    } else {
        a = std::pow(base, 2.0 / 3.0) * p.wwRate * 2.52;
        b = std::max(0, p.foamSpawnDensity) * 0.06 + 1.0;
    }
    const double c = capacity;
    // Example: capacity 1,000,000, sprayLife/dt 30, splashSpawn 1, foamFrames 100 gives 850,000 /
    // (60 + 200), about 3,269.
    const double pool =
        c * 0.85 /
        std::max(1.0, std::max(1.0, p.sprayLife / dt) * (std::max(0, p.splashSpawn) + 1) + 2.0 * foamFrames);
    const double shortest = std::min({p.bubbleLife, p.sprayLife, p.foamLife});
    const double turnover = c / std::min(600.0, std::max(45.0, shortest * 0.4 / dt));
    // The cap min(pool, turnover) is floored at 1000, then a x b may lower it further; the +1
    // keeps the result at least 1.
    const double budget = std::min(2e9, std::min(std::max(1000.0, std::min(pool, turnover)), a * b));
    return static_cast<int>(std::max(0.0, budget)) + 1;
}

float coverageFactor(float coverage, int surfaceCells, int foamParticles) {
    const float target = coverage * 4.0f * static_cast<float>(surfaceCells);
    // Example: coverage 0.5, 100 surface cells and 150 foam particles give T = 200 and t = 0.25.
    const float t = target > 1.0f ? (target - static_cast<float>(foamParticles)) / target : 0.0f;
    return std::clamp(t, 0.0f, 1.0f);
}

float foamSeedRateOf(const StepParams& p, float t) {
    if (!p.foamOn) return 0.0f;
    // Under a coverage target a zero foamSeedRate seeds at 6 x t.
    if (p.foamCoverage > 1e-4f) return t * (p.foamSeedRate > 1e-4f ? p.foamSeedRate : 6.0f);
    return p.foamSeedRate;
}

} // namespace FluidCuda::whitewater
