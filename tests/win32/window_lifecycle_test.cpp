// Creation and destruction in Windows' message order, owned windows, timers dying with their window.
#include "win32_fixture.h"

namespace {

// Runs the base SetUp first, so the "Recorder" class is registered into the fresh session that
// SetUp starts.
struct Lifecycle : Win32Test {
    void SetUp() override {
        Win32Test::SetUp();
        registerRecorder();
    }
};

// Keeps the log's order and drops every message whose kind is not in `kinds`, pairing each kept
// one with its window. The order of `kinds` does not change the result.
std::vector<std::pair<HWND, UINT>> sequence(const std::vector<ReceivedMessage>& log,
                                            std::initializer_list<UINT> kinds) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const ReceivedMessage& m : log)
        for (UINT kind : kinds)
            if (m.message == kind) out.emplace_back(m.hwnd, m.message);
    return out;
}

} // namespace

TEST_F(Lifecycle, CreationSendsNcCreateCreateSizeMoveInOrder) {
    const HWND top = recorder(nullptr, 0, RECT{100, 100, 400, 300}, WS_OVERLAPPEDWINDOW);
    ASSERT_NE(top, nullptr);
    const auto order = sequence(received(), {WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE});
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_GETMINMAXINFO}, {top, WM_NCCREATE}, {top, WM_CREATE}, {top, WM_SIZE}, {top, WM_MOVE}};
    EXPECT_EQ(order, expected);
    // The text arrives with WM_NCCREATE's default handling.
    WCHAR text[8];
    // The result is 1 because recorder titles every window "r", a single character.
    EXPECT_EQ(GetWindowTextW(top, text, 8), 1);
    EXPECT_FALSE(IsWindowVisible(top));
}

