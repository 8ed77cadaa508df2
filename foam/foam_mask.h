// The foam mask's evaluation as pure functions of the values the texture cached in Update, the foam
// snapshot and the shading point in the fluid domain's frame: the foam mask (mode 0), the raw density
// (mode 1) and the ocean whitecap (mode 2).
#pragma once

#include "foam/foam_noise.h"
#include "object/output/foam_snapshot.h"

namespace foam {

enum MaskMode : int { kMaskFoam = 0, kMaskDensity = 1, kMaskWhitecap = 2 };

// The detail-wave train of the settings record, read on the main thread in Update.
struct WaveTrain {
    float height = 0.0f; // rippleHeight
    float size = 1.0f;   // rippleSize, at least 0.001
    int octaves = 1;     // rippleOctaves clamped to 1..8
    float decay = 0.0f, sharp = 0.0f, speed = 0.0f, spread = 0.0f, angleDegrees = 0.0f;
};

struct MaskParams {
    float gain = 2.2f, threshold = 0.22f, softness = 0.2f;
    float detailSize = 0.7f, detailAmount = 0.7f;
    int octaves = 2;
    int mode = kMaskFoam;
    bool invert = false;
    float stretch = 0.6f, flow = 0.0f, sizeVariation = 0.55f, foldThreshold = 0.6f;
    WaveTrain waves;
};

// Trilinear over cell centres; 0 without a field or beyond the one-cell margin around the grid.
float sampleDensityGrid(const FoamSnapshot& snapshot, Vec3 p);
// The foam under a point of the liquid's surface: the largest trilinear sample on the segment from p down
// (the domain's -z) through kSurfaceBandCells simulation cells. The foam passes clear the field in every
// cell without liquid, so the field ends at the centres of the top liquid cells, while the surface marched
// from the particles (splat radius, iso level, smoothing) lies up to a few cells above them.
constexpr float kSurfaceBandCells = 3.0f;
float sampleSurfaceBand(const FoamSnapshot& snapshot, Vec3 p);
// The velocity of the cell holding p (indices clamped, no interpolation); zero without velocities.
Vec3 cellVelocity(const FoamSnapshot& snapshot, Vec3 p);

// Mode 0 at domain point p for density d; drift counts the scene time t (ticks) at 30 frames a second.
float foamMaskValue(const MaskParams& m, float d, Vec3 p, Vec3 velocity, float t, float ticksPerFrame);
// Mode 2: where the detail-wave train folds over at time seconds.
float whitecapValue(const MaskParams& m, Vec3 p, float seconds);
// The whole evaluation for modes 0 and 1 against a snapshot (which must hold a field): the mask of the
// surface band's foam, or the raw density at the point itself.
float maskFromSnapshot(const MaskParams& m, const FoamSnapshot& snapshot, Vec3 p, float t,
                       float ticksPerFrame);

} // namespace foam
