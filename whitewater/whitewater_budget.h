// The numbers the host side of the emission decides each step: the event budget, the foam coverage
// throttle and the foam seed rate. Pure functions of the step record and a few counts.
#pragma once

struct StepParams;

namespace FluidCuda::whitewater {

// Emitting particles allowed this step: it scales with the surface (live^(2/3)) or with foamPerParticle,
// and is capped by the pool over the class lifetimes; at least 1.
int eventBudget(const StepParams& p, int live, int capacity);
// (T - foam) / T with T = coverage x 4 x surface columns, clamped to [0, 1]; 0 when T is 1 or less.
float coverageFactor(float coverage, int surfaceCells, int foamParticles);
// The foam seed rate after the throttle t: 0 with foam off; under a coverage target t x (foamSeedRate, or 6
// when that is 0).
float foamSeedRateOf(const StepParams& p, float t);

} // namespace FluidCuda::whitewater
