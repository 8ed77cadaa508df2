// The solver's pass profile: wall time summed per group of passes of the frame step, the substeps and the
// particles they moved. Plain data, so the host reads it across the plug-in boundary.
#pragma once

// The groups, in the order the substep runs them; the schedule and the once-per-frame passes make one.
enum class ProfiledPass : int {
    ParticleToGrid,
    BandOrDensity,
    ForcesAndBoundaries,
    Pressure,
    Viscosity,
    GridToParticle,
    ParticleSidePasses,
    FramePasses,
};
inline constexpr int kProfiledPassCount = 8;

// What the host prints for each group.
inline constexpr const char* kProfiledPassNames[kProfiledPassCount] = {
    "particle-to-grid", "narrow band / density", "forces and boundaries", "pressure",
    "viscosity",        "grid-to-particle",      "particle side passes",  "schedule and frame passes",
};

struct SolverPassProfile {
    double passMs[kProfiledPassCount]; // milliseconds, summed over every profiled frame step
    long long frames;                  // frame steps that ran
    long long substeps;                // substeps that ran
    long long particleSubsteps;        // live particles at each substep's start, summed
    long long liquidCellSubsteps;      // cells the pressure projection listed as liquid, summed over substeps
    long long sweptCells;              // cells times the pressure solve's iterations, summed over substeps
    long long smoothedCells;           // cells the surface fill's smoothing passes visited, summed
};
