// The profile of a simulate run: the plug-in's pass and mesher times, read through its profile entry
// points, with the host's evaluation and output times; and the table kfx prints from them.
#pragma once

#include "plugin_loader.h"

#include "object/scene/run_profile.h"

#include <ostream>

namespace kfx::host {

struct SimulationProfile {
    KestrineFluidProfile plugin = {};
    int frames = 0;
    // The run's time parts (run_timing.h), summed over its frames.
    double evaluationMs = 0.0; // the views redrawn: the solver, the mesher and the rest of the evaluation
    double outputMs = 0.0;     // OBJ meshes, preview pictures and render meshes gathered and handed over
    double writerMs = 0.0;     // the writer thread's time writing them, alongside the frames in part
    double actionsMs = 0.0;    // the frames' actions, with what bakes and queries among them ran
};

// Switches the profile on in every loaded library that offers one; false when none does.
bool startProfiling(const PluginLoader& loader);
// The profile of the library that offers one; false when none does.
bool readPluginProfile(const PluginLoader& loader, KestrineFluidProfile& out);
// The table: per pass group ms per substep and share of the solver, substeps per frame, the particles the
// solver simulated, and the solver's, mesher's, evaluation's, output's, writer thread's and actions' time per
// frame.
void printProfile(const SimulationProfile& profile, std::ostream& out);

} // namespace kfx::host
