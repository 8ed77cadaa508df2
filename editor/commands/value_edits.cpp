// Slider moves and typed values: from the user's hand to the settings record, the dependent-setting rules,
// the panel's display and the fluid objects.
#include "editor/commands/value_edits.h"

#include "editor/controls/panel_view.h"
#include "settings/control_bindings.h"
#include "settings/control_ranges.h"
#include "settings/setting_keys.h"
#include "editor/commands/setting_rules.h"
#include "object/scene/change_notification.h"
#include "platform/os/text.h"

#include <commctrl.h>
#include <maxapi.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr int kTypedTextLimit = 48; // characters read from a value box
constexpr int kKeptTextLimit = 46;  // characters of it that can make up the number

// The edit control's own procedure, shared by every value box.
WNDPROC previousEditProc = nullptr;

// The fractional position a typed number stands for, by the row's display format.
double typedPosition(const ControlRow& row, double number) {
    switch (row.format) {
    case kFormatThousands:
    case kFormatPercent:
        return number; // these boxes show positions
    case kFormatNegated:
        return -number;
    default:
        if (row.binding == ControlBinding::Int32) return number / sliderIntegerStep(row);
        return (number - row.offset) / row.scale;
    }
}

} // namespace

bool parseTypedNumber(std::u16string_view text, double* number) {
    std::string kept;
    bool digit = false;
    for (const char16_t unit : text.substr(0, kTypedTextLimit)) {
        if (kept.size() >= std::size_t(kKeptTextLimit)) break;
        if (unit >= u'0' && unit <= u'9') {
            kept += char(unit);
            digit = true;
        } else if (unit == u'.' || unit == u',') {
            kept += '.';
        } else if ((unit == u'-' || unit == u'+') && kept.empty()) {
            kept += char(unit);
        }
    }
    // A sign or a point alone is no number: storing it as 0 would zero the setting.
    if (!digit) return false;
    *number = std::strtod(kept.c_str(), nullptr);
    return true;
}

bool commitTypedValue(HWND panel, int boxId) {
    if (boxId <= kValueBoxIdOffset) return false;
    const ControlRow* row = findSliderRow(boxId - kValueBoxIdOffset);
    if (!row) return false;
    WCHAR text[kTypedTextLimit + 1] = {};
    GetDlgItemTextW(panel, boxId, text, kTypedTextLimit + 1);
    double number = 0.0;
    if (!parseTypedNumber(kfx::os::utf16View(text), &number)) return false;

    // Typed values may leave the slider's range (typedPositionRange). Rounded to float as the slider's own
    // positions are; a number beyond float's range stays finite.
    const double largest = std::numeric_limits<float>::max();
    const double position = float(std::clamp(typedPosition(*row, number), -largest, largest));
    const SettingRange reach = typedPositionRange(*row);
    const double limited = std::clamp(position, reach.low, reach.high);
    if (const HWND trackbar = GetDlgItem(panel, row->controlId))
        SendMessageW(trackbar, TBM_SETPOS, TRUE, thumbPosition(*row, limited));
    if (row->binding == ControlBinding::Float) {
        storeSliderSetting(*row, double(row->scale) * limited + row->offset);
    } else if (row->binding == ControlBinding::Int32) {
        storeSliderSetting(*row, (row->scale > 1.0f ? double(row->scale) : 1.0) * limited);
    }
    autoKeySetting(row->controlId);
    showControlValue(panel, *row);
    notifyAllFluidObjects();
    return true;
}

void trackbarMoved(HWND panel, HWND trackbar, int scrollCode) {
    const ControlRow* row = findSliderRow(GetDlgCtrlID(trackbar));
    if (!row) return;
    const int position = int(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
    float before = 0.0f;
    settingValueById(row->controlId, &before);
    sliderToSetting(*row, position);
    if (autoLinkSettings() && applySettingRules(row->controlId, before)) {
        refreshEditorControls(panel);
        keyAllSettings();
    }
    showControlValue(panel, *row);
    // Dragging asks for a rebuild at the next redraw only, so the thumb does not force one per step.
    if (scrollCode == TB_THUMBTRACK) {
        invalidateAllFluidObjects();
    } else {
        notifyAllFluidObjects();
    }
}

void subclassValueBox(HWND box) {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(valueEditProc)));
    if (previous && previous != valueEditProc) previousEditProc = previous;
}

LRESULT CALLBACK valueEditProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFOCUS:
        DisableAccelerators();
        break;
    case WM_KILLFOCUS:
        EnableAccelerators();
        break;
    case WM_KEYDOWN: {
        const HWND panel = GetParent(box);
        const int boxId = GetDlgCtrlID(box);
        const ControlRow* row = findSliderRow(boxId - kValueBoxIdOffset);
        if (wParam == VK_TAB || wParam == VK_RETURN) {
            commitTypedValue(panel, boxId);
            SetFocus(panel);
            // Shown once the box has let go of the focus, so the box holds the stored value's own text.
            if (row) showControlValue(panel, *row);
            return 0;
        }
        if (wParam == VK_ESCAPE) {
            // The stored value's text goes back before the focus leaves, so that nothing commits the
            // abandoned text on the way out.
            if (row) showControlValue(panel, *row, true);
            SetFocus(panel);
            return 0;
        }
        break;
    }
    case WM_CHAR:
        if (wParam == VK_TAB || wParam == VK_RETURN) return 0;
        break;
    default:
        break;
    }
    return CallWindowProcW(previousEditProc, box, message, wParam, lParam);
}
