// Dispatch: subclassing chains through GWLP_WNDPROC, posted messages and their queue, timers in due
// order on the manual clock.
#include "win32_fixture.h"

namespace {

struct Messages : Win32Test {
    HWND window = nullptr;
    void SetUp() override {
        Win32Test::SetUp();
        registerRecorder();
        window = recorder(nullptr, 0, RECT{0, 0, 100, 100}, WS_POPUP);
    }
};

std::vector<std::string> chainLog;
WNDPROC outerPrevious = nullptr;
WNDPROC innerPrevious = nullptr;

LRESULT CALLBACK innerSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) chainLog.push_back("inner");
    if (message == WM_USER + 1) return 42; // swallowed here
    return CallWindowProcW(innerPrevious, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK outerSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) chainLog.push_back("outer");
    return CallWindowProcW(outerPrevious, hwnd, message, wParam, lParam);
}

} // namespace

TEST_F(Messages, SubclassesChainNewestFirstAndUnwind) {
    chainLog.clear();
    innerPrevious =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(innerSubclass)));
    outerPrevious =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(outerSubclass)));
    EXPECT_EQ(innerPrevious, &recorderProc);
    EXPECT_EQ(outerPrevious, &innerSubclass);
    received().clear();
    SendMessageW(window, WM_USER, 1, 2);
    EXPECT_EQ(chainLog, (std::vector<std::string>{"outer", "inner"}));
    ASSERT_EQ(received().size(), 1u); // and the class procedure last
    EXPECT_EQ(SendMessageW(window, WM_USER + 1, 0, 0), 42);
    EXPECT_EQ(received().size(), 1u);
    // Restoring the previous procedure removes the outer link only.
    SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(outerPrevious));
    chainLog.clear();
    SendMessageW(window, WM_USER, 0, 0);
    EXPECT_EQ(chainLog, (std::vector<std::string>{"inner"}));
}

TEST_F(Messages, PostedMessagesWaitForThePumpAndDieWithTheirWindow) {
    PostMessageW(window, WM_USER, 1, 0);
    PostMessageW(window, WM_USER, 2, 0);
    received().clear();
    EXPECT_TRUE(only(WM_USER).empty());
    MSG peeked;
    ASSERT_TRUE(PeekMessageW(&peeked, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_EQ(peeked.wParam, 1u);
    kfx::win32::pumpMessages();
    ASSERT_EQ(only(WM_USER).size(), 2u);
    EXPECT_EQ(only(WM_USER)[1].wParam, 2u);

    PostMessageW(window, WM_USER, 3, 0);
    DestroyWindow(window);
    EXPECT_FALSE(PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(PostMessageW(window, WM_USER, 4, 0));
}

TEST_F(Messages, TimersFireAtTheirDueTimesInDueOrder) {
    SetTimer(window, 1, 30, nullptr);
    SetTimer(window, 2, 20, nullptr);
    SetTimer(window, 3, 1, nullptr); // below the minimum: runs every 10 ms
    const ULONGLONG start = GetTickCount64();
    std::vector<std::pair<UINT_PTR, ULONGLONG>> fired;
    static std::vector<std::pair<UINT_PTR, ULONGLONG>>* sink;
    sink = &fired;
    SetWindowLongPtrW(window, GWLP_WNDPROC,
                      LONG_PTR(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                          if (message == WM_TIMER) sink->emplace_back(wParam, GetTickCount64());
                          if (message == WM_TIMER && wParam == 3 && sink->size() > 2) KillTimer(hwnd, 3);
                          return DefWindowProcW(hwnd, message, wParam, lParam);
                      }));
    kfx::win32::advanceClock(60);
    std::vector<std::pair<UINT_PTR, ULONGLONG>> relative;
    for (auto [id, at] : fired)
        relative.emplace_back(id, at - start);
    const std::vector<std::pair<UINT_PTR, ULONGLONG>> expected = {{3, 10}, {2, 20}, {3, 20}, {1, 30},
                                                                  {2, 40}, {1, 60}, {2, 60}};
    EXPECT_EQ(relative, expected);
    EXPECT_EQ(GetTickCount64() - start, 60u);
}

TEST_F(Messages, SettingATimerAgainRestartsItAndTimerProceduresAreCalled) {
    static int calls = 0;
    calls = 0;
    SetTimer(window, 5, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    kfx::win32::advanceClock(60);
    SetTimer(window, 5, 100, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    kfx::win32::advanceClock(60);
    EXPECT_EQ(calls, 0); // restarted at 60 ms, so not due before 160
    kfx::win32::advanceClock(40);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(only(WM_TIMER).empty()); // the procedure, not the window, got it
    EXPECT_TRUE(KillTimer(window, 5));
    EXPECT_FALSE(KillTimer(window, 5));
}

TEST_F(Messages, SleepOnTheManualClockLetsTimersFallDueWithoutDispatching) {
    SetTimer(window, 1, 50, nullptr);
    received().clear();
    Sleep(500);
    EXPECT_TRUE(only(WM_TIMER).empty());
    kfx::win32::pumpMessages();
    EXPECT_EQ(only(WM_TIMER).size(), 1u); // coalesced, as Windows does
}

// A timer whose handler takes longer than its interval is due again by the time it returns: one pump
// still ends, with the timer fired once, after what was posted (here by the handler itself) is handled;
// the next pump fires it again.
TEST_F(Messages, APumpEndsEvenWhenATimerOutlastsItsInterval) {
    SetWindowLongPtrW(window, GWLP_WNDPROC,
                      LONG_PTR(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                          if (message == WM_TIMER) {
                              Sleep(40); // a live step slower than the 33 ms timer
                              PostMessageW(hwnd, WM_USER, 0, 0);
                          }
                          return recorderProc(hwnd, message, wParam, lParam);
                      }));
    SetTimer(window, 1, 33, nullptr);
    for (int pump = 1; pump <= 3; ++pump) {
        SCOPED_TRACE(pump);
        Sleep(33);
        received().clear();
        const std::uint64_t before = kfx::win32::dispatchedMessages();
        kfx::win32::pumpMessages();
        EXPECT_EQ(only(WM_TIMER).size(), 1u);
        EXPECT_EQ(only(WM_USER).size(), 1u) << "what the handler posted is handled in the same pump";
        EXPECT_EQ(kfx::win32::dispatchedMessages() - before, 2u);
    }
}
