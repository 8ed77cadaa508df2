// The plug-in's profile entry points: switching the profile on (which empties it) and reading it. The
// solver keeps its own pass times; the mesher's are kept here.
#include "object/scene/run_profile.h"

#include "platform/os/plugin_export.h"
#include "solver/solver.h"

namespace {

bool profiling = false;
double mesherMs = 0.0;
long long meshedFrames = 0;

} // namespace

void noteProfiledMesherTime(double ms) {
    if (!profiling) return;
    mesherMs += ms;
    ++meshedFrames;
}

KFX_HOST_HOOK void KestrineFluidProfiling(int on) {
    profiling = on != 0;
    mesherMs = 0.0;
    meshedFrames = 0;
    setSolverProfiling(profiling);
}

KFX_HOST_HOOK int KestrineFluidReadProfile(KestrineFluidProfile* out) {
    if (!out) return 0;
    readSolverProfile(out->solver);
    out->mesherMs = mesherMs;
    out->meshedFrames = meshedFrames;
    return profiling ? 1 : 0;
}
