// What the Win32 stand-in's suites share: a fixture that starts each case from an empty session on the
// manual clock, and a window class whose procedure records the messages it receives.
#pragma once

#include "kfx_win32_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct ReceivedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class Win32Test : public ::testing::Test {
protected:
    void SetUp() override {
        kfx::win32::resetSession();
        kfx::win32::useManualClock(true);
        received().clear();
    }
    void TearDown() override { kfx::win32::resetSession(); }

    // Every message a window of the "Recorder" class receives, in order; DefWindowProcW does the rest.
    static std::vector<ReceivedMessage>& received() {
        static std::vector<ReceivedMessage> log;
        return log;
    }
    static LRESULT CALLBACK recorderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        received().push_back({hwnd, message, wParam, lParam});
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    static void registerRecorder() {
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = recorderProc;
        wndClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wndClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wndClass.lpszClassName = TEXT("Recorder");
        ASSERT_NE(RegisterClassExW(&wndClass), 0);
    }
    static HWND recorder(HWND parent, int id, RECT rect, DWORD style = WS_VISIBLE) {
        return CreateWindowExW(0, TEXT("Recorder"), TEXT("r"),
                               style | (parent && !(style & WS_POPUP) ? DWORD(WS_CHILD) : 0u), rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // The messages of one kind, in order, with the window that got each.
    static std::vector<ReceivedMessage> only(UINT message) {
        std::vector<ReceivedMessage> matching;
        for (const ReceivedMessage& m : received())
            if (m.message == message) matching.push_back(m);
        return matching;
    }
};
