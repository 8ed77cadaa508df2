// KFXOceanMap: a procedural open sea of directional trochoidal waves with whitecaps where the displaced
// surface folds. Update caches the block once per time; Eval* read the cache and the shade context only.
#pragma once

#include "fxmap/map_shell.h"
#include "fxmap/ocean_waves.h"

// Parameter ids of oceanMapParamBlockDesc (stored in scenes: never renumber).
namespace ocean_param {
enum : ParamID {
    output = 0,
    waveHeight = 1,
    waveSize = 2,
    octaves = 3,
    decay = 4,
    crestSharpness = 5,
    speed = 6,
    spread = 7,
    direction = 8,
    worldSpace = 9,
    whitecapAmount = 10,
    whitecapBias = 11,
    whitecapSoftness = 12,
    vectorScale = 13,
};
} // namespace ocean_param

extern ParamBlockDesc2 oceanMapParamBlockDesc;

// Scene time in seconds as the Ocean counts it: a frame rate of 1 or less counts as 30.
float oceanSeconds(TimeValue t, int ticksPerFrame, int frameRate);

class KFXOceanMap : public KFXMapShell<KFXOceanMap> {
public:
    KFXOceanMap();

    void Update(TimeValue t, Interval& valid) override;
    AColor EvalColor(ShadeContext& sc) override;
    float EvalMono(ShadeContext& sc) override;
    Point3 EvalNormalPerturb(ShadeContext& sc) override;
    BOOL IsHighDynamicRange() const override { return TRUE; }

    const fxmap::OceanMapCache& cachedValues() const { return cache_; }

private:
    fxmap::OceanWaves wavesAt(ShadeContext& sc) const;

    fxmap::OceanMapCache cache_;
};
