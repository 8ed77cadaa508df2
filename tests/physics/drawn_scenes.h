// Scenes through the whole frame pipeline (a fluid object in the host's scene, its nodes in their roles,
// every frame evaluated as the host would), drawn at any unit: the same scene in centimetres, in metres or
// at any scale, with the world scale set so that gravity and every centimetre-based setting follow. A still
// pool, a dam break from a fill shape, a floating crate and an emitter, small enough to run in the suite.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <functional>
#include <vector>

class INode;
struct SimSettings;

namespace physics {

enum class DrawnKind { StillPool, DamBreak, FloatingCrate, Emitter };

// One frame of a drawn scene: the particles ordered by their stable ids (xyz in scene units, w the id), the
// floating crate's position (its node's translation; 0 in the other scenes) and the live particles (in the
// closed domain, all ever made).
struct DrawnFrame {
    std::vector<float4> particles;
    float3 crate;
    long long emitted;
};

// The host's scene emptied and set up as the plug-in finds it in 3ds Max, on one worker, a fluid object in
// a node of its own with default settings (whitewater and the surface off); what a drawn scene starts from.
INode* openDrawnScene();
void closeDrawnScene();

// A box node of half sizes `half` centimetres, scaled to scene units, its pivot at its base's centre, placed
// so that its base's centre lies at `base`.
INode* addDrawnBox(double unitsPerCm, float3 half, float3 base);

// The scene `kind` drawn at `unitsPerCm` scene units per centimetre (1 draws it in centimetres, 0.01 in
// metres), `tweak` applied to the settings after the scene's own, evaluated from frame 0 to `frames`.
// A 120 x 40 x 60 cm domain at resolution 30 (cells of 4 cm).
std::vector<DrawnFrame> runDrawnScene(DrawnKind kind, double unitsPerCm, int frames,
                                      const std::function<void(SimSettings&)>& tweak = {});

// The cell size of a drawn scene in centimetres.
constexpr double kDrawnCellCm = 4.0;

// A 14.6 cm crate of `density` (the water's 1) let go with its bottom `bottomOverWater` of its height over
// the surface of water 24 cm deep, for five seconds: the draft it rests at over its last second (below the
// level of the water two cells and more away) over Archimedes' (density x height), and the
// most frames running it stood still on the way while more than kDraftTolerance off that draft.
// The draft is an upright crate's with the same centre: a cube half as dense as water may rest tilted.
//
// The water's level is read from its particles at 8 a cell, to about a tenth of a cell: 7 % of the half
// dense crate's 7.3 cm draft at these 4 cm cells. Runs whose particles are merely ordered differently rest
// 0.99 to 1.06 of the draft; a crate held still wherever it first slowed down rested 9 % off either way.
constexpr double kDraftTolerance = 0.07;
struct DropFigures {
    double draftOverArchimedes;
    int longestStandstill;
};
DropFigures runFloatingDrop(float density, float bottomOverWater);

// `emitters` emitters side by side high in the tank, pointing down at 6 m/s into a tank whose floor is open,
// sharing `particlesPerSecond`, for five seconds: the particles they made over the rate times the time.
double runEmitterRate(float particlesPerSecond, int emitters);

} // namespace physics
