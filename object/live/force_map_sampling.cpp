// Rendering the force map into a bitmap of 16 bits a channel and reading its luma, and the one kept
// sampling the solver's force map comes from.
#include "object/live/force_map_sampling.h"

#include "object/scene/fluid_object.h"
#include "object/settings/settings_record.h"
#include "solver/solver.h"

#include <bitmap.h>
#include <imtl.h>
#include <iparamb2.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSideMin = 32, kSideMax = 1024;
constexpr float kFlat = 0.0001f; // a brightness range at most this wide pushes nothing

// The last sampling. The map is kept only to recognise it, never used through this pointer.
struct ForceMapSampling {
    const Texmap* map = nullptr;
    int side = 0;
    TimeValue time = 0;
    std::vector<float> samples;
    float lowest = 0.0f, highest = 0.0f;
};

ForceMapSampling& kept() {
    static ForceMapSampling sampling;
    return sampling;
}

// The map rendered into a side x side bitmap, as normalised luma; false when no bitmap could be made.
bool sample(Texmap& map, int side, TimeValue t, ForceMapSampling& out) {
    BitmapInfo info;
    info.SetType(BMM_TRUE_64);
    info.SetWidth(WORD(side));
    info.SetHeight(WORD(side));
    info.SetFlags(MAP_HAS_ALPHA);
    Bitmap* bitmap = TheManager ? TheManager->Create(&info) : nullptr;
    if (!bitmap) return false;
    Interval valid = FOREVER;
    map.Update(t, valid);
    map.RenderBitmap(t, bitmap, 1.0f);
    out.samples.assign(std::size_t(side) * std::size_t(side), 0.0f);
    std::vector<BMM_Color_64> row(static_cast<std::size_t>(side));
    bool read = false;
    float lowest = 1.0f, highest = 0.0f;
    for (int y = 0; y < side; ++y) {
        if (!bitmap->GetPixels(0, y, side, row.data())) continue;
        read = true;
        float* luma = out.samples.data() + std::size_t(y) * std::size_t(side);
        for (int x = 0; x < side; ++x) {
            const BMM_Color_64& c = row[std::size_t(x)];
            luma[x] = (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 65535.0f;
            lowest = std::min(lowest, luma[x]);
            highest = std::max(highest, luma[x]);
        }
    }
    bitmap->DeleteThis();
    out.lowest = read ? lowest : 0.0f;
    out.highest = read ? highest : 0.0f;
    const float range = out.highest - out.lowest;
    for (float& value : out.samples)
        value = range > kFlat ? (value - out.lowest) / range : 0.0f;
    out.map = &map;
    out.side = side;
    out.time = t;
    return true;
}

} // namespace

void handOverForceMap(KestrineFluidObject& object, SimSettings& s, TimeValue t) {
    IParamBlock2* block = object.GetParamBlock(0);
    Texmap* map = s.forceMapOn && block ? block->GetTexmap(kFluidParamForceMap, t) : nullptr;
    ForceMapSampling& sampling = kept();
    if (!map) {
        setForceMap(nullptr, 0, 0.0f, 0);
        sampling = ForceMapSampling{};
        s.forceMapMin = s.forceMapMax = 0.0f;
        return;
    }
    const int side = std::clamp(s.forceMapResolution, kSideMin, kSideMax);
    const bool current = sampling.map == map && sampling.side == side && sampling.time == t;
    if (!current && !sample(*map, side, t, sampling) && sampling.samples.empty()) return;
    s.forceMapMin = sampling.lowest;
    s.forceMapMax = sampling.highest;
    setForceMap(sampling.samples.data(), sampling.side, s.forceMapStrength, s.forceMapMode);
}