TEST_F(Lifecycle, DestroySendsDestroyDownwardsAndNcDestroyUpwards) {
    const HWND parent = recorder(nullptr, 0, RECT{0, 0, 200, 200}, WS_POPUP);
    const HWND child = recorder(parent, 1, RECT{0, 0, 50, 50});
    const HWND grandchild = recorder(child, 2, RECT{0, 0, 10, 10});
    // Clears the creation messages so the log holds only what DestroyWindow sends.
    received().clear();
    ASSERT_TRUE(DestroyWindow(parent));
    const auto order = sequence(received(), {WM_DESTROY, WM_NCDESTROY});
    // WM_DESTROY goes parent first, then down to the deepest child. WM_NCDESTROY comes back up
    // from the grandchild to the parent.
    const std::vector<std::pair<HWND, UINT>> expected = {{parent, WM_DESTROY},     {child, WM_DESTROY},
                                                         {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                                         {child, WM_NCDESTROY},    {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(parent) || IsWindow(child) || IsWindow(grandchild));
}

TEST_F(Lifecycle, ChildrenStillExistWhileTheParentHandlesDestroy) {
    // These are static because a lambda used as a WNDPROC must capture nothing to convert to a
    // function pointer.
    static HWND childSeen = nullptr;
    static bool childAliveDuringDestroy = false;
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_DESTROY)
            childAliveDuringDestroy = GetDlgItem(hwnd, 7) == childSeen && IsWindow(childSeen);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    wndClass.lpszClassName = TEXT("SavesOnDestroy");
    ASSERT_NE(RegisterClassExW(&wndClass), 0);
    const HWND parent = CreateWindowExW(0, TEXT("SavesOnDestroy"), nullptr, WS_POPUP, 0, 0, 100, 100, nullptr,
                                        nullptr, nullptr, nullptr);
    childSeen = recorder(parent, 7, RECT{0, 0, 10, 10});
    DestroyWindow(parent);
    EXPECT_TRUE(childAliveDuringDestroy);
}

TEST_F(Lifecycle, OwnedWindowsGoBeforeTheirOwner) {
    const HWND owner = recorder(nullptr, 0, RECT{0, 0, 100, 100}, WS_POPUP);
    // With WS_POPUP set, recorder adds no WS_CHILD, so the parent handle makes this window owned
    // rather than a child.
    const HWND owned = recorder(owner, 0, RECT{0, 0, 50, 50}, WS_POPUP); // not a child: owned
    ASSERT_EQ(GetWindow(owned, GW_OWNER), owner);
    received().clear();
    DestroyWindow(owner);
    const auto order = sequence(received(), {WM_DESTROY});
    // Exactly two WM_DESTROY messages are expected, with the owned window's coming before its
    // owner's.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].first, owned);
    EXPECT_EQ(order[1].first, owner);
}

TEST_F(Lifecycle, TimersDieWithTheirWindow) {
    const HWND parent = recorder(nullptr, 0, RECT{0, 0, 100, 100}, WS_POPUP);
    const HWND child = recorder(parent, 1, RECT{0, 0, 10, 10});
    SetTimer(parent, 1, 50, nullptr);
    SetTimer(child, 2, 50, nullptr);
    DestroyWindow(parent);
    received().clear();
    // On the manual clock, 500 ms with a 50 ms period would fire both timers many times if either
    // had outlived the destroyed windows.
    kfx::win32::advanceClock(500);
    EXPECT_TRUE(only(WM_TIMER).empty());
    // KillTimer fails because the child's timer was removed together with the child.
    EXPECT_FALSE(KillTimer(child, 2));
}

TEST_F(Lifecycle, CreateFailsCleanlyWhenTheProcedureRefuses) {
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // Returning -1 from WM_CREATE makes CreateWindowExW fail.
        return message == WM_CREATE ? -1 : DefWindowProcW(hwnd, message, wParam, lParam);
    };
    wndClass.lpszClassName = TEXT("Refuses");
    ASSERT_NE(RegisterClassExW(&wndClass), 0);
    const int before = kfx::win32::liveObjects().windows;
    EXPECT_EQ(CreateWindowExW(0, TEXT("Refuses"), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    // The live-window count being unchanged shows the refused window was not left behind.
    EXPECT_EQ(kfx::win32::liveObjects().windows, before);
}

TEST_F(Lifecycle, ClassRulesMatchWindows) {
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.lpfnWndProc = DefWindowProcW;
    wndClass.lpszClassName = TEXT("recorder"); // class names ignore case
    // "Recorder" was already registered in SetUp, and class names ignore case, so this
    // registration fails.
    EXPECT_EQ(RegisterClassExW(&wndClass), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(
        CreateWindowExW(0, TEXT("NoSuchClass"), nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
    // WS_CHILD with no parent is refused, even though the class exists.
    EXPECT_EQ(CreateWindowExW(0, TEXT("Recorder"), nullptr, WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
}

// What a library does before it is unloaded: its class goes, but only once its windows have gone, and
// only for the module that registered it; a predefined class stays. A new registration then takes effect.
TEST_F(Lifecycle, AClassIsUnregisteredOnlyWithoutWindowsByItsOwnModule) {
    // This handle only identifies the registering module; it is passed as hInstance and compared,
    // never used as memory.
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1000);
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.lpfnWndProc = DefWindowProcW;
    wndClass.hInstance = module;
    wndClass.lpszClassName = TEXT("Plugged");
    ASSERT_NE(RegisterClassExW(&wndClass), 0);
    const HWND window =
        CreateWindowExW(0, TEXT("Plugged"), nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, module, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassW(TEXT("Plugged"), module));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(window);
    // A null module is a different module from `module`, so that module's class is not found.
    EXPECT_FALSE(UnregisterClassW(TEXT("Plugged"), nullptr)) << "another module's class";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_FALSE(UnregisterClassW(TEXT("BUTTON"), nullptr)) << "a predefined class";
    // This succeeds now that no window of the class is left, with the name given in different
    // case.
    EXPECT_TRUE(UnregisterClassW(TEXT("plugged"), module));
    // The class is already gone, so a second unregistration fails.
    EXPECT_FALSE(UnregisterClassW(TEXT("Plugged"), module));
    // Registering again under the same name shows the name was freed.
    wndClass.lpfnWndProc = recorderProc;
    EXPECT_NE(RegisterClassExW(&wndClass), 0) << "the name is free again";
}

// The mouse reaches the window on top where windows overlap. Activating a window raises it, with the
// windows it owns above it, as a click on its caption would; the creation order the driver lists stays.
TEST_F(Lifecycle, ActivationRaisesAWindowAndWhatItOwnsAboveTheOthers) {
    const HWND lower = recorder(nullptr, 1, RECT{0, 0, 200, 200}, WS_POPUP | WS_VISIBLE);
    // Created directly with `lower` as parent and WS_POPUP, so it is owned by `lower` and spans
    // 150 to 250 on each axis.
    const HWND owned = CreateWindowExW(0, TEXT("Recorder"), TEXT("owned"), WS_POPUP | WS_VISIBLE, 150, 150,
                                       100, 100, lower, nullptr, nullptr, nullptr);
    const HWND upper = recorder(nullptr, 2, RECT{100, 100, 300, 300}, WS_POPUP | WS_VISIBLE);
    // The lambda captures nothing, so it can only use the static log. It clears the log, clicks,
    // and returns the window that received WM_LBUTTONDOWN, or null if none did.
    const auto clicked = [](HWND at, int x, int y) {
        received().clear();
        kfx::win32::click(at, x, y);
        return only(WM_LBUTTONDOWN).empty() ? nullptr : only(WM_LBUTTONDOWN).front().hwnd;
    };
    // The point 120,120 lies in both `lower` (0 to 200) and `upper` (100 to 300). `upper`, created
    // later, is on top there.
    EXPECT_EQ(clicked(lower, 120, 120), upper) << "the later window covers the earlier";
    SetForegroundWindow(lower);
    EXPECT_EQ(clicked(lower, 120, 120), lower);
    // The point 160,160 lies in `lower`, `owned` and `upper`. `owned` was raised together with
    // `lower`, so it gets the click.
    EXPECT_EQ(clicked(lower, 160, 160), owned) << "an owned window stays above its owner";
    // Raising a window does not reorder this list, which keeps creation order.
    EXPECT_EQ(kfx::win32::topLevelWindows(), (std::vector<HWND>{lower, owned, upper}));
}
