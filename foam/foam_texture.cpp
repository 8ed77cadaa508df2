// KFXFoamTex: the parameter cache of Update, the snapshot cache shared by every foam mask texture, and the
// per-sample evaluation. The fluid object publishes a snapshot of the foam field at the end of each
// evaluation; render threads only pick that snapshot up, so the solver is never called from them.
#include "foam/foam_texture.h"

#include "settings/settings_record.h"

#include <maxapi.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The snapshots of the last few scene times shaded, most recently used first: render threads at two times
// (motion blur, an interactive render while the timeline moves) each keep theirs. Entries are replaced,
// never changed, and a sampling thread holds its own reference.
constexpr std::size_t kCachedTimes = 4;
std::mutex foamTextureLock;
std::vector<FoamSnapshotPtr> foamGridCache;

foam::Vec3 toVec(const Point3& p) {
    return {p.x, p.y, p.z};
}

} // namespace

FoamSnapshotPtr foamSnapshotFor(TimeValue t) {
    std::lock_guard<std::mutex> hold(foamTextureLock);
    const auto cached = std::find_if(foamGridCache.begin(), foamGridCache.end(),
                                     [t](const FoamSnapshotPtr& s) { return s->time == t; });
    // The newest evaluation at t wins over a cached one: the frame may have been simulated again.
    FoamSnapshotPtr latest = latestFoamSnapshot();
    if (latest && latest->time == t) {
        // A time without a field is not kept: the next request for it asks again.
        if (!latest->hasFoam()) return latest;
        if (cached != foamGridCache.end())
            foamGridCache.erase(cached);
        else if (foamGridCache.size() >= kCachedTimes)
            foamGridCache.pop_back();
        foamGridCache.insert(foamGridCache.begin(), latest);
        return latest;
    }
    if (cached == foamGridCache.end()) return nullptr;
    std::rotate(foamGridCache.begin(), cached, cached + 1);
    return foamGridCache.front();
}

KFXFoamTex::KFXFoamTex() {
    addFoamSnapshotReader();
    KFXFoamTexClassDesc.MakeAutoParamBlocks(this);
}

KFXFoamTex::~KFXFoamTex() {
    removeFoamSnapshotReader();
}

Class_ID KFXFoamTex::ClassID() {
    return KFXFoamTexClassDesc.ClassID();
}

IParamBlock2* KFXFoamTex::GetParamBlockByID(BlockID id) {
    return pblock && pblock->ID() == id ? pblock : nullptr;
}

RefResult KFXFoamTex::NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) {
    ivalid.SetEmpty();
    return REF_SUCCEED;
}

RefTargetHandle KFXFoamTex::Clone(RemapDir& remap) {
    KFXFoamTex* copy = new KFXFoamTex();
    copy->ReplaceReference(0, remap.CloneRef(pblock));
    BaseClone(this, copy, remap);
    return copy;
}

void KFXFoamTex::Reset() {
    KFXFoamTexClassDesc.Reset(this);
    ivalid.SetEmpty();
}

// Every parameter and the wave settings are read here, on the main thread, so that evaluation on render
// threads neither evaluates controllers nor reads the settings record.
void KFXFoamTex::Update(TimeValue t, Interval& valid) {
    if (pblock && !ivalid.InInterval(t)) {
        using namespace foam_tex_param;
        ivalid = FOREVER;
        foam::MaskParams m;
        int invertValue = 0;
        pblock->GetValue(gain, t, m.gain, ivalid);
        pblock->GetValue(threshold, t, m.threshold, ivalid);
        pblock->GetValue(softness, t, m.softness, ivalid);
        pblock->GetValue(detailSize, t, m.detailSize, ivalid);
        pblock->GetValue(detailAmount, t, m.detailAmount, ivalid);
        pblock->GetValue(octaves, t, m.octaves, ivalid);
        pblock->GetValue(mode, t, m.mode, ivalid);
        pblock->GetValue(invert, t, invertValue, ivalid);
        m.invert = invertValue != 0;
        pblock->GetValue(stretch, t, m.stretch, ivalid);
        pblock->GetValue(flow, t, m.flow, ivalid);
        pblock->GetValue(sizeVariation, t, m.sizeVariation, ivalid);
        pblock->GetValue(foldThreshold, t, m.foldThreshold, ivalid);
        const SimSettings& s = simSettings();
        m.waves.height = s.rippleHeight;
        m.waves.size = std::max(0.001f, s.rippleSize);
        m.waves.octaves = std::clamp(s.rippleOctaves, 1, 8);
        m.waves.decay = s.rippleDecay;
        m.waves.sharp = s.rippleSharp;
        m.waves.speed = s.rippleSpeed;
        m.waves.spread = s.rippleSpread;
        m.waves.angleDegrees = s.rippleAngle;
        params_ = m;
        ticksPerFrame_ = static_cast<float>(std::max(1, GetTicksPerFrame()));
        framesPerSecond_ = static_cast<float>(std::max(1, GetFrameRate()));
        FoamSnapshotPtr snapshot = foamSnapshotFor(t);
        {
            std::lock_guard<std::mutex> hold(pinLock_);
            pinned_.swap(snapshot);
        }
        ivalid.SetInstant(t);
    }
    valid &= ivalid;
}

// Always empty: the foam follows the simulation, so the map changes at every time.
Interval KFXFoamTex::Validity(TimeValue t) {
    Interval valid;
    valid.SetEmpty();
    Update(t, valid);
    return valid;
}

ParamDlg* KFXFoamTex::CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) {
    return KFXFoamTexClassDesc.CreateParamDlgs(hwMtlEdit, imp, this);
}

FoamSnapshotPtr KFXFoamTex::snapshotFor(TimeValue t) {
    if (FoamSnapshotPtr shared = foamSnapshotFor(t)) return shared;
    std::lock_guard<std::mutex> hold(pinLock_);
    return pinned_ && pinned_->time == t ? pinned_ : nullptr;
}

AColor KFXFoamTex::EvalColor(ShadeContext& sc) {
    const float v = EvalMono(sc);
    return AColor(v, v, v, 1.0f);
}

float KFXFoamTex::EvalMono(ShadeContext& sc) {
    if (!sc.doMaps || !pblock) return 0.0f;
    float cached = 0.0f;
    if (sc.GetCache(this, cached)) return cached;
    const TimeValue t = sc.CurTime();
    const foam::MaskParams& m = params_;
    // The fluid domain's own frame, the simulation grid's, through the fluid node's transform that was
    // published with the field for this time.
    const FoamSnapshotPtr snapshot = snapshotFor(t);
    const Point3 world = sc.PointTo(sc.P(), REF_WORLD);
    const foam::Vec3 p = toVec(snapshot ? snapshot->toDomain(world) : world);
    float value = 0.0f;
    if (m.mode == foam::kMaskWhitecap) {
        value = foam::whitecapValue(m, p, static_cast<float>(t) / ticksPerFrame_ / framesPerSecond_);
    } else {
        if (!snapshot || !snapshot->hasFoam()) return 0.0f;
        value = foam::maskFromSnapshot(m, *snapshot, p, static_cast<float>(t), ticksPerFrame_);
    }
    sc.PutCache(this, value);
    return value;
}
