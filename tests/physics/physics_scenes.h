// Liquid scenes for physics checks, stepped as a live evaluation steps them (the step record assembled from
// the settings, from a fill's settle ramp on), and the figures that judge them: a tank of cells filled 8 to
// a cell where a rule says, still pools, dam breaks, sloshing tanks. Shared by the physics suites and the
// physics sweep, so that the sweep's table and the suites measure the same thing.
#pragma once

#include "solver/core/grid.h"

#include <functional>
#include <string>
#include <vector>

struct SimSettings;

namespace physics {

constexpr double kFrameRate = 30.0;

// A box of nx x ny x nz cells of size `cell` scene units with its corner at `origin`, gravity `gravity`
// scene units per second squared along z (negative: down), and liquid in the cells `liquid` marks: placed
// as a box fill places it (the reset's jittered lattice) when the cells form the box from `boxLow` to below
// `boxHigh`, else at random places in each cell as a fill from a shape does.
struct Tank {
    float cell = 1.0f;
    int nx = 8, ny = 8, nz = 16;
    float gravity = -981.0f;
    float3 origin = make_float3(0.0f, 0.0f, 0.0f);
    std::function<bool(int, int, int)> liquid;
    bool box = false;
    int3 boxLow = make_int3(0, 0, 0), boxHigh = make_int3(0, 0, 0);
};

// The settings a new fluid object has, with the simulation of `tank` on them and nothing else switched
// on; `tweak` then changes what a case wants (substeps, CFL, solver, ...).
SimSettings& defaultSettings();

// Sets the solver up over the tank and fills it; false when either fails.
bool fillTank(const Tank& tank);

// Steps `frames` frames of 1/30 s from the fill (the first frames under the settle ramp), calling
// each(frame) after every one; false when a step fails.
bool stepFrames(int frames, const std::function<void(int)>& each);

std::vector<float4> livePositions();
std::vector<float4> liveVelocities();

// The fastest particle's speed, scene units per second.
double fastestSpeed();
// Twice the particles' mean height above the tank's floor: a flat layer's depth.
double layerDepth(const Tank& tank);

// A still pool `depth` cells deep in a tank nx x ny cells across: its fastest particle over the
// shallow-water wave speed sqrt(|g| depth) and its level's largest departure from the fill's, over
// `seconds` of stepping; trace, when given, hears both after every frame.
struct StillPoolFigures {
    double fastestOverWaveSpeed, levelChange;
};
using PoolTrace = std::function<void(int frame, double fastestOverWaveSpeed, double levelChange)>;
Tank stillPoolTank(float cell, int depth, int nx, int ny, float gravity = -981.0f);
StillPoolFigures runStillPool(const Tank& tank, int depth, double seconds, const PoolTrace& trace = {});

// A dam break: a square column `side` cells wide and high across the whole tank's y, against the -x wall of
// a tank `length` cells long and ny across, collapsing. Its front (the 99.5th percentile of the particles' x,
// so that a stray drop does not lead it) in column widths from the wall, Z, at the non-dimensional times
// T = t sqrt(2 |g| / a) asked (a the column's side), interpolated between frames.
// Also the particles' volume over their rest volume (particleVolumeRatio), worst over the run.
struct DamBreakFigures {
    std::vector<double> front;
    double worstVolumeChange;
};
Tank damBreakTank(float cell, int length, int side, int ny, float gravity = -981.0f);
DamBreakFigures runDamBreak(const Tank& tank, int side, const std::vector<double>& times);

// The particles' own volume over their rest volume (count / 8 a cell): a cell whose six neighbours all
// hold particles, are solid or lie past the grid's side counts whole, a cell of the surface at its
// particles' share of a full cell, at most whole. Particles spread apart inside the liquid raise it, pressed
// together lower it.
double particleVolumeRatio();

// A cube of liquid `side` cells on a side falling freely from high in a tank: how far its particles' mean
// height fell in `seconds` over g t^2 / 2, and its height (1st to 99th percentile of z) over the start's.
struct FallFigures {
    double fallOverTheory, heightKept;
};
Tank fallingBlobTank(float cell, int side, double seconds, float gravity = -981.0f);
FallFigures runFallingBlob(const Tank& tank, double seconds);

// A tank `length` cells long whose surface, `depth` cells deep, is tilted `tilt` cells up at x = 0 and down
// at the far end, sloshing: its first mode's period over linear theory's 2 pi / sqrt(g k tanh(k d)), k = pi /
// L, and the share of its swing kept per period, fitted period by period over `periods` periods; and its
// level (the mean over the columns of the highest particle in each) farthest from the fill's.
struct SloshFigures {
    double periodOverTheory, keptPerPeriod, levelChange;
};
Tank sloshTank(float cell, int length, int depth, int width, float tilt, float gravity = -981.0f);
SloshFigures runSlosh(const Tank& tank, int depth, int periods);

} // namespace physics
