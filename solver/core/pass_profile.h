// The solver's pass profile: wall time summed per group of passes of the frame step, the substeps and the
// particles they moved. Plain data, so the host reads it across the plug-in boundary.
#pragma once

// The groups: the substep's, in the order it runs them, then the frame's own, which run once a frame
// whatever the substeps (their cost weighs most in a small scene): the step schedule before the substeps,
// and after them the material passes (clusters, grain crushing, substance mixing, the wet map, the sand
// bed's grains), whitewater with the foam field and map, the particles' whitewater classes, and the frame's
// statistics (band inventory, deformation, vent probe, step timings).
enum class ProfiledPass : int {
    ParticleToGrid,
    BandOrDensity,
    ForcesAndBoundaries,
    Pressure,
    Viscosity,
    GridToParticle,
    ParticleSidePasses,
    StepSchedule,
    MaterialPasses,
    Whitewater,
    ParticleClasses,
    FrameStatistics,
};
inline constexpr int kProfiledPassCount = 12;

// What the host prints for each group.
inline constexpr const char* kProfiledPassNames[kProfiledPassCount] = {
    "particle-to-grid",
    "narrow band / density",
    "forces and boundaries",
    "pressure",
    "viscosity",
    "grid-to-particle",
    "particle side passes",
    "frame: step schedule",
    "frame: material passes",
    "frame: whitewater and foam",
    "frame: particle classes",
    "frame: statistics",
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
