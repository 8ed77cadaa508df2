// The class descriptors of the two maps, current and legacy, and the library's module handle.
// A legacy descriptor is hidden and only lets scenes that stored its older class id load the same map.
#pragma once

#include <iparamb2.h>

// The library's module handle, stored when the library is attached; every descriptor reports it.
HINSTANCE mapModuleHandle();

// What distinguishes one map descriptor from another.
struct MapClassInfo {
    const MCHAR* className; // ClassName and NonLocalizedClassName
    const MCHAR* internalName;
    Class_ID classId;
    int isPublic;
    ReferenceTarget* (*create)();
};

class KFXMapClassDesc : public ClassDesc2 {
public:
    explicit KFXMapClassDesc(const MapClassInfo& info) : info_(info) {}

    int IsPublic() override { return info_.isPublic; }
    void* Create(BOOL loading = FALSE) override { return info_.create(); }
    const MCHAR* ClassName() override { return info_.className; }
    const MCHAR* NonLocalizedClassName() override { return info_.className; }
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
    Class_ID ClassID() override { return info_.classId; }
    const MCHAR* Category() override { return _M("KestrineFX"); }
    const MCHAR* InternalName() override { return info_.internalName; }
    HINSTANCE HInstance() override { return mapModuleHandle(); }

private:
    MapClassInfo info_;
};

extern KFXMapClassDesc KFXFluidMapClassDesc;
extern KFXMapClassDesc KFXFluidMapLegacyDesc;
extern KFXMapClassDesc KFXOceanMapClassDesc;
extern KFXMapClassDesc KFXOceanMapLegacyDesc;
