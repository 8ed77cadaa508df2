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

} // namespace physics
