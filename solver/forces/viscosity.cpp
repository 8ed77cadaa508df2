// Viscosity of a substep: explicit diffusion sweeps of the face velocities over liquid faces, as many as
// keep each sweep's weight stable, with an optional yield below which the liquid holds its shape.
#include "solver/forces/viscosity.h"

#include "solver/forces/boundaries.h"
#include "solver/forces/diffusion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace FluidCuda {

namespace {
constexpr float kMaxSweepWeight = 0.9f; // an explicit sweep above it overshoots
constexpr int kMaxSweeps = 48;
} // namespace

ViscositySweeps viscositySweeps(float viscosity, int viscIters, bool legacy, float subDt) {
    const float v = viscosity * subDt;
    if (legacy) return ViscositySweeps{viscIters, std::min(v, kMaxSweepWeight)};
    const float extra = std::min(std::trunc(v / kMaxSweepWeight), static_cast<float>(kMaxSweeps));
    const int n = std::clamp(viscIters + static_cast<int>(extra), 1, kMaxSweeps);
    return ViscositySweeps{n, std::min(v / static_cast<float>(n), kMaxSweepWeight)};
}

void applyViscosity(MacGrid& m, const GridP& g, const StepParams& p, float subDt) {
    if (!(p.viscosity > 0.001f) || p.viscIters <= 0) return;
    const ViscositySweeps sweeps = viscositySweeps(p.viscosity, p.viscIters, p.legacyViscosity != 0, subDt);
    const float yield = g.h * p.yieldHold;
    float** faces[3] = {&m.faceU, &m.faceV, &m.faceW};
    float** scratch[3] = {&m.weightU, &m.weightV, &m.weightW};
    for (int c = 0; c < 3; ++c) {
        for (int sweep = 0; sweep < sweeps.count; ++sweep) {
            diffuseFaces(*faces[c], *scratch[c], g, c, m.cellCount, sweeps.weight, yield);
            std::swap(*faces[c], *scratch[c]);
        }
    }
    enforceBoundaries(m, g, p.openSides);
}

} // namespace FluidCuda
