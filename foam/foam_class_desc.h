// The class descriptor shape the fluid plug-in's foam classes share: a ClassDesc2 with fixed names, class id,
// super class and category, creating through a function, reporting the fluid library's module handle.
#pragma once

#include <iparamb2.h>

struct FoamClassInfo {
    const MCHAR* className; // ClassName and NonLocalizedClassName
    const MCHAR* internalName;
    Class_ID classId;
    SClass_ID superClassId;
    const MCHAR* category;
    void* (*create)();
};

class KFXFoamClassDesc : public ClassDesc2 {
public:
    explicit KFXFoamClassDesc(const FoamClassInfo& info) : info_(info) {}

    int IsPublic() override { return 1; }
    void* Create(BOOL loading = FALSE) override { return info_.create(); }
    const MCHAR* ClassName() override { return info_.className; }
    const MCHAR* NonLocalizedClassName() override { return info_.className; }
    SClass_ID SuperClassID() override { return info_.superClassId; }
    Class_ID ClassID() override { return info_.classId; }
    const MCHAR* Category() override { return info_.category; }
    const MCHAR* InternalName() override { return info_.internalName; }
    HINSTANCE HInstance() override;

private:
    FoamClassInfo info_;
};
