// The Fluid Map's shading maths over plain inputs: the cached parameters, mask remapping, advected detail
// noise, the colour ramp and the bump and displacement values. All functions are pure and allocation-free.
#pragma once

#include "fxmap/fluid_looks.h"
#include "fxmap/map_math.h"

namespace fxmap {

// Values of `output`.
enum FluidOutput : int { OutColor = 0, OutBump, OutDisplacement, OutGlow, OutScatter, OutMask };
// Values of `pattern`.
enum DetailPattern : int { PatFbm = 0, PatRidged, PatRipple, PatCellular, PatFlow };

// The Fluid Map's parameters as its Update caches them once per time; evaluation reads only this.
// The initial values are the constructor's presets; Update overwrites every field before any evaluation.
struct FluidMapCache {
    int material = MatWater;
    int output = OutColor;
    float channelLow = 0.0f;
    float channelHigh = 300.0f;
    float detail = 0.5f;
    float detailScale = 8.0f;
    int detailOctaves = 4;
    float animate = 0.0f;
    float bumpStrength = 1.0f;
    float dispStrength = 1.0f;
    float glowStrength = 1.0f;
    float flow = 1.0f;
    Rgb tintLow{};
    Rgb tintHigh{1.0f, 1.0f, 1.0f};
    bool useTint = false;
    int pattern = PatFbm;
    float warp = 0.0f;
    float contrast = 0.0f;
    float dispDetail = 0.0f;
    RampColours rampColors{};
    RampStops rampStops = kPresetRampStops;
    int look = 0;
    float frames = 0.0f;  // scene time of the last update, in frames
    float seconds = 0.0f; // the same in seconds
};

// The per-point quantities every output is made from.
struct FluidSample {
    float e; // remapped mask, 0..1
    float f; // procedural detail (signed)
    float x; // ramp position and blend weight, clamp(e + f, 0, 1)
};

// The mask remapped by the channel range into 0..1.
float RemapMask(const FluidMapCache& cache, float mask);
// Mask from a vertex colour: its luminance clamped to 0..1; 0 when any component is NaN.
float ChannelMaskFromColour(Vec3 colour);
// Mask of the material-editor preview: a bottom-to-top gradient over the unit sample sphere.
float PreviewMask(Vec3 pObj);
// Flow vector from the velocity channel, scaled by `flow`; zero when flow is off or the channel is empty.
Vec3 FlowFromChannel(const FluidMapCache& cache, Vec3 velocity);

// Unadvected detail at p; animateOn moves it along z with time, direction steers the Flow pattern.
float EvaluateDetail(const FluidMapCache& cache, Vec3 p, bool animateOn, Vec3 direction);
// Detail advected along the flow v by two phase-shifted samples cross-faded so the pattern never pops.
float EvaluateFlowDetail(const FluidMapCache& cache, Vec3 p, Vec3 v);

FluidSample SampleFluid(const FluidMapCache& cache, Vec3 pObj, float mask, Vec3 flow);

// The tint or material ramp at clamp(e + f, 0, 1).
Rgb RampColor(const FluidMapCache& cache, float e, float f);
// Colour of outputs Color (without sub-maps), Glow, Scatter and Mask.
Rgb FluidOutputColour(const FluidMapCache& cache, const FluidSample& sample);
// Value of outputs Bump and Displacement (the latter with its close-up detail at pObj).
float FluidReliefValue(const FluidMapCache& cache, const FluidSample& sample, Vec3 pObj);
// Object-space normal perturbation: central differences of the flow detail around pObj, scaled by the mask.
Vec3 FluidNormalPerturb(const FluidMapCache& cache, Vec3 pObj, Vec3 flow, float e);

} // namespace fxmap
