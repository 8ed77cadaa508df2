// KFXFluidMap: Update caches the parameter block once per time (ramp stops, old-scene migration, look
// presets, clamps); the Eval calls shade from that cache and the shade context only, on any thread.
#include "fxmap/fluid_map.h"

#include "fxmap/map_class_desc.h"

#include <algorithm>
#include <maxapi.h>

using namespace fxmap;
using namespace fluid_param;

// Frames are ticks divided by ticks per frame, and a non-positive ticksPerFrame falls back to
// TIME_TICKSPERSEC / 30. Seconds are frames divided by the frame rate. Example: t = 4800 with 160
// ticks per frame at 30 fps gives 30 frames and 1 second.
FluidMapTime fluidMapTime(TimeValue t, int ticksPerFrame, int frameRate) {
    const float frames = float(t) / float(ticksPerFrame > 0 ? ticksPerFrame : TIME_TICKSPERSEC / 30);
    return {frames, frames / float(frameRate < 1 ? 30 : frameRate)};
}

KFXFluidMap::KFXFluidMap() : KFXMapShell(KFXFluidMapClassDesc) {}

// Every GetValue here narrows ivalid to the interval over which that value holds, so the cache is
// re-read as soon as any one input changes. flow and look are read later, in Update.
void KFXFluidMap::readBlock(TimeValue t) {
    auto readColour = [&](ParamID id, Rgb& into) {
        Color c;
        pblock->GetValue(id, t, c, ivalid);
        into = toRgb(c);
    };
    // useTint is stored in the block as an int and becomes a bool on the line that follows its
    // read.
    int useTintValue = 0;
    pblock->GetValue(material, t, cache_.material, ivalid);
    pblock->GetValue(output, t, cache_.output, ivalid);
    pblock->GetValue(channelLow, t, cache_.channelLow, ivalid);
    pblock->GetValue(channelHigh, t, cache_.channelHigh, ivalid);
    pblock->GetValue(detail, t, cache_.detail, ivalid);
    pblock->GetValue(detailScale, t, cache_.detailScale, ivalid);
    pblock->GetValue(detailOctaves, t, cache_.detailOctaves, ivalid);
    pblock->GetValue(animate, t, cache_.animate, ivalid);
    pblock->GetValue(bumpStrength, t, cache_.bumpStrength, ivalid);
    pblock->GetValue(dispStrength, t, cache_.dispStrength, ivalid);
    pblock->GetValue(glowStrength, t, cache_.glowStrength, ivalid);
    readColour(tintLow, cache_.tintLow);
    readColour(tintHigh, cache_.tintHigh);
    pblock->GetValue(useTint, t, useTintValue, ivalid);
    cache_.useTint = useTintValue != 0;
    pblock->GetValue(pattern, t, cache_.pattern, ivalid);
    pblock->GetValue(warp, t, cache_.warp, ivalid);
    pblock->GetValue(contrast, t, cache_.contrast, ivalid);
    pblock->GetValue(dispDetail, t, cache_.dispDetail, ivalid);
    // Evaluation uses these two pointers, taken from the block at each re-read, and never asks the
    // block for the sub-maps itself.
    pblock->GetValue(subLow, t, subLow_, ivalid);
    pblock->GetValue(subHigh, t, subHigh_, ivalid);
    const ParamID rampColourIds[kRampStops] = {rampColor0, rampColor1, rampColor2, rampColor3, rampColor4};
    for (int i = 0; i < kRampStops; ++i)
        readColour(rampColourIds[i], cache_.rampColors[std::size_t(i)]);
    // The three positions read here go through repairRampStops, so stops typed out of order or at
    // the ends still give CustomRampLookup a rising ramp.
    float p1 = 0.3f, p2 = 0.6f, p3 = 0.85f;
    pblock->GetValue(rampPos1, t, p1, ivalid);
    pblock->GetValue(rampPos2, t, p2, ivalid);
    pblock->GetValue(rampPos3, t, p3, ivalid);
    cache_.rampStops = repairRampStops(p1, p2, p3);
}

// Scenes saved before the channel range was 0 .. 1 stored a high end of 300.
void KFXFluidMap::migrateOldChannelRange(TimeValue t) {
    // Only the exact pair low 0 and high 300 is migrated, which is also the cache's initial value;
    // any other range, or a call made during a self-write, is left alone.
    if (reentry_ || cache_.channelLow != 0.0f || cache_.channelHigh != 300.0f) return;
    reentry_ = true;
    // Both the cache and the block get 1, so this Update already shades with the new range and
    // later reads find 1 and skip the step.
    cache_.channelHigh = 1.0f;
    pblock->SetValue(channelHigh, t, 1.0f);
    reentry_ = false;
}

