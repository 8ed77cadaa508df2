// KFXOceanMap: Update caches the fourteen parameters once per time; the Eval calls sum the waves at the
// shading point's horizontal position, in world or object space, on any thread.
#include "fxmap/ocean_map.h"

#include "fxmap/map_class_desc.h"

#include <algorithm>
#include <maxapi.h>

using namespace fxmap;
using namespace ocean_param;

// With 160 ticks per frame at 30 frames per second, t = 4800 gives 4800 / (160 * 30) = 1 second; a
// ticks-per-frame of 0 or less falls back to TIME_TICKSPERSEC / 30.
float oceanSeconds(TimeValue t, int ticksPerFrame, int frameRate) {
    const int ticks = ticksPerFrame > 0 ? ticksPerFrame : TIME_TICKSPERSEC / 30;
    return float(t) / (float(ticks) * float(frameRate > 1 ? frameRate : 30));
}

KFXOceanMap::KFXOceanMap() : KFXMapShell(KFXOceanMapClassDesc) {}

void KFXOceanMap::Update(TimeValue t, Interval& valid) {
    // With no block nothing is read, and the caller's interval stays as it was given.
    if (!pblock) return;
    // The block is read only when t lies outside the cached interval; the Eval calls read only
    // cache_, so before the first Update they see its defaults.
    if (!ivalid.InInterval(t)) {
        ivalid = FOREVER;
        int worldSpaceValue = 1;
        pblock->GetValue(output, t, cache_.output, ivalid);
        pblock->GetValue(waveHeight, t, cache_.waveHeight, ivalid);
        pblock->GetValue(waveSize, t, cache_.waveSize, ivalid);
        pblock->GetValue(octaves, t, cache_.octaves, ivalid);
        pblock->GetValue(decay, t, cache_.decay, ivalid);
        pblock->GetValue(crestSharpness, t, cache_.crestSharpness, ivalid);
        pblock->GetValue(speed, t, cache_.speed, ivalid);
        pblock->GetValue(spread, t, cache_.spread, ivalid);
        pblock->GetValue(direction, t, cache_.direction, ivalid);
        pblock->GetValue(worldSpace, t, worldSpaceValue, ivalid);
        cache_.worldSpace = worldSpaceValue != 0;
        pblock->GetValue(whitecapAmount, t, cache_.whitecapAmount, ivalid);
        pblock->GetValue(whitecapBias, t, cache_.whitecapBias, ivalid);
        pblock->GetValue(whitecapSoftness, t, cache_.whitecapSoftness, ivalid);
        pblock->GetValue(vectorScale, t, cache_.vectorScale, ivalid);
        // Kept above zero because SumOceanWaves divides by the wavelength and WhitecapFoam divides
        // by the softness.
        cache_.waveSize = std::max(cache_.waveSize, 0.001f);
        cache_.octaves = std::clamp(cache_.octaves, 1, 10);
        cache_.whitecapSoftness = std::max(cache_.whitecapSoftness, 0.001f);
        // Replaces the narrowed interval with the instant t, since seconds changes with every time
        // even when no parameter is animated.
        ivalid.SetInstant(t);
        cache_.seconds = oceanSeconds(t, GetTicksPerFrame(), GetFrameRate());
    }
    valid &= ivalid;
}

OceanWaves KFXOceanMap::wavesAt(ShadeContext& sc) const {
    // Only x and y reach the wave sum; in world space the same horizontal position gives the same
    // wave on every object.
    const Point3 p = cache_.worldSpace ? sc.PointTo(sc.P(), REF_WORLD) : sc.PObj();
    return SumOceanWaves(cache_, p.x, p.y);
}

AColor KFXOceanMap::EvalColor(ShadeContext& sc) {
    if (!pblock) return AColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (GetGBufID() != 0) sc.SetGBufferID(int(GetGBufID()));
    return toAColor(OceanOutputColour(cache_, wavesAt(sc)));
}

float KFXOceanMap::EvalMono(ShadeContext& sc) {
    if (!pblock) return 0.0f;
    return OceanOutputValue(cache_, wavesAt(sc));
}

Point3 KFXOceanMap::EvalNormalPerturb(ShadeContext& sc) {
    if (!pblock) return Point3(0.0f, 0.0f, 0.0f);
    const OceanWaves w = wavesAt(sc);
    // The negated slopes, carried from the space the waves were summed in into the shade context's
    // space and scaled by vectorScale.
    const Point3 slope(-w.slopeX, -w.slopeY, 0.0f);
    return sc.VectorFrom(slope, cache_.worldSpace ? REF_WORLD : REF_OBJECT) * cache_.vectorScale;
}
