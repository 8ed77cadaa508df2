// The rollout dialogs 101 (Fluid Map) and 102 (Ocean) as the resource tables the library registers at
// load. The automatic rollouts find their controls by the ids the parameter blocks name: a spinner is an
// edit field with its arrows, a colour a swatch, a sub-map a custom button.
#include "fxmap/map_resources.h"

#include <commctrl.h>
#include <kfx_win32_resources.h>

namespace {

using kfx::win32::DialogItem;
using kfx::win32::DialogTemplate;

// Labels and group boxes get id -1, since no parameter block looks them up.
constexpr int kStatic = -1;
constexpr DWORD kVisible = WS_VISIBLE;

// Dialog units: labels at x 10 inside a group (6 outside), values from x 150 (lists from x 44).
constexpr DialogItem label(const WCHAR* text, short x, short y, short cx = 136) {
    // The text is moved down 1 unit to line up with the 10-unit-high fields beside it.
    return {WC_STATICW, text, kStatic, x, short(y + 1), cx, 8, kVisible | SS_LEFT};
}
constexpr DialogItem group(const WCHAR* text, short y, short cy) {
    // Every group spans x 4 to 213 of the 217-unit-wide rollout.
    return {WC_BUTTONW, text, kStatic, 4, y, 209, cy, kVisible | BS_GROUPBOX};
}
constexpr DialogItem edit(int id, short x, short y, short cx = 44) {
    return {WC_EDITW, TEXT(""), id, x, y, cx, 10, kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL};
}
constexpr DialogItem spinner(int id, short x, short y) {
    // The spinner arrows are 8 units wide and sit right after a 44-unit edit field: 150 + 44 =
    // 194.
    return {TEXT("SpinnerControl"), TEXT(""), id, x, y, 8, 10, kVisible};
}
constexpr DialogItem list(int id, short x, short y, short cx) {
    // The height of 120 is the extent of the dropped-down list, not of the closed field.
    return {WC_COMBOBOXW, TEXT(""), id, x, y, cx, 120, kVisible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST};
}
constexpr DialogItem swatch(int id, short x, short y, short cx) {
    return {TEXT("ColorSwatch"), TEXT(""), id, x, y, cx, 10, kVisible};
}
constexpr DialogItem check(int id, const WCHAR* text, short y) {
    return {WC_BUTTONW, text, id, 10, y, 196, 10, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX};
}
constexpr DialogItem mapButton(int id, short y) {
    // A sub-map button runs from x 44 to 207, the same right edge as the Pattern list.
    return {TEXT("CustButton"), TEXT("None"), id, 44, y, 163, 12, kVisible | WS_TABSTOP};
}

// clang-format off
#define KFX_SPINNER_ROW(text, editId, y) label(TEXT(text), 10, y), edit(editId, 150, y), spinner(editId + 1, 194, y)

// KFX_SPINNER_ROW gives the arrows the id editId + 1, so each row takes two consecutive ids. Rows
// sit 13 units apart inside a group. The ramp stop fields below follow the same +1 pairing by
// hand, from 1075/1076 to 1079/1080.
const DialogItem fluidItems[] = {
    label(TEXT("Material:"), 6, 6, 36), list(1001, 44, 4, 169),
    label(TEXT("Look:"), 6, 22, 36), list(1060, 44, 20, 169),
    label(TEXT("Output:"), 6, 38, 36), list(1002, 44, 36, 169),

    group(TEXT("Channel"), 53, 40),
    KFX_SPINNER_ROW("Low:", 1010, 65),
    KFX_SPINNER_ROW("High:", 1012, 78),

    group(TEXT("Procedural detail"), 96, 79),
    KFX_SPINNER_ROW("Amount:", 1020, 108),
    KFX_SPINNER_ROW("Scale:", 1022, 121),
    KFX_SPINNER_ROW("Octaves:", 1024, 134),
    KFX_SPINNER_ROW("Animate:", 1026, 147),
    KFX_SPINNER_ROW("Flow (x fluid velocity):", 1061, 160),

    group(TEXT("Output strength"), 178, 53),
    KFX_SPINNER_ROW("Bump:", 1030, 190),
    KFX_SPINNER_ROW("Disp:", 1032, 203),
    KFX_SPINNER_ROW("Glow:", 1034, 216),

    check(1040, TEXT("Use custom tint (override material ramp)"), 235),
    label(TEXT("Low:"), 10, 248, 20), swatch(1041, 32, 248, 60),
    label(TEXT("High:"), 110, 248, 24), swatch(1042, 136, 248, 60),

    group(TEXT("Pattern"), 262, 69),
    label(TEXT("Type:"), 10, 276, 30), list(1050, 44, 274, 163),
    KFX_SPINNER_ROW("Warp:", 1051, 290),
    KFX_SPINNER_ROW("Contrast:", 1053, 303),
    KFX_SPINNER_ROW("Close-up displace:", 1055, 316),

    group(TEXT("Sub-maps  (blended by the same mask)"), 334, 43),
    label(TEXT("Dark:"), 10, 348, 30), mapButton(1057, 346),
    label(TEXT("Bright:"), 10, 362, 30), mapButton(1058, 360),

    group(TEXT("Heat ramp  (Material: Custom ramp)"), 380, 47),
    label(TEXT("Cold"), 10, 389, 30),
    {WC_STATICW, TEXT("Hot"), kStatic, 170, 390, 35, 8, kVisible | SS_RIGHT},
    swatch(1070, 10, 400, 35), swatch(1071, 50, 400, 35), swatch(1072, 90, 400, 35),
    swatch(1073, 130, 400, 35), swatch(1074, 170, 400, 35),
    label(TEXT("Stops:"), 10, 413, 30),
    edit(1075, 44, 413, 34), spinner(1076, 78, 413),
    edit(1077, 92, 413, 34), spinner(1078, 126, 413),
    edit(1079, 140, 413, 34), spinner(1080, 174, 413),
};

// Ocean uses the same layout rules: one list row, then groups of spinner rows and a check box.
const DialogItem oceanItems[] = {
    label(TEXT("Output:"), 6, 6, 36), list(2001, 44, 4, 169),

    group(TEXT("Waves"), 21, 118),
    KFX_SPINNER_ROW("Height:", 2010, 33),
    KFX_SPINNER_ROW("Size (wavelength):", 2012, 46),
    KFX_SPINNER_ROW("Detail (octaves):", 2014, 59),
    KFX_SPINNER_ROW("Falloff per octave:", 2016, 72),
    KFX_SPINNER_ROW("Crest sharpness:", 2018, 85),
    KFX_SPINNER_ROW("Speed:", 2020, 98),
    KFX_SPINNER_ROW("Spread (fan):", 2022, 111),
    KFX_SPINNER_ROW("Direction (deg):", 2024, 124),

    group(TEXT("Whitecaps  (foam where the surface folds)"), 142, 53),
    KFX_SPINNER_ROW("Amount:", 2030, 154),
    KFX_SPINNER_ROW("Threshold:", 2032, 167),
    KFX_SPINNER_ROW("Edge softness:", 2034, 180),

    group(TEXT("Output"), 198, 41),
    KFX_SPINNER_ROW("Vector scale:", 2036, 210),
    check(2026, TEXT("World space  (off = object space)"), 224),
};

#undef KFX_SPINNER_ROW
// clang-format on

constexpr DWORD kRolloutStyle = DS_SETFONT | WS_CHILD | WS_VISIBLE;

} // namespace

// The 428-unit height clears the last row, at 413 + 10; Ocean's 268 clears its last group, which
// ends at 239.
const DialogTemplate kFluidMapDialog{kRolloutStyle,         0, 0,         0, 217, 428, TEXT(""),
                                     TEXT("MS Sans Serif"), 8, fluidItems};
const DialogTemplate kOceanMapDialog{kRolloutStyle,         0, 0,         0, 217, 268, TEXT(""),
                                     TEXT("MS Sans Serif"), 8, oceanItems};

namespace {
// Registration runs during static initialisation of the library. Because of &&, the Ocean template
// is registered only if the Fluid Map one succeeded.
const bool dialogsRegistered = kfx::win32::registerDialogTemplate(IDD_FLUID_MAP, kFluidMapDialog) &&
                               kfx::win32::registerDialogTemplate(IDD_OCEAN_MAP, kOceanMapDialog);
} // namespace
