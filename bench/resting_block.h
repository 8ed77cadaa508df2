// The liquid both solver benchmarks start from: a block of cells at the grid's low corner, eight particles a
// cell on the 2 x 2 x 2 lattice, at rest; and the steps they take: two substeps a frame at 30 frames a
// second under gravity, FLIP 0.95, the conjugate-gradient solver.
#pragma once

#include "solver/core/step_params.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <vector>

// Uploads cells [0, nx) x [0, ny) x [0, nz) of size `h` into the solver already set up; false when it
// refuses them.
inline bool uploadRestingBlock(int nx, int ny, int nz, float h) {
    std::vector<float4> positions, velocities;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                for (int s = 0; s < 8; ++s) {
                    positions.push_back(make_float4((i + 0.25f + 0.5f * (s & 1)) * h,
                                                    (j + 0.25f + 0.5f * ((s >> 1) & 1)) * h,
                                                    (k + 0.25f + 0.5f * ((s >> 2) & 1)) * h, 0.0f));
                    velocities.push_back(make_float4(0.0f, 0.0f, 0.0f, 0.5f));
                }
    FluidCuda::g_solver.stats.fillParticlesPerCell = 8;
    return uploadParticles(positions.data(), velocities.data(), static_cast<int>(positions.size()), nullptr);
}

inline StepParams benchStepParams(int pressureIterations) {
    StepParams p{};
    p.dt = 1.0f / 30.0f;
    p.minSubsteps = 2;
    p.maxSubsteps = 2;
    p.gravity = 9.8f;
    p.gravityVector[2] = -9.8f;
    p.flipRatio = 0.95f;
    p.pressureSolver = 1;
    p.pressureIters = pressureIterations;
    return p;
}
