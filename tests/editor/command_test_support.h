// The fixture of the editor-command suites: a host scene (fluid objects, nodes, selection), the default
// settings, and a panel window run by the editor's own window procedure, holding only the controls a case
// adds, so that clicks, picks and ticks go through the real dispatch. Redraws of the views are counted:
// every notification of the fluid objects redraws them once.
#pragma once

#include "editor/presets/combo_contents.h"
#include "settings/control_bindings.h"
#include "settings/control_table.h"
#include "editor/window/editor_window.h"
#include "editor/window/panel_state.h"
#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "tests/object/fluid_test_support.h"

#include <commctrl.h>
#include <maxapi.h>

#include <string>

class RedrawCounter : public RedrawViewsCallback {
public:
    void proc(Interface*) override { ++count; }
    int count = 0;
};

class CommandTest : public FluidSceneTest {
protected:
    HWND panel = nullptr;
    int placed = 0;
    RedrawCounter redraws;

    void SetUp() override {
        FluidSceneTest::SetUp();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(true);
        kfx::max::clearMaxscriptRecord();
        kfx::max::clearMaterialBrowseRecord();
        setAutoLinkSettings(true);
        clearControlTextCache();
        panelState() = PanelState();
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = editorWndProc;
        wndClass.lpszClassName = TEXT("CommandTestPanel");
        RegisterClassExW(&wndClass);
        panel = CreateWindowExW(0, TEXT("CommandTestPanel"), TEXT("panel"), WS_POPUP | WS_VISIBLE, 0, 0, 800,
                                900, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(panel, nullptr);
        GetCOREInterface()->RegisterRedrawViewsCallback(&redraws);
    }
    void TearDown() override {
        GetCOREInterface()->UnRegisterRedrawViewsCallback(&redraws);
        kfx::win32::resetSession();
        panelState() = PanelState();
        clearControlTextCache();
        setAutoLinkSettings(true);
        kfx::max::clearMaxscriptRecord();
        kfx::max::clearMaterialBrowseRecord();
        kfx::max::setSystemUnitCentimetres(2.54);
        FluidSceneTest::TearDown();
    }

    // The control of row `controlId` as the panel builds it: a checkbox, push button, filled combo, label
    // or slider trackbar.
    HWND add(int controlId) {
        const ControlRow* row = findControlRow(controlId);
        EXPECT_NE(row, nullptr) << controlId;
        if (!row) return nullptr;
        // Side by side, so that a click at a control's centre lands on that control.
        const int x = 10 + 260 * (placed % 3), y = 10 + 24 * (placed / 3);
        ++placed;
        auto make = [&](LPCWSTR className, DWORD style) {
            return CreateWindowExW(0, className, TEXT(""), WS_CHILD | WS_VISIBLE | style, x, y, 250, 20,
                                   panel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), nullptr,
                                   nullptr);
        };
        switch (row->kind) {
        case ControlKind::Checkbox:
            return make(TEXT("BUTTON"), BS_AUTOCHECKBOX);
        case ControlKind::Button:
            return make(TEXT("BUTTON"), BS_PUSHBUTTON);
        case ControlKind::Combo: {
            const HWND combo = make(TEXT("COMBOBOX"), CBS_DROPDOWNLIST);
            fillControlCombo(combo, controlId);
            return combo;
        }
        case ControlKind::Slider: {
            const HWND trackbar = make(TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS);
            setSliderRange(trackbar, *row);
            return trackbar;
        }
        default:
            return make(TEXT("STATIC"), 0);
        }
    }
    HWND control(int controlId) { return GetDlgItem(panel, controlId); }
    // The user clicks the control (added when the panel does not have it yet).
    void press(int controlId) {
        const HWND window = control(controlId) ? control(controlId) : add(controlId);
        kfx::win32::click(window);
    }
    bool checked(int controlId) { return IsDlgButtonChecked(panel, controlId) == BST_CHECKED; }
    std::string text(int controlId) {
        WCHAR buffer[600] = {};
        GetDlgItemTextW(panel, controlId, buffer, 600);
        return kfx::os::utf16ToUtf8(buffer);
    }
    // A fluid object in a hidden node: it counts as in the scene, but redraws do not simulate it.
    INode* addHiddenFluidNode() {
        INode* node = addFluidNode();
        node->Hide(TRUE);
        return node;
    }
    const std::string& lastMessage() {
        static const std::string none;
        const auto& calls = kfx::win32::messageBoxCalls();
        return calls.empty() ? none : calls.back().text;
    }
};
