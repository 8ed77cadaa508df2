// kPushApartN and its host wrapper: one thread per live particle, after the substep's particle update.
#include "particles/push_apart.h"

#include "particles/material_table.h"
#include "particles/push_apart.cuh"
#include "solver/core/launch_shape.h"
#include "solver/pressure/pressure.h"

namespace FluidCuda {

// Cells one lane-shaped thread of kDensityGradient takes, side by side along a row
// (solver/core/launch_shape.h).
constexpr int kGradientRun = 16;

// densityGradientAt over a run of Run cells along a row. A cell at least one cell in from the grid's first
// centre and two from its last along an axis has that axis's samples at whole centres, where the rule gives
// the neighbours' densities themselves (their weights are 1 and 0): there, in runs, the difference of the
// two neighbours, the same bits, side by side.
template <int Run>
__global__ void kDensityGradient(const float* density, GridP grid, float inverseRestDensity, float* gradientX,
                                 float* gradientY, float* gradientZ) {
    int3 c;
    long long e;
    int count;
    if (!runElement(make_int3(grid.nx, grid.ny, grid.nz), 0, grid.nz, Run, c, e, count)) return;
    const auto inside = [](int at, int cells) { return at >= 1 && at <= cells - 3; };
    if (Run == 1 || !inside(c.y, grid.ny) || !inside(c.z, grid.nz)) {
        for (int i = 0; i < count; ++i) {
            const float3 g =
                densityGradientAt(density, grid, inverseRestDensity, make_int3(c.x + i, c.y, c.z));
            gradientX[e + i] = g.x;
            gradientY[e + i] = g.y;
            gradientZ[e + i] = g.z;
        }
        return;
    }
    const long long row = grid.nx, layer = row * grid.ny;
    const float half = 0.5f * inverseRestDensity;
    for (int i = 0; i < count; ++i) {
        const long long t = e + i;
        gradientY[t] = (density[t + row] - density[t - row]) * half;
        gradientZ[t] = (density[t + layer] - density[t - layer]) * half;
    }
    // Along x the cells at a row's ends take the rule.
    const int first = c.x == 0 ? 1 : 0;
    const int end = c.x + count > grid.nx - 2 ? grid.nx - 2 - c.x : count;
    for (int i = first; i < end; ++i)
        gradientX[e + i] = (density[e + i + 1] - density[e + i - 1]) * half;
    for (int i = 0; i < count; ++i)
        if (i < first || i >= end)
            gradientX[e + i] =
                densityGradientAt(density, grid, inverseRestDensity, make_int3(c.x + i, c.y, c.z)).x;
}

__global__ void kPushApartN(PushApartLaunch a) {
    const long long t = threadIndex();
    if (t >= a.live) return;
    pushParticleApart(a, t);
}

void measureDensityGradient(const float* density, const GridP& g, float inverseRestDensity,
                            float* const (&gradient)[3]) {
    launchRowRuns<kGradientRun>(make_int3(g.nx, g.ny, g.nz), g.nz, [&](auto run, unsigned blocks) {
        KFX_LAUNCH(kDensityGradient<decltype(run)::value>, blocks, kBlockThreads)
        (density, g, inverseRestDensity, gradient[0], gradient[1], gradient[2]);
    });
}

bool pushApartWanted(const StepParams& p) {
    return !p.noSeparation && (p.sepStrength > 0.001f || p.cohesion > 0.001f || p.granular != 0);
}

void pushParticlesApart(SolverState& s, const StepParams& p, float stepInCellTimes) {
    if (s.pool.live <= 0 || !s.grid.density) return;
    // Per-material cohesion is read relative to the domain's own liquid in slot 0.
    const bool mixed = getMaterialsInUse() >= 2 && s.pool.flags;
    const float baseCohesion = materialMirror()[0].cohesion;
    PushApartLaunch a{};
    a.position = s.pool.position;
    a.live = s.pool.live;
    a.grid = s.config.grid;
    a.density = s.grid.density;
    a.solidMask = s.grid.solidMask;
    a.flags = mixed ? s.pool.flags : nullptr;
    a.sepStrength = p.sepStrength;
    a.cohesion = p.cohesion;
    a.temperatureOn = p.temperatureEnabled != 0;
    a.strandStretch = p.strandStretch;
    a.strandTear = p.strandTear;
    a.granularOn = p.granular != 0;
    a.grainCohesion = p.grainCohesion;
    a.clustering = p.coldClustering;
    a.inverseRestDensity = 1.0f / static_cast<float>(fillParticlesPerCell(s.stats));
    a.cohesionScale = baseCohesion > 1e-4f ? 1.0f / baseCohesion : 0.0f;
    a.stepInCellTimes = stepInCellTimes;
    // The face weights are scratch between a substep's passes and the next splat, which clears them; every
    // face array holds at least a value per cell.
    float* const gradient[3] = {s.grid.weightU, s.grid.weightV, s.grid.weightW};
    measureDensityGradient(a.density, a.grid, a.inverseRestDensity, gradient);
    for (int c = 0; c < 3; ++c)
        a.gradient[c] = gradient[c];
    KFX_LAUNCH(kPushApartN, blocksFor(a.live), kBlockThreads)(a);
}

} // namespace FluidCuda
