// The Ocean map's wave model: octave-stacked directional trochoidal waves with their slopes and the fold
// measure of the displaced surface, and the outputs made from them. Pure, allocation-free functions.
#pragma once

#include "fxmap/map_math.h"

namespace fxmap {

// Values of the Ocean's `output`.
enum OceanOutput : int { OceanVector = 0, OceanHeight, OceanWhitecaps, OceanNormal };

// The Ocean's parameters as its Update caches them once per time; evaluation reads only this.
struct OceanMapCache {
    int output = OceanVector;
    float waveHeight = 0.5f;
    float waveSize = 20.0f; // wavelength of the first octave, scene units
    int octaves = 5;
    float decay = 0.55f;
    float crestSharpness = 0.5f;
    float speed = 1.0f;
    float spread = 0.6f;
    float direction = 0.0f; // degrees
    bool worldSpace = true;
    float whitecapAmount = 1.0f;
    float whitecapBias = 1.0f;
    float whitecapSoftness = 0.35f;
    float vectorScale = 1.0f;
    float seconds = 0.0f; // scene time of the last update
};

// The wave sum at one horizontal position.
struct OceanWaves {
    float height;         // h
    float dispX, dispY;   // horizontal displacement that makes the crests lean
    float slopeX, slopeY; // dh/dx, dh/dy
    float
        fold; // area change of the displaced surface: 1 on flat water, towards 0 and below where crests fold
};

OceanWaves SumOceanWaves(const OceanMapCache& cache, float x, float y);

// Whitecap mask, 0..1, from the fold measure.
float WhitecapFoam(const OceanMapCache& cache, float fold);

// EvalColor's colour and EvalMono's value for the cached output.
Rgb OceanOutputColour(const OceanMapCache& cache, const OceanWaves& waves);
float OceanOutputValue(const OceanMapCache& cache, const OceanWaves& waves);

} // namespace fxmap
