// KFXFoamTex, "KestrineFoam Mask": a 3D texture of the simulated surface foam (foam mask or raw density)
// or of the detail-wave train's whitecaps. Update caches the parameters and the wave settings once per
// time on the main thread; EvalMono reads only that cache, the shade context and a foam snapshot, so it may
// run on many render threads at once.
#pragma once

#include "foam/foam_mask.h"

#include <imtl.h>
#include <iparamb2.h>
#include <iparamm2.h>

#include <mutex>

// Parameter ids of foamTexParamBlockDesc (stored in scenes: never renumber).
namespace foam_tex_param {
enum : ParamID {
    gain = 0,
    threshold = 1,
    softness = 2,
    detailSize = 3,
    detailAmount = 4,
    octaves = 5,
    mode = 6,
    invert = 7,
    stretch = 8,
    flow = 9,
    sizeVariation = 10,
    foldThreshold = 11,
};
} // namespace foam_tex_param

extern ClassDesc2& KFXFoamTexClassDesc;
extern ParamBlockDesc2 foamTexParamBlockDesc;

// The foam snapshot the foam mask textures sample for scene time t: from the texture-wide cache of recent
// times, else the newest published snapshot when it was published for t (it joins the cache when it holds
// a field). Null when nothing was published for t. One lock serialises the look-up; callers keep the returned
// snapshot alive while they sample, whatever later refills do.
FoamSnapshotPtr foamSnapshotFor(TimeValue t);

class KFXFoamTex : public Texmap {
public:
    KFXFoamTex();
    ~KFXFoamTex() override;

    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& s, bool localized = true) const override { s = MSTR(_M("KestrineFoam Mask")); }
    Class_ID ClassID() override;

    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return pblock; }
    MSTR SubAnimName(int i, bool localized = true) override { return MSTR(_M("Parameters")); }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override;
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return pblock; }
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override;
    RefTargetHandle Clone(RemapDir& remap) override;

    ULONG LocalRequirements(int subMtlNum) override { return MTLREQ_XYZ | MTLREQ_VIEW_DEP; }
    void Update(TimeValue t, Interval& valid) override;
    void Reset() override;
    Interval Validity(TimeValue t) override;
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override;

    AColor EvalColor(ShadeContext& sc) override;
    float EvalMono(ShadeContext& sc) override;
    Point3 EvalNormalPerturb(ShadeContext& sc) override { return Point3(0.0f, 0.0f, 0.0f); }
    // A 3D map: texture coordinates play no part, so they are neither moved nor tiled differently.
    void GetUVTransform(Matrix3& uvtrans) override { uvtrans.IdentityMatrix(); }
    int GetTextureTiling() override { return U_WRAP | V_WRAP; }
    void InitSlotType(int sType) override { slotType_ = sType; }
    int MapSlotType(int i) override { return slotType_; }
    ReferenceTarget* GetRefTarget() override { return this; }

    const foam::MaskParams& cachedParams() const { return params_; }

    IParamBlock2* pblock = nullptr;

protected:
    void SetReference(int i, RefTargetHandle rtarg) override { pblock = static_cast<IParamBlock2*>(rtarg); }

private:
    // The shared cache's snapshot for t (the newest published for that time), else the one pinned at the
    // last Update, so that a render at that time keeps it however many other times are shaded meanwhile.
    FoamSnapshotPtr snapshotFor(TimeValue t);

    Interval ivalid = NEVER;
    std::mutex pinLock_;
    FoamSnapshotPtr pinned_;
    foam::MaskParams params_;
    float ticksPerFrame_ = 160.0f;
    float framesPerSecond_ = 30.0f;
    int slotType_ = MAPSLOT_TEXTURE;
};
