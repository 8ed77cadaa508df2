// The settings fields behind the panel's controls, read through the control table's bindings, and what the
// panel shows of them: value texts, thumbs, checks, list entries, the controls greyed with their switch and
// the cached label texts.
#include "editor/control_bindings.h"
#include "editor/combo_contents.h"
#include "editor/force_map_drop.h"
#include "editor/setting_keys.h"

#include "object/settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/number_text.h"
#include "platform/os/text.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// The auto-link switch is kept here rather than in the settings record: on at start, read by
// checkboxSetting and autoLinkSettings, and written by setCheckboxSetting (AutoLink binding) and
// setAutoLinkSettings.
bool autoLinkOn = true;

// COLLISION ENABLED: with collision off, adding or clearing colliders and their material, interior,
// offset, purge and displacement settings change nothing.
constexpr int kCollisionDependants[] = {2070, 2071, 2092, 2093, 2098, 2116, 2270, 2536};
// A single rule: checkbox 2269 switches the ids in kCollisionDependants; showDependentControls
// greys each of them while that checkbox's setting is off.
constexpr DependentControls kDependentControls[] = {{2269, kCollisionDependants}};

// The row's fieldOffset is a byte offset into the live record from simSettings(), so every
// accessor here reads and writes the settings directly; T must match the row's binding, which
// control_table.cpp checks at compile time.
template <typename T> T* fieldOf(const ControlRow& row) {
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&simSettings()) + row.fieldOffset);
}

// Integer stores stop short of the 32-bit limits, so no position or typed value overflows a field.
constexpr double kIntegerStoreLimit = 2.1e9;

// A double rounded half away from zero to an int, saturating at the int range.
int roundToInt(double value) {
    // Clamping before the cast keeps it in range: 3e9 becomes 2147483647, and -2.5 rounds to -3.
    // NaN fails every comparison inside clamp, so it is caught first and becomes 0.
    const double limit = double(std::numeric_limits<int>::max());
    if (std::isnan(value)) return 0;
    return int(std::round(std::clamp(value, -limit, limit)));
}

// A setting's value as a fractional trackbar position; the value text and the thumb follow it.
double positionOfValue(const ControlRow& row, double value) {
    // An integer setting ignores the offset and only divides by a step above 1 (scale 10, value
    // 250 gives 25.0); a float setting inverts position x scale + offset (scale 0.01, offset 0,
    // value 0.35 gives 35).
    if (row.binding == ControlBinding::Int32) return row.scale > 1.0f ? value / row.scale : value;
    return (value - row.offset) / row.scale;
}

// Only Float and Int32 rows have a field behind the thumb; a None slider still moves but stores
// nothing.
bool hasSetting(const ControlRow& row) {
    return row.binding == ControlBinding::Float || row.binding == ControlBinding::Int32;
}

// Texts set through setControlTextCached since the panel opened, in first-write order.
std::vector<std::pair<int, kfx::os::WideString>>& textCache() {
    // Function-local static, searched linearly; entries live until clearControlTextCache.
    static std::vector<std::pair<int, kfx::os::WideString>> cache;
    return cache;
}

} // namespace

float* settingFloatSlot(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    return row && row->binding == ControlBinding::Float ? fieldOf<float>(*row) : nullptr;
}

int32_t* settingIntSlot(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    return row && row->binding == ControlBinding::Int32 ? fieldOf<int32_t>(*row) : nullptr;
}

// The float slot is tried first; an integer beyond 2^24 loses low digits when widened to float.
bool settingValueById(int controlId, float* value) {
    if (!value) return false;
    if (const float* slot = settingFloatSlot(controlId)) {
        *value = *slot;
        return true;
    }
    if (const int32_t* slot = settingIntSlot(controlId)) {
        *value = float(*slot);
        return true;
    }
    return false;
}

