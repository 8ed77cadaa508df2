// What the editor-window suites share: a fresh Win32 session on the manual clock, a registry of the case's
// own (cases run in parallel) and the panel's process-wide state back to the start.
#pragma once

#include "editor/window/editor_window.h"
#include "editor/window/panel_registry.h"
#include "editor/window/panel_state.h"
#include "kfx_win32_driver.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// SetUp makes a private mkdtemp folder and points LOCALAPPDATA at it before reloadRegistry, so
// each case reads and writes its own registry. It then resets the Win32 session, switches to the
// manual clock, sets one 1920x1080 monitor whose work area stops at 1040, and restores the default
// settings and a fresh PanelState. TearDown closes the panel first and then undoes the same steps
// in reverse before removing the folder. openPanel pumps messages after opening, so queued
// messages are handled before the window handle is returned. writeRaw and writeString plant values
// in kPanelRegistryKey that the panel reads when it opens.
class PanelTest : public ::testing::Test {
protected:
    std::filesystem::path folder;

    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "kfx-panel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("LOCALAPPDATA", folder.c_str(), 1);
        kfx::win32::reloadRegistry();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(true);
        kfx::win32::setMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
        resetSettingsToDefaults();
        panelState() = PanelState();
    }
    void TearDown() override {
        closeEditorPanel();
        kfx::win32::resetSession();
        kfx::win32::useManualClock(false);
        kfx::win32::setMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}});
        panelState() = PanelState();
        resetSettingsToDefaults();
        kfx::win32::reloadRegistry();
        std::filesystem::remove_all(folder);
    }

    static HWND openPanel() {
        openEditorPanel(nullptr, nullptr);
        kfx::win32::pumpMessages();
        return editorPanelWindow();
    }
    static std::string textOf(HWND window) {
        // GetWindowTextW cuts text longer than 599 characters to fit the buffer, so longer text
        // compares short.
        WCHAR text[600] = {};
        GetWindowTextW(window, text, 600);
        return kfx::os::utf16ToUtf8(text);
    }
    static RECT windowRect(HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
    static RECT clientRect(HWND window) {
        RECT r{};
        GetClientRect(window, &r);
        return r;
    }
    // Writes a raw value into the panel's key, as another program (or a damaged profile) might.
    static void writeRaw(const WCHAR* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPanelRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    static void writeString(const WCHAR* name, const std::string& text) {
        const kfx::os::WideString wide = kfx::os::utf8ToWide(text);
        // The size is in bytes and counts the terminating null. A two-character text is written as
        // 3 * sizeof(WCHAR) bytes.
        writeRaw(name, REG_SZ, wide.c_str(), DWORD((wide.size() + 1) * sizeof(WCHAR)));
    }
};
