// The foam classes' rollout dialogs as resource tables the library registers at load: 3200, the foam mask
// texture (coverage, lace and flow groups on the left; mode, invert, fold threshold and the note on the
// right), and 3300, the whitewater render object. The automatic rollouts find the controls by the ids the
// parameter blocks name.
#include "foam/foam_resources.h"

#include <commctrl.h>

namespace {

using kfx::win32::DialogItem;
using kfx::win32::DialogTemplate;

// Labels and group boxes share this id because nothing looks them up by id; only the edits,
// spinners, radios, checks, list box and combo carry ids the parameter blocks name.
constexpr int kStatic = -1;
// Each helper and each literal item below includes this style, so every control shows as soon as
// the rollout makes it.
constexpr DWORD kVisible = WS_VISIBLE;

// A label sits one dialog unit below its row's y and is 8 units tall, so its text lines up with
// the 10-unit edit beside it: a row at y 24 puts the label at 25.
constexpr DialogItem label(const WCHAR* text, short x, short y, short cx) {
    return {WC_STATICW, text, kStatic, x, short(y + 1), cx, 8, kVisible | SS_LEFT};
}
// Unlike a label, a group box keeps its given y, so its frame starts at the y the caller passes.
constexpr DialogItem group(const WCHAR* text, short x, short y, short cx, short cy) {
    return {WC_BUTTONW, text, kStatic, x, y, cx, cy, kVisible | BS_GROUPBOX};
}
// 32 units wide: in a row at x 82 it ends at 114, where the spinner starts.
constexpr DialogItem edit(int id, short x, short y) {
    return {WC_EDITW, TEXT(""), id, x, y, 32, 10, kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL};
}
// In a row the spinner takes the edit's id plus one, for example 3210 and 3211, and sits 8 units
// wide against the edit's right edge.
constexpr DialogItem spinner(int id, short x, short y) {
    return {TEXT("SpinnerControl"), TEXT(""), id, x, y, 8, 10, kVisible};
}
// Radios all sit in the right column at x 136, 78 wide; passing WS_GROUP as `first` starts a new
// group, as 3228 does for the three mode buttons.
constexpr DialogItem radio(int id, const WCHAR* text, short y, DWORD first = 0) {
    return {WC_BUTTONW, text, id, 136, y, 78, 10, DWORD(kVisible | WS_TABSTOP | BS_AUTORADIOBUTTON | first)};
}

// clang-format off
#define KFX_FOAM_ROW(text, editId, y) label(TEXT(text), 8, y, 72), edit(editId, 82, y), spinner(editId + 1, 114, y)

// The left column spans x 4 to 130, with rows 12 units apart; the right column spans x 136 to 214,
// inside the dialog's 217 width.
const DialogItem textureItems[] = {
    group(TEXT("Coverage"), 4, 2, 126, 48),
    KFX_FOAM_ROW("Gain", 3210, 12),
    KFX_FOAM_ROW("Threshold", 3212, 24),
    KFX_FOAM_ROW("Softness", 3214, 36),

    group(TEXT("Lace"), 4, 52, 126, 60),
    KFX_FOAM_ROW("Cell size", 3216, 62),
    KFX_FOAM_ROW("Amount", 3218, 74),
    KFX_FOAM_ROW("Detail levels", 3220, 86),
    KFX_FOAM_ROW("Size variation", 3222, 98),

    group(TEXT("Follow the water"), 4, 114, 126, 36),
    KFX_FOAM_ROW("Stretch", 3224, 124),
    KFX_FOAM_ROW("Drift", 3226, 136),

    radio(3228, TEXT("Foam mask"), 6, WS_GROUP),
    radio(3229, TEXT("Raw density (volume)"), 18),
    radio(3231, TEXT("Ocean whitecap"), 30),
    {WC_BUTTONW, TEXT("Invert"), 3230, 136, 46, 78, 10, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX},
    label(TEXT("Fold threshold"), 136, 62, 78),
    edit(3232, 136, 74), spinner(3233, 168, 74),
    {WC_STATICW,
     TEXT("Raw density feeds a volumetric shader. Whitecap needs no simulation at all - it is where the wave folds."),
     kStatic, 136, 90, 78, 80, kVisible | SS_LEFT},
};

// Dialog 3300: the liquids list with its buttons, the look, the class rows (enable, material id, size
// factor) and the cellular group.
constexpr DialogItem check(int id, const WCHAR* text, short y) {
    // A class-row checkbox is 60 units wide from x 8, leaving x 82 free for that row's edit and
    // spinner.
    return {WC_BUTTONW, text, id, 8, y, 60, 10, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX};
}

// Each class row shares one y across its check, edit and spinner; the checks take 3324 to 3327,
// and each edit's spinner takes that edit's id plus one.
const DialogItem objectItems[] = {
    label(TEXT("Dazuzi to render"), 4, 2, 126),
    {WC_LISTBOXW, TEXT(""), 3310, 4, 12, 126, 36, kVisible | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY},
    {WC_BUTTONW, TEXT("ADD LIQUID"), 3311, 4, 50, 62, 12, kVisible | WS_TABSTOP | BS_PUSHBUTTON},
    {WC_BUTTONW, TEXT("REMOVE"), 3312, 68, 50, 62, 12, kVisible | WS_TABSTOP | BS_PUSHBUTTON},

    label(TEXT("Render as"), 4, 68, 44),
    {WC_COMBOBOXW, TEXT(""), 3313, 50, 66, 80, 80, kVisible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST},
    KFX_FOAM_ROW("Size (units)", 3314, 82),
    KFX_FOAM_ROW("Point size (px)", 3316, 94),
    KFX_FOAM_ROW("Size variation", 3318, 106),
    KFX_FOAM_ROW("Sphere detail", 3320, 118),
    KFX_FOAM_ROW("Max drawn", 3322, 130),

    label(TEXT("Class          mat ID      size x"), 8, 144, 120),
    check(3324, TEXT("foam   1"), 156), edit(3328, 82, 156), spinner(3329, 114, 156),
    check(3325, TEXT("spray  2"), 168), edit(3330, 82, 168), spinner(3331, 114, 168),
    check(3326, TEXT("bubble 3"), 180), edit(3332, 82, 180), spinner(3333, 114, 180),
    check(3327, TEXT("mist   4"), 192), edit(3334, 82, 192), spinner(3335, 114, 192),

    group(TEXT("Cellular (close-up)"), 4, 206, 126, 60),
    KFX_FOAM_ROW("Merge radius", 3338, 216),
    KFX_FOAM_ROW("Wall level", 3336, 228),
    KFX_FOAM_ROW("Wall curvature", 3340, 240),
    KFX_FOAM_ROW("Detail", 3342, 252),
};

#undef KFX_FOAM_ROW
// clang-format on

constexpr DWORD kRolloutStyle = DS_SETFONT | WS_CHILD | WS_VISIBLE;

// 176 units tall, leaving room below the note, which ends at 90 + 80 = 170.
const DialogTemplate textureDialog{kRolloutStyle,         0, 0,           0, 217, 176, TEXT(""),
                                   TEXT("MS Sans Serif"), 8, textureItems};

// 270 units tall, leaving room below the cellular group, which ends at 206 + 60 = 266.
const DialogTemplate objectDialog{kRolloutStyle,         0, 0,          0, 134, 270, TEXT(""),
                                  TEXT("MS Sans Serif"), 8, objectItems};

// Both dialogs register while this file's statics are initialized; because of the &&, the object
// dialog is registered only when the texture dialog's registration returned true.
const bool dialogsRegistered = kfx::win32::registerDialogTemplate(IDD_FOAM_TEXTURE, textureDialog) &&
                               kfx::win32::registerDialogTemplate(IDD_FOAM_OBJECT, objectDialog);

} // namespace