bool checkboxSetting(int controlId) {
    const ControlRow* row = findControlRow(controlId);
    // The kind test means an Int32 slider's id reads false here even though it has a field.
    if (!row || row->kind != ControlKind::Checkbox) return false;
    switch (row->binding) {
    case ControlBinding::Flag8:
        return *fieldOf<uint8_t>(*row) != 0;
    case ControlBinding::Flag32:
    case ControlBinding::Int32:
        return *fieldOf<int32_t>(*row) != 0;
    case ControlBinding::AutoLink:
        return autoLinkOn;
    default:
        return false;
    }
}

bool setCheckboxSetting(int controlId, bool checked) {
    const ControlRow* row = findControlRow(controlId);
    if (!row || row->kind != ControlKind::Checkbox) return false;
    switch (row->binding) {
    case ControlBinding::Flag8:
        *fieldOf<uint8_t>(*row) = checked ? 1 : 0;
        return true;
    case ControlBinding::Flag32:
    case ControlBinding::Int32:
        *fieldOf<int32_t>(*row) = checked ? 1 : 0;
        return true;
    case ControlBinding::AutoLink:
        autoLinkOn = checked;
        return true;
    default:
        return false;
    }
}

bool autoLinkSettings() {
    return autoLinkOn;
}

void setAutoLinkSettings(bool on) {
    autoLinkOn = on;
}

// An integer field is clamped to +-2.1e9 before rounding so the int32_t cast cannot overflow: 3e9
// stores 2100000000, and 2.5 stores 3.
void storeSliderSetting(const ControlRow& row, double value) {
    if (row.binding == ControlBinding::Float) {
        *fieldOf<float>(row) = float(value);
    } else if (row.binding == ControlBinding::Int32) {
        *fieldOf<int32_t>(row) =
            int32_t(std::round(std::clamp(value, -kIntegerStoreLimit, kIntegerStoreLimit)));
    }
}

int sliderIntegerStep(const ControlRow& row) {
    // Scale 10.7 gives 10; a scale of 1 or below, such as 0.5, gives 1, so small scales never
    // divide an integer value.
    return row.scale > 1.0f ? int(row.scale) : 1;
}

int thumbPosition(const ControlRow& row, double position) {
    // Position 12.5 on a 0..10 slider rounds to 13, then clamps to 10.
    return std::clamp(roundToInt(position), row.min, row.max);
}

void sliderToSetting(const ControlRow& row, int position) {
    if (!hasSetting(row)) return;
    if (row.binding == ControlBinding::Float) {
        // The float value is computed in float: position 35, scale 0.01, offset 0 gives 0.35f. An
        // integer one is position x step: 25 x 10 = 250. autoKeySetting runs only after a store,
        // and only for rows with a field.
        storeSliderSetting(row, float(position) * row.scale + row.offset);
    } else {
        storeSliderSetting(row, double(position) * sliderIntegerStep(row));
    }
    autoKeySetting(row.controlId);
}

int sliderPosition(const ControlRow& row) {
    if (row.binding == ControlBinding::Float) {
        const float p = (*fieldOf<float>(row) - row.offset) / row.scale;
        return roundToInt(p);
    }
    // Integer division truncates toward zero: 255 / 10 and -255 / 10 give 25 and -25.
    if (row.binding == ControlBinding::Int32) return *fieldOf<int32_t>(row) / sliderIntegerStep(row);
    return row.min;
}

void setSliderRange(HWND trackbar, const ControlRow& row) {
    // The minimum goes first without a redraw; the maximum's TRUE then repaints once with both
    // ends in place.
    SendMessageW(trackbar, TBM_SETRANGEMIN, FALSE, row.min);
    SendMessageW(trackbar, TBM_SETRANGEMAX, TRUE, row.max);
}

