// KFXFluidMap: the texture map that colours and bumps a liquid mesh from the mask (map channel 0) and the
// flow (map channel 1) the fluid plug-in writes. Update caches the block once per time; Eval* read the cache.
#pragma once

#include "fxmap/fluid_shading.h"
#include "fxmap/map_shell.h"

// Parameter ids of fluidMapParamBlockDesc (they are stored in scenes: never renumber).
namespace fluid_param {
enum : ParamID {
    material = 0,
    output = 1,
    channelLow = 2,
    channelHigh = 3,
    detail = 4,
    detailScale = 5,
    detailOctaves = 6,
    animate = 7,
    bumpStrength = 8,
    dispStrength = 9,
    glowStrength = 10,
    tintLow = 11,
    tintHigh = 12,
    useTint = 13,
    subLow = 14,
    subHigh = 15,
    pattern = 16,
    warp = 17,
    contrast = 18,
    dispDetail = 19,
    look = 20,
    flow = 21,
    rampColor0 = 22,
    rampColor1 = 23,
    rampColor2 = 24,
    rampColor3 = 25,
    rampColor4 = 26,
    rampPos1 = 27,
    rampPos2 = 28,
    rampPos3 = 29,
};
} // namespace fluid_param

extern ParamBlockDesc2 fluidMapParamBlockDesc;

// Scene time in frames and seconds as the Fluid Map counts it: a frame rate below 1 counts as 30.
struct FluidMapTime {
    float frames, seconds;
};
FluidMapTime fluidMapTime(TimeValue t, int ticksPerFrame, int frameRate);

class KFXFluidMap : public KFXMapShell<KFXFluidMap> {
public:
    KFXFluidMap();

    void Update(TimeValue t, Interval& valid) override;
    AColor EvalColor(ShadeContext& sc) override;
    float EvalMono(ShadeContext& sc) override;
    Point3 EvalNormalPerturb(ShadeContext& sc) override;
    ULONG LocalRequirements(int subMtlNum) override { return MTLREQ_UV; }
    void LocalMappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq) override;

    int NumSubTexmaps() override { return 2; }
    Texmap* GetSubTexmap(int i) override;
    void SetSubTexmap(int i, Texmap* m) override;
    MSTR GetSubTexmapSlotName(int i, bool localized = true) override;

    // What the last Update cached (read-only; evaluation uses nothing else).
    const fxmap::FluidMapCache& cachedValues() const { return cache_; }

private:
    void readBlock(TimeValue t);
    void migrateOldChannelRange(TimeValue t);
    void applyLookOnChange(TimeValue t);
    float readChannelMask(ShadeContext& sc) const;
    fxmap::Vec3 readFlowVector(ShadeContext& sc) const;
    fxmap::FluidSample sample(ShadeContext& sc) const;

    fxmap::FluidMapCache cache_;
    Texmap* subLow_ = nullptr;
    Texmap* subHigh_ = nullptr;
    // Look and material seen at the last Update; -999 until the first one, which applies no look.
    int lastLook_ = -999;
    int lastMaterial_ = -999;
    // Set while Update writes into its own block, so the change it causes does not re-run that step.
    bool reentry_ = false;
};
