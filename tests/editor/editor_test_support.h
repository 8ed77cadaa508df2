// What the editor suites share: a fixture that starts from the default settings and an empty Win32
// session, with a stand-in panel whose trackbars, value boxes, checkboxes and combos are made from control
// rows, and field access by name through the settings directory.
#pragma once

#include "editor/controls/panel_view.h"
#include "settings/control_bindings.h"
#include "settings/control_table.h"
#include "settings/setting_keys.h"
#include "editor/commands/value_edits.h"
#include "kfx_win32_driver.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

// The panel as the editor window would dispatch to the bindings: trackbar moves only.
inline LRESULT CALLBACK testPanelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL && lParam) {
        trackbarMoved(hwnd, reinterpret_cast<HWND>(lParam), LOWORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class EditorTest : public ::testing::Test {
protected:
    HWND panel = nullptr;

    void SetUp() override {
        kfx::win32::resetSession();
        kfx::win32::useManualClock(true);
        resetSettingsToDefaults();
        setAutoLinkSettings(true);
        clearControlTextCache();
        // Classes are forgotten with the session, so the panel's is registered for every case.
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = testPanelProc;
        wndClass.lpszClassName = TEXT("EditorTestPanel");
        RegisterClassExW(&wndClass);
        panel = CreateWindowExW(0, TEXT("EditorTestPanel"), TEXT("panel"), WS_POPUP | WS_VISIBLE, 0, 0, 800,
                                600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        kfx::win32::resetSession();
        resetSettingsToDefaults();
        setAutoLinkSettings(true);
        clearControlTextCache();
    }

    HWND child(LPCWSTR className, DWORD style, int id) {
        return CreateWindowExW(0, className, TEXT(""), WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 20, panel,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // A slider row's trackbar (its range set) and its subclassed value box.
    HWND addSlider(const ControlRow& row) {
        const HWND trackbar = child(TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS, row.controlId);
        setSliderRange(trackbar, row);
        subclassValueBox(child(TEXT("EDIT"), ES_RIGHT | ES_AUTOHSCROLL, row.controlId + kValueBoxIdOffset));
        return trackbar;
    }
    HWND addSlider(int controlId) {
        const ControlRow* row = findSliderRow(controlId);
        EXPECT_NE(row, nullptr) << controlId;
        return row ? addSlider(*row) : nullptr;
    }
    HWND addCheckbox(int controlId) { return child(TEXT("BUTTON"), BS_AUTOCHECKBOX, controlId); }

    int thumb(int controlId) { return int(SendMessageW(GetDlgItem(panel, controlId), TBM_GETPOS, 0, 0)); }
    std::string text(int controlId) {
        WCHAR buffer[256] = {};
        GetDlgItemTextW(panel, controlId, buffer, 256);
        return kfx::os::utf16ToUtf8(buffer);
    }
    std::string valueText(int controlId) { return text(controlId + kValueBoxIdOffset); }
    void typeInto(int controlId, const std::string& typed) {
        SetDlgItemTextW(panel, controlId + kValueBoxIdOffset, kfx::os::utf8ToWide(typed).c_str());
    }
};

// A settings field by its name, through the settings directory: read widened to double, or written from a
// double in the field's own type. Element `index` of an array field.
inline unsigned char* fieldBytes(std::string_view name, int index, const SettingsField** found) {
    const SettingsField* field = findSettingsField(name);
    EXPECT_NE(field, nullptr) << name;
    *found = field;
    if (!field) return nullptr;
    return reinterpret_cast<unsigned char*>(&simSettings()) + field->offset +
           (field->size / field->count) * index;
}

inline double readField(std::string_view name, int index = 0) {
    const SettingsField* field = nullptr;
    const unsigned char* at = fieldBytes(name, index, &field);
    if (!at) return std::nan("");
    switch (field->tag) {
    case SettingTag::Float: {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case SettingTag::ByteFlag:
        return *at;
    default: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    }
}

inline void writeField(std::string_view name, double value, int index = 0) {
    const SettingsField* field = nullptr;
    unsigned char* at = fieldBytes(name, index, &field);
    if (!at) return;
    switch (field->tag) {
    case SettingTag::Float: {
        const float v = float(value);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case SettingTag::ByteFlag:
        *at = static_cast<unsigned char>(value);
        break;
    default: {
        const int32_t v = int32_t(value);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    }
}