void showControlValue(HWND panel, const ControlRow& row, bool evenWithFocus) {
    const HWND box = GetDlgItem(panel, row.controlId + kValueBoxIdOffset);
    const HWND trackbar = GetDlgItem(panel, row.controlId);
    if (!trackbar || (box && GetFocus() == box && !evenWithFocus)) return;
    // The current thumb serves as the position of rows without a setting.
    const int current = int(SendMessageW(trackbar, TBM_GETPOS, 0, 0));
    double position = current;
    // The position comes from the stored value, not the thumb, so a typed value beyond the
    // slider's range still shows in full.
    if (row.binding == ControlBinding::Float) position = positionOfValue(row, *fieldOf<float>(row));
    if (row.binding == ControlBinding::Int32) position = positionOfValue(row, *fieldOf<int32_t>(row));

    std::string text;
    switch (row.format) {
    case kFormatNegated:
        text = kfx::os::formatText("%d", -roundToInt(position));
        break;
    case kFormatThousands:
        // trunc(position + 0.5) rounds halves upward: 11.5 shows "12k", but -2.5 shows "-2k", not
        // "-3k".
        text = kfx::os::formatText("%dk", roundToInt(std::trunc(position + 0.5)));
        break;
    case kFormatPercent:
        text = kfx::os::formatText("%d%%", roundToInt(std::trunc(position + 0.5)));
        break;
    default:
        // The value itself, in the fewest digits that read back as it: a float's widening to double would
        // show its binary noise (0.35 as 0.3499999940). Without a setting the value is what a float setting
        // at this position would hold.
        if (row.binding == ControlBinding::Int32) {
            kfx::os::appendInteger(text, *fieldOf<int32_t>(row));
        } else {
            const float value = row.binding == ControlBinding::Float
                                    ? *fieldOf<float>(row)
                                    : float(current) * row.scale + row.offset;
            text = kfx::os::shortestFloatText(value);
        }
        break;
    }
    if (box) SetWindowTextW(box, kfx::os::utf8ToWide(text).c_str());
    // A row without a field leaves its thumb where the user put it.
    if (!hasSetting(row)) return;
    const int thumb = thumbPosition(row, position);
    // Clamped to the range, so an out-of-range value pins the thumb at an end; TBM_SETPOS is sent
    // only when the position changes.
    if (thumb != current) SendMessageW(trackbar, TBM_SETPOS, TRUE, thumb);
}

std::span<const DependentControls> dependentControls() {
    return kDependentControls;
}

void showDependentControls(HWND panel) {
    for (const DependentControls& rule : kDependentControls) {
        const BOOL enabled = checkboxSetting(rule.switchId) ? TRUE : FALSE;
        // Each dependant greys with its caption and value box; ids that have no window in this
        // panel are skipped.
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
            // The thumb takes the setting's position first; showControlValue then writes the text
            // and corrects the thumb if needed, and it leaves a focused value box's typing alone.
            SendMessageW(trackbar, TBM_SETPOS, TRUE, sliderPosition(row));
            showControlValue(panel, row);
        } else if (row.kind == ControlKind::Checkbox) {
            if (const HWND box = GetDlgItem(panel, row.controlId))
                SendMessageW(box, BM_SETCHECK, checkboxSetting(row.controlId) ? BST_CHECKED : BST_UNCHECKED,
                             0);
        } else if (row.kind == ControlKind::Combo) {
            const HWND list = GetDlgItem(panel, row.controlId);
            const int entry = comboSelection(row.controlId);
            // The list's selection is set only when it differs from the remembered entry.
            if (list && SendMessageW(list, CB_GETCURSEL, 0, 0) != entry)
                SendMessageW(list, CB_SETCURSEL, WPARAM(entry), 0);
        }
    }
    forceMapButtonText(panel);
    // Greying runs last, from the same settings the loop has just shown.
    showDependentControls(panel);
}

bool setControlTextCached(HWND panel, int controlId, std::string_view text) {
    kfx::os::WideString shown = kfx::os::utf8ToWide(text);
    // Labels become one line: "a\r\nb" shows as "a |b".
    for (kfx::os::WideChar& unit : shown) {
        if (unit == u'\r') unit = u' ';
        if (unit == u'\n') unit = u'|';
    }
    auto& cache = textCache();
    // The key is the control id alone; the panel handle plays no part.
    auto entry =
        std::find_if(cache.begin(), cache.end(), [&](const auto& e) { return e.first == controlId; });
    // An unchanged text returns false without calling SetDlgItemTextW.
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
    // After this, the next cached write to each id goes through, even when its text is unchanged.
    textCache().clear();
}
