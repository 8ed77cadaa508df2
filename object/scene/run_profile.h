// The profile a host asks KestrineFluid.dlo for: the solver's pass times and the surface mesher's time.
// Plain data behind two C entry points, so that a host reads it without the plug-in's headers or classes.
#pragma once

#include "solver/core/pass_profile.h"

struct KestrineFluidProfile {
    SolverPassProfile solver;
    double mesherMs;        // summed over the meshed frames
    long long meshedFrames; // frames whose liquid surface the mesher built
};

// The entry points' names and types, for the host's look-up.
inline constexpr const char* kProfilingEntryName = "KestrineFluidProfiling";
inline constexpr const char* kReadProfileEntryName = "KestrineFluidReadProfile";
using ProfilingEntry = void (*)(int on);
using ReadProfileEntry = int (*)(KestrineFluidProfile* out);

// The mesher's time for one frame, added while profiling is on.
void noteProfiledMesherTime(double ms);
