// A texture map that only has a name, for the suites that hand maps to the force-map commands.
#pragma once

#include "platform/os/text.h"

#include <imtl.h>

// A map the test owns; the copies the drop makes belong to the scene and go with their last reference.
class NamedMap : public Texmap {
public:
    explicit NamedMap(const char* name, bool ownedByScene = false) : ownedByScene_(ownedByScene) {
        SetName(MSTR(kfx::os::utf8ToWide(name)));
    }
    void Update(TimeValue, Interval&) override {}
    void Reset() override {}
    Interval Validity(TimeValue) override { return FOREVER; }
    AColor EvalColor(ShadeContext&) override { return AColor(1.0f, 1.0f, 1.0f); }
    Point3 EvalNormalPerturb(ShadeContext&) override { return Point3(); }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }
    RefTargetHandle Clone(RemapDir&) override {
        return new NamedMap(kfx::os::utf16ToUtf8(GetName().data()).c_str(), true);
    }
    void DeleteThis() override {
        if (ownedByScene_) delete this;
    }

private:
    bool ownedByScene_;
};
