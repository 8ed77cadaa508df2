// The Fluid Map's fixed looks: the per-material look presets and colour ramps, and the five-stop ramp lookup.
// Rows are indexed [material][look] and [material][stop].
#include "fxmap/fluid_looks.h"

#include <algorithm>

namespace fxmap {

// pattern, warp, contrast, detailScale, detail, dispDetail, detailOctaves
const LookPreset LookPresetTable[kPresetMaterials][kLooks] = {
    {{0, 0.6f, 0.1f, 8.0f, 0.45f, 0.6f, 4},   // Water A: open
     {2, 1.2f, 0.15f, 14.0f, 0.35f, 0.5f, 3}, // Water B: wind chop
     {4, 0.9f, 0.2f, 10.0f, 0.5f, 0.7f, 4},   // Water C: current
     {3, 0.4f, 0.3f, 5.0f, 0.4f, 0.5f, 3}},   // Water D: foam-flecked
    {{3, 0.35f, 0.45f, 3.0f, 0.7f, 0.9f, 4},  // Foam A
     {3, 0.8f, 0.6f, 1.5f, 0.85f, 1.2f, 5},   // Foam B
     {0, 0.5f, 0.25f, 6.0f, 0.5f, 0.6f, 4},   // Foam C
     {1, 0.7f, 0.4f, 4.0f, 0.6f, 0.8f, 4}},   // Foam D
    {{1, 0.35f, 0.7f, 6.0f, 0.6f, 1.4f, 5},   // Lava A: cracked crust
     {4, 1.6f, 0.3f, 12.0f, 0.55f, 1.0f, 4},  // Lava B: pahoehoe rope
     {3, 0.5f, 0.75f, 2.5f, 0.8f, 1.8f, 5},   // Lava C: a'a rubble
     {1, 1.1f, 0.55f, 3.0f, 0.7f, 1.2f, 6}},  // Lava D: fissured
    {{3, 0.3f, 0.35f, 2.0f, 0.45f, 0.5f, 4},  // Snow A
     {2, 1.4f, 0.2f, 18.0f, 0.35f, 0.7f, 3},  // Snow B
     {0, 0.4f, 0.1f, 9.0f, 0.3f, 0.3f, 3},    // Snow C
     {1, 0.6f, 0.5f, 4.0f, 0.55f, 0.9f, 4}},  // Snow D
    {{2, 1.8f, 0.25f, 22.0f, 0.5f, 1.0f, 3},  // Sand A: dunes
     {2, 2.2f, 0.35f, 6.0f, 0.6f, 0.6f, 4},   // Sand B: fine ripples
     {3, 0.4f, 0.55f, 1.8f, 0.7f, 0.8f, 5},   // Sand C: coarse grain
     {0, 0.7f, 0.15f, 10.0f, 0.4f, 0.4f, 4}}, // Sand D: wet packed
};

const RampColours MaterialRampTable[kPresetMaterials] = {
    {{{0.02f, 0.09f, 0.35f}, {0.05f, 0.3f, 0.72f}, {0.15f, 0.62f, 0.88f}, {0.62f, 0.88f, 0.97f}, {1, 1, 1}}},
    {{{0.55f, 0.68f, 0.8f}, {0.75f, 0.85f, 0.93f}, {0.88f, 0.94f, 0.98f}, {0.96f, 0.98f, 1}, {1, 1, 1}}},
    {{{0.05f, 0.045f, 0.045f},
      {0.42f, 0.055f, 0.02f},
      {1, 0.25f, 0.03f},
      {1, 0.62f, 0.11f},
      {1, 0.96f, 0.72f}}},
    {{{0.38f, 0.45f, 0.6f}, {0.58f, 0.66f, 0.8f}, {0.78f, 0.85f, 0.94f}, {0.92f, 0.96f, 1}, {1, 1, 1}}},
    {{{0.26f, 0.19f, 0.12f},
      {0.48f, 0.36f, 0.22f},
      {0.7f, 0.56f, 0.36f},
      {0.86f, 0.75f, 0.55f},
      {0.96f, 0.91f, 0.78f}}},
};

const RampStops kPresetRampStops = {0.0f, 0.3f, 0.6f, 0.85f, 1.0f};

const LookPreset& lookPresetRow(int material, int look) {
    const int row = (material >= 0 && material < kPresetMaterials) ? material : MatWater;
    const int column = (look >= 0 && look < kLooks) ? look : 0;
    return LookPresetTable[row][column];
}

const RampColours& materialRamp(int material) {
    return (material >= MatFoam && material <= MatSand) ? MaterialRampTable[material]
                                                        : MaterialRampTable[MatWater];
}

Rgb CustomRampLookup(float x, const RampColours& colours, const RampStops& stops) {
    x = clamp01(x);
    int segment = 0;
    while (segment < kRampStops - 2 && !(x <= stops[segment + 1]))
        ++segment;
    const float span = stops[segment + 1] - stops[segment];
    const float u = span > 0.000001f ? (x - stops[segment]) / span : 0.0f;
    return lerp(colours[segment], colours[segment + 1], u);
}

RampStops repairRampStops(float p1, float p2, float p3) {
    float s1 = std::max(p1, 0.001f);
    float s2 = std::max(p2, s1 + 0.001f);
    float s3 = std::max(p3, s2 + 0.001f);
    s3 = std::min(s3, 0.999f);
    s2 = std::min(s2, s3 - 0.001f);
    s1 = std::min(s1, s2 - 0.001f);
    return {0.0f, s1, s2, s3, 1.0f};
}

} // namespace fxmap
