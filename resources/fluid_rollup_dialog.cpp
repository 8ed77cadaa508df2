// Dialog 3000, the fluid object's command-panel rollup, as the resource table the library registers at
// load: a group box with the viewport-icon options, two read-outs and the two buttons.
#include "resources/fluid_resources.h"

#include <commctrl.h>
#include <kfx_win32_resources.h>

namespace {

using kfx::win32::DialogItem;
using kfx::win32::DialogTemplate;

constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kCheckBox = kVisible | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kText = kVisible | SS_LEFT;

// clang-format off
const DialogItem rollupItems[] = {
    {WC_BUTTONW, TEXT("Viewport icon"),          IDC_ROLLUP_ICON_GROUP,  4,   4, 100, 60, kVisible | BS_GROUPBOX},
    {WC_BUTTONW, TEXT("Show KestrineFX mark"),   IDC_ROLLUP_SHOW_MARK,   10, 16,  90, 10, kCheckBox},
    {TRACKBAR_CLASSW, TEXT(""),                  IDC_ROLLUP_MARK_SIZE,   8,  29,  66, 14, kVisible | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS},
    {WC_STATICW, TEXT("1.00"),                   IDC_ROLLUP_MARK_VALUE,  78, 32,  24,  8, kText},
    {WC_BUTTONW, TEXT("Domain gizmo ticks"),     IDC_ROLLUP_GIZMO_TICKS, 10, 48,  90, 10, kCheckBox},
    {WC_STATICW, TEXT("cell size: -"),           IDC_ROLLUP_CELL_SIZE,   4,  70, 100,  8, kText},
    {WC_STATICW, TEXT(""),                       IDC_ROLLUP_PARTICLES,   4,  82, 100,  8, kText},
    {WC_BUTTONW, TEXT("OPEN KestrineFX PANEL"),  IDC_ROLLUP_OPEN_PANEL,  4,  96, 100, 16, kVisible | WS_TABSTOP | BS_PUSHBUTTON},
    {WC_BUTTONW, TEXT("ABOUT / HELP"),           IDC_ROLLUP_ABOUT,       4, 116, 100, 14, kVisible | WS_TABSTOP | BS_PUSHBUTTON},
};
// clang-format on

const DialogTemplate rollupDialog{
    DS_SETFONT | WS_CHILD | WS_VISIBLE, 0, 0, 0, 108, 134, TEXT(""), TEXT("MS Sans Serif"), 8, rollupItems};

const bool registered = kfx::win32::registerDialogTemplate(IDD_FLUID_ROLLUP, rollupDialog);

} // namespace
