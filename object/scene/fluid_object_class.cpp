// The fluid object's class descriptors, current and legacy, and its parameter block descriptor: static
// objects built at library load, in this order, so the block descriptor finds its owner already built.
#include "object/scene/fluid_object.h"

#include "resources/module_handle.h"
#include "settings/settings_record.h"

namespace {

// Both descriptors make the same object; only the current one is offered to the user, and only a user's
// creation starts from default settings (a loaded object gets the scene's settings from its chunks).
class FluidClassDesc : public ClassDesc2 {
public:
    FluidClassDesc(Class_ID classId, const MCHAR* internalName, bool current)
        : classId_(classId), internalName_(internalName), current_(current) {}

    int IsPublic() override { return current_ ? 1 : 0; }
    void* Create(BOOL loading = FALSE) override {
        if (current_ && !loading) resetSettingsToDefaults();
        return new KestrineFluidObject();
    }
    const MCHAR* ClassName() override { return _M("KestrineFluid"); }
    const MCHAR* NonLocalizedClassName() override { return _M("KestrineFluid"); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return classId_; }
    const MCHAR* Category() override { return _M("KestrineFX"); }
    const MCHAR* InternalName() override { return internalName_; }
    HINSTANCE HInstance() override { return fluidModuleHandle(); }

private:
    Class_ID classId_;
    const MCHAR* internalName_;
    bool current_;
};

FluidClassDesc currentDesc(kFluidClassId, _M("KestrineFluidObject"), true);
FluidClassDesc legacyDesc(kFluidLegacyClassId, _M("KestrineFluidObjectLegacy"), false);

// clang-format off
ParamBlockDesc2 blockDesc(
    kFluidParams, _M("KestrineFluidParams"), 0, &currentDesc, P_AUTO_CONSTRUCT,
    0, // reference 0 of the object
    kFluidParamMaxParticles, _M("maxParticles"), TYPE_INT, 0, 0,
        p_default, 1000000, p_range, 1000, 10000000,
        p_end,
    kFluidParamForceMap, _M("forceMap"), TYPE_TEXMAP, 0, 0,
        p_end,
    p_end);
// clang-format on

} // namespace

ClassDesc2& KestrineFluidClassDesc = currentDesc;
ClassDesc2& KestrineFluidLegacyClassDesc = legacyDesc;
ParamBlockDesc2& fluidParamBlockDesc = blockDesc;
