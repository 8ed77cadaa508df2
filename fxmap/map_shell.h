// The host-facing shell both texture maps share: the one parameter block (reference 0, sub-anim 0),
// validity, clone, reset and the automatic rollout of the class's public descriptor.
#pragma once

#include "fxmap/map_math.h"

#include <algorithm>
#include <imtl.h>
#include <iparamb2.h>
#include <iparamm2.h>

// Conversions between the host's vector and colour types and the shading maths'.
inline fxmap::Vec3 toVec3(const Point3& p) {
    return {p.x, p.y, p.z};
}
inline Point3 toPoint3(fxmap::Vec3 v) {
    return {v.x, v.y, v.z};
}
inline AColor toAColor(fxmap::Rgb c) {
    return {c.r, c.g, c.b, 1.0f};
}
// A colour parameter as the shading reads it: each channel held to the swatch's 0..1 (a channel that is
// not a number reads 0), whatever a loaded scene or a script stored.
inline fxmap::Rgb toRgb(const Color& c) {
    const auto channel = [](float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// Map is the concrete map class; publicDesc builds its parameter block and names its class, so a map made
// through a legacy descriptor is the same as one made through the public descriptor.
template <class Map> class KFXMapShell : public Texmap {
public:
    explicit KFXMapShell(ClassDesc2& publicDesc) : publicDesc_(publicDesc) {
        publicDesc.MakeAutoParamBlocks(this);
    }

    void DeleteThis() override { delete this; }
    void GetClassName(MSTR& s, bool localized = true) const override { s = publicDesc_.ClassName(); }
    Class_ID ClassID() override { return publicDesc_.ClassID(); }

    int NumSubs() override { return 1; }
    Animatable* SubAnim(int i) override { return pblock; }
    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int i) override { return pblock; }
    IParamBlock2* GetParamBlockByID(BlockID id) override {
        return pblock && pblock->ID() == id ? pblock : nullptr;
    }

    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int i) override { return pblock; }
    // Any change of the block (or anything it references) means the cache must be read again.
    RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                               RefMessage message, BOOL propagate) override {
        ivalid.SetEmpty();
        return REF_SUCCEED;
    }

    RefTargetHandle Clone(RemapDir& remap) override {
        Map* copy = new Map();
        copy->ReplaceReference(0, remap.CloneRef(pblock));
        BaseClone(this, copy, remap);
        return copy;
    }

    void Reset() override {
        publicDesc_.Reset(this);
        ivalid.SetEmpty();
    }
    Interval Validity(TimeValue t) override {
        Interval valid = FOREVER;
        Update(t, valid);
        return ivalid;
    }
    ParamDlg* CreateParamDlg(HWND hwMtlEdit, IMtlParams* imp) override {
        return publicDesc_.CreateParamDlgs(hwMtlEdit, imp, this);
    }

    IParamBlock2* pblock = nullptr;

protected:
    void SetReference(int i, RefTargetHandle rtarg) override { pblock = static_cast<IParamBlock2*>(rtarg); }

    // When the cache was read; empty until the first Update and after any change.
    Interval ivalid = NEVER;

private:
    ClassDesc2& publicDesc_;
};
