// Reading the plug-in's profile through its entry points and printing the profile table.
#include "simulation_profile.h"

#include <algorithm>
#include <cstdio>

namespace kfx::host {
namespace {

// Looks up the named export in the library's module; a library that does not export it gives a
// null pointer, which each caller tests before calling.
template <typename Proc> Proc profileEntry(const LoadedLibrary& library, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(library.module, name)));
}

// Formats into a 200-character buffer, so a longer line is cut short by snprintf rather than
// overrunning it.
void printLine(std::ostream& out, const char* format, auto... values) {
    char line[200];
    std::snprintf(line, sizeof line, format, values...);
    out << line << "\n";
}

} // namespace

// Every library that exports the entry is switched on with 1, not only the first; the result is
// true once any one of them was.
bool startProfiling(const PluginLoader& loader) {
    bool started = false;
    for (const LoadedLibrary& library : loader.libraries())
        if (const auto on = profileEntry<ProfilingEntry>(library, kProfilingEntryName)) {
            on(1);
            started = true;
        }
    return started;
}

// Only the first library that exports the read entry is read; later ones are never asked, and a
// zero from it reads as failure.
bool readPluginProfile(const PluginLoader& loader, KestrineFluidProfile& out) {
    for (const LoadedLibrary& library : loader.libraries())
        if (const auto read = profileEntry<ReadProfileEntry>(library, kReadProfileEntryName))
            return read(&out) != 0;
    return false;
}

void printProfile(const SimulationProfile& profile, std::ostream& out) {
    const SolverPassProfile& solver = profile.plugin.solver;
    double solverMs = 0.0;
    for (double ms : solver.passMs)
        solverMs += ms;
    // Counts are clamped to at least 1 so the divisions below never divide by zero; with no
    // substeps recorded, a pass of 12 ms prints as 12 ms per substep.
    const double substeps = static_cast<double>(std::max(solver.substeps, 1LL));
    const double steps = static_cast<double>(std::max(solver.frames, 1LL));
    const double frames = static_cast<double>(std::max(profile.frames, 1));
    out << "profile:\n";
    printLine(out, "  %-28s %12s %8s", "solver pass", "ms/substep", "share");
    // A pass's share is its time over the sum of all passes: passes of 30 and 10 ms print 75.0%
    // and 25.0%. A zero sum prints 0% rather than dividing.
    for (int pass = 0; pass < kProfiledPassCount; ++pass)
        printLine(out, "  %-28s %12.3f %7.1f%%", kProfiledPassNames[pass], solver.passMs[pass] / substeps,
                  solverMs > 0.0 ? 100.0 * solver.passMs[pass] / solverMs : 0.0);
    printLine(out, "  %-28s %12.3f %7.1f%%", "solver total", solverMs / substeps,
              solverMs > 0.0 ? 100.0 : 0.0);
    printLine(out,
              "  %lld solver step(s), %.2f substep(s) per step, %.0f simulated particle(s) per substep on "
              "average",
              solver.frames, static_cast<double>(solver.substeps) / steps,
              static_cast<double>(solver.particleSubsteps) / substeps);
    // These figures are divided by the host's frame count, not by the solver's steps.
    printLine(out,
              "  per frame (%d frame(s)): solver %.2f ms, mesher %.2f ms (%lld frame(s) meshed), evaluation "
              "%.2f ms, output %.2f ms (the writer thread's %.2f ms apart), actions %.2f ms",
              profile.frames, solverMs / frames, profile.plugin.mesherMs / frames,
              profile.plugin.meshedFrames, profile.evaluationMs / frames, profile.outputMs / frames,
              profile.writerMs / frames, profile.actionsMs / frames);
}

} // namespace kfx::host
