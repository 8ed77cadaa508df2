// The Ocean's class descriptors (current and legacy) and its parameter block with the automatic rollout
// 102: every parameter's type, default, range and control, in declaration order.
#include "fxmap/map_class_desc.h"
#include "fxmap/map_resources.h"
#include "fxmap/ocean_map.h"

namespace {
// The one factory behind both descriptors: each builds a KFXOceanMap, whose constructor ties it to
// KFXOceanMapClassDesc. A map made through the legacy descriptor therefore reports the current
// class id and name and gets the same parameter block.
ReferenceTarget* newOceanMap() {
    return new KFXOceanMap();
}
} // namespace

// The parameter block below names this descriptor as its owner. With P_AUTO_CONSTRUCT and
// P_AUTO_UI, the shell's MakeAutoParamBlocks builds the block as reference 0, and CreateParamDlgs
// builds rollout IDD_OCEAN_MAP. The block's ranges match what Update clamps to (octaves 1..10,
// waveSize at least 0.001). The four combo items of output, IDS_OCEAN_OUTPUT_ITEMS to + 3, follow
// OceanOutput's values 0..3.
KFXMapClassDesc KFXOceanMapClassDesc({_M("KestrineFX Ocean"), _M("KestrineFXOcean"),
                                      Class_ID(0x101209AA, 0x97894D11), 1, newOceanMap});
// A second class id with the same display name and factory, also handed out by LibClassDesc; every
// map it makes is a KFXOceanMap tied to the current descriptor.
KFXMapClassDesc KFXOceanMapLegacyDesc({_M("KestrineFX Ocean"), _M("KestrineFXOceanLegacy"),
                                       Class_ID(0x5C1F22A7, 0x6E94B3D2), 0, newOceanMap});

using namespace ocean_param;

// clang-format off
ParamBlockDesc2 oceanMapParamBlockDesc(
    0, _M("Parameters"), 0, &KFXOceanMapClassDesc, P_AUTO_CONSTRUCT + P_AUTO_UI,
    0,                                                   // reference 0 of the map
    IDD_OCEAN_MAP, IDS_OCEAN_MAP_TITLE, 0, 0, nullptr,

    output, _M("output"), TYPE_INT, 0, 0,
        p_default, 0, p_range, 0, 3,
        p_ui, TYPE_INT_COMBOBOX, 2001, 4, IDS_OCEAN_OUTPUT_ITEMS, IDS_OCEAN_OUTPUT_ITEMS + 1,
              IDS_OCEAN_OUTPUT_ITEMS + 2, IDS_OCEAN_OUTPUT_ITEMS + 3,
        p_end,
    waveHeight, _M("waveHeight"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.5f, p_range, 0.0f, 100000.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2010, 2011, 0.01f,
        p_end,
    waveSize, _M("waveSize"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 20.0f, p_range, 0.001f, 1000000.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2012, 2013, 0.1f,
        p_end,
    octaves, _M("octaves"), TYPE_INT, 0, 0,
        p_default, 5, p_range, 1, 10,
        p_ui, TYPE_SPINNER, EDITTYPE_INT, 2014, 2015, 1.0f,
        p_end,
    decay, _M("decay"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.55f, p_range, 0.0f, 1.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2016, 2017, 0.01f,
        p_end,
    crestSharpness, _M("crestSharpness"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.5f, p_range, 0.0f, 1.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2018, 2019, 0.01f,
        p_end,
    speed, _M("speed"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 1.0f, p_range, 0.0f, 100.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2020, 2021, 0.01f,
        p_end,
    spread, _M("spread"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.6f, p_range, 0.0f, 3.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2022, 2023, 0.01f,
        p_end,
    direction, _M("direction"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.0f, p_range, -360.0f, 360.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2024, 2025, 1.0f,
        p_end,
    worldSpace, _M("worldSpace"), TYPE_BOOL, 0, 0,
        p_default, TRUE,
        p_ui, TYPE_SINGLECHEKBOX, 2026,
        p_end,
    whitecapAmount, _M("whitecapAmount"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 1.0f, p_range, 0.0f, 10.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2030, 2031, 0.01f,
        p_end,
    whitecapBias, _M("whitecapBias"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 1.0f, p_range, 0.0f, 4.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2032, 2033, 0.01f,
        p_end,
    whitecapSoftness, _M("whitecapSoftness"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 0.35f, p_range, 0.001f, 4.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2034, 2035, 0.01f,
        p_end,
    vectorScale, _M("vectorScale"), TYPE_FLOAT, P_ANIMATABLE, 0,
        p_default, 1.0f, p_range, 0.0f, 1000.0f,
        p_ui, TYPE_SPINNER, EDITTYPE_FLOAT, 2036, 2037, 0.01f,
        p_end,
    p_end);
// clang-format on
