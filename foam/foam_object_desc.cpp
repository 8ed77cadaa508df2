// The whitewater render object's class descriptor and its parameter block with the automatic rollout 3300.
// Floats are animatable; ints and bools are not.
#include "foam/foam_class_desc.h"
#include "foam/foam_object.h"
#include "foam/foam_resources.h"
#include "object/scene/fluid_object.h"

#include <inode.h>

namespace {
// The factory that the class descriptor calls for each new object.
void* newFoamObject() {
    return new KFXFoamObj();
}

// ADD LIQUID takes fluid domains only: a teapot in the list of liquids would render nothing of its own.
class LiquidValidator : public PBValidator {
public:
    // Only nodes whose object reference is a fluid domain are accepted; an empty entry with no
    // node is refused.
    BOOL Validate(PB2Value& v) override { return v.node && isFluidObject(v.node->GetObjectRef()); }
};
// One validator instance serves the list parameter's p_validator entry.
LiquidValidator liquidValidator;

// The descriptor's fields in order are the class name, internal name, class ID, geometric-object
// superclass, category and factory; the class ID must stay fixed for saved scenes to find this
// class.
KFXFoamClassDesc foamObjClassDesc({_M("KestrineFoam"), _M("KestrineFoamObject"),
                                   Class_ID(0x61b3d4a9, 0x2f70c815), GEOMOBJECT_CLASS_ID, _M("KestrineFX"),
                                   newFoamObject});
} // namespace

// The exported reference through which the object and its header reach this file's descriptor.
ClassDesc2& KFXFoamObjClassDesc = foamObjClassDesc;

using namespace foam_obj_param;

// An animatable float with its default value, a range from lo to hi, and a spinner whose edit
// control is editId, whose spinner control is editId + 1 and which moves by step per click.
#define KFX_FOAM_FLOAT(id, name, def, lo, hi, editId, step)                                                  \
    id, _M(name), TYPE_FLOAT, P_ANIMATABLE, 0, p_default, def, p_range, lo, hi, p_ui, TYPE_SPINNER,          \
        EDITTYPE_FLOAT, editId, editId + 1, step, p_end
// A non-animatable bool that defaults to TRUE and shows as a single checkbox on control checkId.
#define KFX_FOAM_CHECK(id, name, checkId)                                                                    \
    id, _M(name), TYPE_BOOL, 0, 0, p_default, TRUE, p_ui, TYPE_SINGLECHEKBOX, checkId, p_end

// clang-format off
ParamBlockDesc2 foamObjParamBlockDesc(
    0, _M("KestrineFoamParams"), 0, &foamObjClassDesc, P_AUTO_CONSTRUCT + P_AUTO_UI,
    0,                                                   // reference 0 of the object
    IDD_FOAM_OBJECT, IDS_FOAM_OBJECT_TITLE, 0, 0, nullptr,

    liquids, _M("liquids"), TYPE_INODE_TAB, 0, 0, 0,
        p_ui, TYPE_NODELISTBOX, 3310, 3311, 0, 3312,
        p_validator, &liquidValidator,
        p_end,
    mode, _M("mode"), TYPE_INT, 0, 0,
        p_default, 0, p_range, 0, 3,
        p_ui, TYPE_INT_COMBOBOX, 3313, 4, IDS_FOAM_MODE_ITEMS, IDS_FOAM_MODE_ITEMS + 1, IDS_FOAM_MODE_ITEMS + 2,
              IDS_FOAM_MODE_ITEMS + 3,
        p_end,
    KFX_FOAM_FLOAT(size, "size", 0.45f, 0.0001f, 1000.0f, 3314, 0.01f),
    KFX_FOAM_FLOAT(pointSize, "pointSize", 1.5f, 0.1f, 64.0f, 3316, 0.1f),
    KFX_FOAM_FLOAT(sizeVariation, "sizeVariation", 0.35f, 0.0f, 1.0f, 3318, 0.01f),
    sphereDetail, _M("sphereDetail"), TYPE_INT, 0, 0,
        p_default, 0, p_range, 0, 2,
        p_ui, TYPE_SPINNER, EDITTYPE_INT, 3320, 3321, 1.0f,
        p_end,
    maxDrawn, _M("maxDrawn"), TYPE_INT, 0, 0,
        p_default, 2000000, p_range, 1000, 50000000,
        p_ui, TYPE_SPINNER, EDITTYPE_INT, 3322, 3323, 1000.0f,
        p_end,
    KFX_FOAM_CHECK(foam_obj_param::foam, "foam", 3324),
    KFX_FOAM_CHECK(spray, "spray", 3325),
    KFX_FOAM_CHECK(bubbles, "bubbles", 3326),
    KFX_FOAM_CHECK(mist, "mist", 3327),
    KFX_FOAM_FLOAT(foamSize, "foamSize", 1.0f, 0.01f, 20.0f, 3328, 0.01f),
    KFX_FOAM_FLOAT(spraySize, "spraySize", 0.7f, 0.01f, 20.0f, 3330, 0.01f),
    KFX_FOAM_FLOAT(bubbleSize, "bubbleSize", 1.0f, 0.01f, 20.0f, 3332, 0.01f),
    KFX_FOAM_FLOAT(mistSize, "mistSize", 1.4f, 0.01f, 20.0f, 3334, 0.01f),
    KFX_FOAM_FLOAT(mergeRadius, "mergeRadius", 1.6f, 0.2f, 12.0f, 3338, 0.02f),
    KFX_FOAM_FLOAT(wallLevel, "wallLevel", 0.5f, 0.05f, 3.0f, 3336, 0.01f),
    KFX_FOAM_FLOAT(wallCurvature, "wallCurvature", 2.0f, 0.0f, 20.0f, 3340, 0.05f),
    KFX_FOAM_FLOAT(cellDetail, "cellDetail", 2.0f, 0.25f, 8.0f, 3342, 0.05f),
    p_end);
// clang-format on

#undef KFX_FOAM_FLOAT
#undef KFX_FOAM_CHECK
