// What the open panel's controls show of the settings: value texts, thumbs, checks and the cached label
// texts.
#include "editor/controls/panel_view.h"

#include "settings/control_bindings.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// Texts set through setControlTextCached since the panel opened, in first-write order.
std::vector<std::pair<int, kfx::os::WideString>>& textCache() {
    static std::vector<std::pair<int, kfx::os::WideString>> cache;
    return cache;
}

} // namespace

void setSliderRange(HWND trackbar, const ControlRow& row) {
    SendMessageW(trackbar, TBM_SETRANGEMIN, FALSE, row.min);
    SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, row.max);
}

void showControlValue(HWND panel, const ControlRow& row, bool evenWithFocus) {
    const HWND box = GetDlgItem(panel, row.controlId + kValueBoxIdOffset);
    const HWND trackbar = GetDlgItem(panel, row.controlId);
    if (!trackbar || (box && GetFocus() == box && !evenWithFocus)) return;
    const int current = int(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
    double position = current;
    const bool hasSetting = settingPosition(row, position);

    std::string text;
    switch (row.format) {
    case kFormatNegated:
        text = kfx::os::formatText("%d", -roundToInt(position));
        break;
    case kFormatThousands:
        text = kfx::os::formatText("%dk", roundToInt(std::trunc(position + 0.5)));
        break;
    case kFormatPercent:
        text = kfx::os::formatText("%d%%", roundToInt(std::trunc(position + 0.5)));
        break;
    default:
        // Without a setting the value is what a float setting at this position would hold.
        text = kfx::os::formatText("%.10g", hasSetting ? double(row.scale) * position + row.offset
                                                       : double(float(current) * row.scale + row.offset));
        break;
    }
    if (box) SetWindowTextW(box, kfx::os::utf8ToWide(text).c_str());
    if (!hasSetting) return;
    const int thumb = thumbPosition(row, position);
    if (thumb != current) SendMessageW(trackbar, TBM_SETPOS, TRUE, thumb);
}

void refreshEditorControls(HWND panel) {
    SimSettings& s = simSettings();
    // A channel's own ramp window replaces the untouched default window when the panel shows it.
    if (s.colorChannel >= 1 && s.colorChannel <= 4 && s.rampMinVelocity == 0.0f &&
        s.rampMaxVelocity == 300.0f) {
        s.rampMinVelocity = s.channelRampMin[s.colorChannel];
        s.rampMaxVelocity = s.channelRampMax[s.colorChannel];
    }
    for (const ControlRow& row : controlTable()) {
        if (row.kind == ControlKind::Slider) {
            const HWND trackbar = GetDlgItem(panel, row.controlId);
            if (!trackbar) continue;
            SendMessageW(trackbar, TBM_SETPOS, TRUE, sliderPosition(row));
            showControlValue(panel, row);
        } else if (row.kind == ControlKind::Checkbox) {
            if (const HWND box = GetDlgItem(panel, row.controlId))
                SendMessageW(box, BM_SETCHECK, checkboxSetting(row.controlId) ? BST_CHECKED : BST_UNCHECKED,
                             0);
        }
    }
}

bool setControlTextCached(HWND panel, int controlId, std::string_view text) {
    kfx::os::WideString shown = kfx::os::utf8ToWide(text);
    for (kfx::os::WideChar& unit : shown) {
        if (unit == u'\r') unit = u' ';
        if (unit == u'\n') unit = u'|';
    }
    auto& cache = textCache();
    auto entry =
        std::find_if(cache.begin(), cache.end(), [&](const auto& e) { return e.first == controlId; });
    if (entry != cache.end() && entry->second == shown) return false;
    if (entry == cache.end()) {
        cache.emplace_back(controlId, shown);
    } else {
        entry->second = shown;
    }
    SetDlgItemTextW(panel, controlId, shown.c_str());
    return true;
}

void clearControlTextCache() {
    textCache().clear();
}
