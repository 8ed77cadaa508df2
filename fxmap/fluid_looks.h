// The Fluid Map's fixed looks: the per-material look presets and colour ramps, and the five-stop ramp lookup.
// Tables are constant data, read concurrently by evaluation on render threads.
#pragma once

#include "fxmap/map_math.h"

#include <array>

namespace fxmap {

// Values of `material`.
enum FluidMaterial : int { MatWater = 0, MatFoam, MatLava, MatSnow, MatSand, MatCustomRamp };
constexpr int kPresetMaterials = 5; // Water .. Sand have preset looks and ramps
constexpr int kLooks = 4;           // Look A .. D
constexpr int kRampStops = 5;

using RampColours = std::array<Rgb, kRampStops>;
using RampStops = std::array<float, kRampStops>;

// The parameters a look fills at once.
struct LookPreset {
    int pattern;
    float warp, contrast, detailScale, detail, dispDetail;
    int detailOctaves;
};

extern const LookPreset LookPresetTable[kPresetMaterials][kLooks];
extern const RampColours MaterialRampTable[kPresetMaterials];
extern const RampStops kPresetRampStops; // 0, 0.3, 0.6, 0.85, 1

// The look row for a material and look; a material outside 0..4 (the custom ramp too) uses Water, a look
// outside 0..3 uses look A.
const LookPreset& lookPresetRow(int material, int look);

// The preset ramp of a material 1..4; the Water ramp for any other value.
const RampColours& materialRamp(int material);

// Colour at x (clamped to 0..1) on a five-stop ramp: linear between the two stops around x; a span of at most
// 0.000001 gives its lower colour. The stops' own colours come back exactly.
Rgb CustomRampLookup(float x, const RampColours& colours, const RampStops& stops);

// Usable stops (0, s1, s2, s3, 1) from the three typed positions: rising by at least 0.001 and inside
// 0.001 .. 0.999, whatever was typed.
RampStops repairRampStops(float p1, float p2, float p3);

} // namespace fxmap
