// The frame step's pass clock: while profiling is on, each mark adds the wall time since the last mark to
// one pass group.
#pragma once

#include "solver/core/pass_profile.h"

namespace FluidCuda {

struct PassClock {
    bool on = false;
    double lastMs = 0.0;
    SolverPassProfile totals = {};
};

// A frame step begins: the clock starts from now and counts the frame.
void startPassClock(PassClock& clock);
// The time since the last mark goes to pass.
void markPass(PassClock& clock, ProfiledPass pass);
// A substep begins with live particles.
void countProfiledSubstep(PassClock& clock, int live);
// The pressure projection covered liquidCells cells and its solve ran iterations over them.
void countProfiledPressure(PassClock& clock, long long liquidCells, int iterations);
// The surface fill's smoothing ran passes over cells cells each.
void countProfiledSmoothing(PassClock& clock, long long cells, int passes);

} // namespace FluidCuda
