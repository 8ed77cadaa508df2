// What the open panel's controls show of the settings: value texts, thumbs, checks, list entries, the
// controls greyed with their switch and the cached label texts.
#include "editor/controls/panel_view.h"

#include "editor/controls/force_map_button.h"
#include "settings/control_bindings.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/number_text.h"
#include "platform/os/text.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// COLLISION ENABLED: with collision off, adding or clearing colliders and their material, interior,
// offset, purge and displacement settings change nothing.
constexpr int kCollisionDependants[] = {2070, 2071, 2092, 2093, 2098, 2116, 2270, 2536};
constexpr DependentControls kDependentControls[] = {{2269, kCollisionDependants}};

void (*listsRefresh)(HWND panel) = nullptr;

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
        // The value itself, in the fewest digits that read back as it: a float's widening to double would
        // show its binary noise (0.35 as 0.3499999940). Without a setting the value is what a float setting
        // at this position would hold.
        if (const int32_t* integer = settingIntSlot(row.controlId)) {
            kfx::os::appendInteger(text, *integer);
        } else {
            const float* setting = settingFloatSlot(row.controlId);
            text = kfx::os::shortestFloatText(setting ? *setting : float(current) * row.scale + row.offset);
        }
        break;
    }
    if (box) SetWindowTextW(box, kfx::os::utf8ToWide(text).c_str());
    if (!hasSetting) return;
    const int thumb = thumbPosition(row, position);
    if (thumb != current) SendMessageW(trackbar, TBM_SETPOS, TRUE, thumb);
}

std::span<const DependentControls> dependentControls() {
    return kDependentControls;
}

void showDependentControls(HWND panel) {
    for (const DependentControls& rule : kDependentControls) {
        const BOOL enabled = checkboxSetting(rule.switchId) ? TRUE : FALSE;
        for (const int id : rule.dependants)
            for (const int partner : {id, id + kCaptionIdOffset, id + kValueBoxIdOffset})
                if (const HWND control = GetDlgItem(panel, partner)) EnableWindow(control, enabled);
    }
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
    if (listsRefresh) listsRefresh(panel);
    forceMapButtonText(panel);
    showDependentControls(panel);
}

void setPanelListsRefresh(void (*refresh)(HWND panel)) {
    listsRefresh = refresh;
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