// A look fills seven parameters, but only when the user picks another look or material: the first Update
// (new or loaded map) only remembers the pair, so loaded or hand-tuned values stay.
void KFXFluidMap::applyLookOnChange(TimeValue t) {
    // The -999 sentinel marks the first Update, which records the pair and applies no preset.
    if (lastLook_ == -999) {
        lastLook_ = cache_.look;
        lastMaterial_ = cache_.material;
        return;
    }
    // A material change alone also re-applies the look row, because rows differ per material.
    if (reentry_ || (cache_.look == lastLook_ && cache_.material == lastMaterial_)) return;
    lastLook_ = cache_.look;
    lastMaterial_ = cache_.material;
    // lookPresetRow falls back to Water and look A for values out of range, so the Custom ramp
    // material gets Water's rows.
    const LookPreset& row = lookPresetRow(cache_.material, cache_.look);
    // The cache is written first so that this same Update shades with the new look. The block
    // writes below then bring the parameters shown and saved into line with it.
    cache_.pattern = row.pattern;
    cache_.warp = row.warp;
    cache_.contrast = row.contrast;
    cache_.detailScale = row.detailScale;
    cache_.detail = row.detail;
    cache_.dispDetail = row.dispDetail;
    cache_.detailOctaves = row.detailOctaves;
    // reentry_ stays raised across all seven writes, so none of the changes they cause re-runs
    // this step or the migration.
    reentry_ = true;
    pblock->SetValue(pattern, t, row.pattern);
    pblock->SetValue(warp, t, row.warp);
    pblock->SetValue(contrast, t, row.contrast);
    pblock->SetValue(detailScale, t, row.detailScale);
    pblock->SetValue(detail, t, row.detail);
    pblock->SetValue(dispDetail, t, row.dispDetail);
    pblock->SetValue(detailOctaves, t, row.detailOctaves);
    reentry_ = false;
}

// The cache is recomputed only when t falls outside ivalid. ivalid is reset to the instant t and
// then narrowed by every read, and at the end it is intersected into the caller's valid. Without a
// block, valid becomes FOREVER and nothing is read.
void KFXFluidMap::Update(TimeValue t, Interval& valid) {
    if (!pblock) {
        valid = FOREVER;
        return;
    }
    if (!ivalid.InInterval(t)) {
        ivalid.SetInstant(t);
        readBlock(t);
        // The sub-maps update against ivalid too, so their validity also limits how long this
        // cache holds.
        if (subLow_) subLow_->Update(t, ivalid);
        if (subHigh_) subHigh_->Update(t, ivalid);
        pblock->GetValue(flow, t, cache_.flow, ivalid);
        // Migration needs the channel range that readBlock just filled. look is read right before
        // applyLookOnChange compares it with the last pair.
        migrateOldChannelRange(t);
        pblock->GetValue(look, t, cache_.look, ivalid);
        applyLookOnChange(t);

        // These clamps run after the look step, so they bound typed and preset values alike.
        // EvaluateDetail divides by detailScale, and RemapMask divides by the channel span; for
        // example, low 0.5 and high 0.5 give high 0.500001.
        cache_.detailScale = std::max(cache_.detailScale, 0.001f);
        if (cache_.channelHigh - cache_.channelLow < 0.000001f)
            cache_.channelHigh = cache_.channelLow + 0.000001f;
        cache_.detailOctaves = std::clamp(cache_.detailOctaves, 1, 8);
        // Scene time is cached here so the Eval calls need nothing beyond the cache and the shade
        // context.
        const FluidMapTime time = fluidMapTime(t, GetTicksPerFrame(), GetFrameRate());
        cache_.frames = time.frames;
        cache_.seconds = time.seconds;
    }
    valid &= ivalid;
}

void KFXFluidMap::LocalMappingsRequired(int subMtlNum, BitArray& mapreq, BitArray& bumpreq) {
    // Channels 0 to 2 are requested, and the loop stops at mapreq's size so a smaller array is not
    // overrun.
    for (int channel = 0; channel < 3 && channel < mapreq.GetSize(); ++channel)
        mapreq.Set(channel);
}

