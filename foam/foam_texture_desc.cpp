// The foam mask texture's class descriptor and its parameter block with the automatic rollout 3200: every
// parameter's type, default, range and control, in declaration order.
#include "foam/foam_class_desc.h"
#include "foam/foam_resources.h"
#include "foam/foam_texture.h"

namespace {
// Factory the class descriptor calls to create each foam mask texture. The texture's constructor
// registers it as a foam snapshot reader and builds its parameter block from
// foamTexParamBlockDesc, so a new texture starts with every default listed below.
void* newFoamTexture() {
    return new KFXFoamTex();
}

// The descriptor gives the display name, the internal name, the class id, the texture superclass,
// the 3D texture category and the factory. Saved scenes identify their textures by the class id,
// so it must keep its value. foamTexParamBlockDesc points at this object as its owner.
KFXFoamClassDesc foamTexClassDesc({_M("KestrineFoam Mask"), _M("KestrineFoamTex"),
                                   Class_ID(0x3f92a1c7, 0x58e4bd06), TEXMAP_CLASS_ID, TEXMAP_CAT_3D,
                                   newFoamTexture});
} // namespace

// Other files reach the descriptor through this reference without seeing its type. The texture's
// ClassID, MakeAutoParamBlocks, Reset and CreateParamDlgs calls all go through it.
ClassDesc2& KFXFoamTexClassDesc = foamTexClassDesc;

using namespace foam_tex_param;

// clang-format off
ParamBlockDesc2 foamTexParamBlockDesc(
    0, _M("KestrineFoamParams"), 0, &foamTexClassDesc, P_AUTO_CONSTRUCT + P_AUTO_UI,
    0,                                                   // reference 0 of the texture
    IDD_FOAM_TEXTURE, IDS_FOAM_TEXTURE_TITLE, 0, 0, nullptr,

    gain, _M("gain"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 2.2f, p_range, 0.01f, 20.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3210, 3211, 0.05f,
        p_end,
    threshold, _M("threshold"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.22f, p_range, 0.0f, 1.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3212, 3213, 0.01f,
        p_end,
    softness, _M("softness"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.2f, p_range, 0.001f, 1.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3214, 3215, 0.01f,
        p_end,
    detailSize, _M("detailSize"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.7f, p_range, 0.001f, 1000.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3216, 3217, 0.05f,
        p_end,
    detailAmount, _M("detailAmount"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.7f, p_range, 0.0f, 1.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3218, 3219, 0.01f,
        p_end,
    octaves, _M("octaves"), TYPE_INT, 0, 0,
        p_default, 2, p_range, 1, 5,
        p_ui, TYPE_SPINNER, EDITTYPE_INT, 3220, 3221, 1.0f,
        p_end,
    mode, _M("mode"), TYPE_INT, 0, 0,
        p_default, 0, p_range, 0, 2,
        p_ui, TYPE_RADIO, 3, 3228, 3229, 3231,
        p_end,
    invert, _M("invert"), TYPE_BOOL, 0, 0,
        p_default, FALSE,
        p_ui, TYPE_SINGLECHEKBOX, 3230,
        p_end,
    stretch, _M("stretch"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.6f, p_range, 0.0f, 4.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3224, 3225, 0.02f,
        p_end,
    flow, _M("flow"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.0f, p_range, 0.0f, 10.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3226, 3227, 0.02f,
        p_end,
    sizeVariation, _M("sizeVariation"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.55f, p_range, 0.0f, 1.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3222, 3223, 0.01f,
        p_end,
    foldThreshold, _M("foldThreshold"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.6f, p_range, 0.01f, 2.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 3232, 3233, 0.01f,
        p_end,
    p_end);
// clang-format on
