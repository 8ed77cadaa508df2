// The process's one SolverState, its error text, and the status and settings calls set-up relies on.
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace FluidCuda {

SolverState g_solver;

// Formats into the fixed errorText buffer, replacing any earlier text; vsnprintf cuts an overlong
// message to the buffer and still ends it with a NUL.
void setSolverError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_solver.errorText, sizeof g_solver.errorText, format, args);
    va_end(args);
}

} // namespace FluidCuda

bool isSolverReady() {
    return FluidCuda::g_solver.setUp;
}

const char* getSolverErrorText() {
    return FluidCuda::g_solver.errorText;
}

// Leaves out untouched and returns false until set-up has completed.
bool getSolverConfig(SolverConfig& out) {
    if (!FluidCuda::g_solver.setUp) return false;
    out = FluidCuda::g_solver.config;
    return true;
}

void setPreferredGpu(int device) {
    FluidCuda::g_solver.preferredGpu = device;
}

void setGrowPoolAsNeeded(bool on) {
    FluidCuda::g_solver.growPoolAsNeeded = on;
}

void setWhitewaterInHostMemory(bool on) {
    FluidCuda::g_solver.whitewaterInHostMemory = on;
}

// std::max(0.0f, factor) turns a negative factor into 0 (e.g. -2 is stored as 0), and a NaN as
// well, since 0 < NaN is false.
void setSpraySpeedFactor(float factor) {
    FluidCuda::g_solver.tunables.spraySpeedFactor = std::max(0.0f, factor);
}