Texmap* KFXFluidMap::GetSubTexmap(int i) {
    // Index 0 is the low slot and any other index means the high slot. Both the read and the write
    // use time 0.
    return pblock ? pblock->GetTexmap(i == 0 ? subLow : subHigh, 0) : nullptr;
}

void KFXFluidMap::SetSubTexmap(int i, Texmap* m) {
    if (pblock) pblock->SetValue(i == 0 ? subLow : subHigh, 0, m);
}

MSTR KFXFluidMap::GetSubTexmapSlotName(int i, bool localized) {
    return i == 0 ? _M("Low / dark areas") : _M("High / bright areas");
}

// In the material editor (or any preview without render globals) the sample sphere shows the ramp bottom
// to top; a renderer gets the vertex colours.
float KFXFluidMap::readChannelMask(ShadeContext& sc) const {
    // Without a renderer's global context, or in the material editor, the mask is the object-space
    // z gradient. Otherwise it is the luminance of map channel 0.
    if (sc.InMtlEditor() || !sc.globContext) return PreviewMask(toVec3(sc.PObj()));
    return ChannelMaskFromColour(toVec3(sc.UVW(0)));
}

Vec3 KFXFluidMap::readFlowVector(ShadeContext& sc) const {
    // With flow at or below 0.0001, channel 1 is not read at all.
    if (cache_.flow <= 0.0001f) return {};
    return FlowFromChannel(cache_, toVec3(sc.UVW(1)));
}

FluidSample KFXFluidMap::sample(ShadeContext& sc) const {
    return SampleFluid(cache_, toVec3(sc.PObj()), readChannelMask(sc), readFlowVector(sc));
}

AColor KFXFluidMap::EvalColor(ShadeContext& sc) {
    // Without a block the result is opaque black.
    if (!pblock) return AColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (GetGBufID() != 0) sc.SetGBufferID(int(GetGBufID()));
    // Bump and Displacement are shown as grey. EvalMono takes its own branch for these outputs and
    // does not call back here, so the two calls cannot loop.
    if (cache_.output == OutBump || cache_.output == OutDisplacement) {
        const float value = EvalMono(sc);
        return AColor(value, value, value, 1.0f);
    }
    const FluidSample s = sample(sc);
    const Rgb colour = FluidOutputColour(cache_, s);
    if (cache_.output == OutGlow || cache_.output == OutScatter || cache_.output == OutMask)
        return toAColor(colour);
    if (!subLow_ && !subHigh_) return toAColor(colour);
    // The sub-maps take the ramp's place at their end of the same mask blend.
    const AColor ramp = toAColor(colour);
    // A missing sub-map is replaced by the ramp colour at its end of the blend. Example: with only
    // subHigh_ set and s.x = 0.25, the result is 0.75 × ramp + 0.25 × the high map.
    const AColor low = subLow_ ? subLow_->EvalColor(sc) : ramp;
    const AColor high = subHigh_ ? subHigh_->EvalColor(sc) : ramp;
    const AColor blend = low * (1.0f - s.x) + high * s.x;
    // The alpha is always 1, whatever alpha the sub-maps return.
    return AColor(blend.r, blend.g, blend.b, 1.0f);
}

float KFXFluidMap::EvalMono(ShadeContext& sc) {
    if (!pblock) return 0.0f;
    if (cache_.output == OutBump || cache_.output == OutDisplacement)
        return FluidReliefValue(cache_, sample(sc), toVec3(sc.PObj()));
    const AColor c = EvalColor(sc);
    // Every other output is the mean of the three colour channels.
    return (c.r + c.g + c.b) / 3.0f;
}

Point3 KFXFluidMap::EvalNormalPerturb(ShadeContext& sc) {
    // The preview test is the same one readChannelMask uses, so the bump appears only in renders.
    if (!pblock || sc.InMtlEditor() || !sc.globContext) return Point3(0.0f, 0.0f, 0.0f);
    const Vec3 pObj = toVec3(sc.PObj());
    // The remapped mask scales the bump by between 0.25 and 1 times bumpStrength.
    const float e = RemapMask(cache_, readChannelMask(sc));
    const Vec3 perturb = FluidNormalPerturb(cache_, pObj, readFlowVector(sc), e);
    // The perturbation is computed in object space and converted by the shade context without
    // scaling.
    return sc.VectorFromNoScale(toPoint3(perturb), REF_OBJECT);
}
