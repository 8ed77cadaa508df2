// Geometry: frames and client areas, sizing limits from WM_GETMINMAXINFO, placement in workspace
// coordinates on a work area whose origin is not (0, 0), deferred positioning, scroll bars and the wheel.
#include "win32_fixture.h"

namespace {

struct Geometry : Win32Test {
    void SetUp() override {
        Win32Test::SetUp();
        registerRecorder();
    }
    // Clears the monitor layout a case installed with setMonitors before the base teardown.
    void TearDown() override {
        kfx::win32::setMonitors({});
        Win32Test::TearDown();
    }
};

// Sizing frame, caption and a vertical scroll bar; AdjustWindowRectEx leaves the scroll bar out,
// which the first two cases rely on.
constexpr DWORD kPanelStyle = WS_POPUP | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW | WS_VSCROLL;

} // namespace

TEST_F(Geometry, ClientAreaAndAdjustWindowRectAgree) {
    const HWND panel = recorder(nullptr, 0, RECT{40, 50, 1300, 810}, kPanelStyle);
    RECT client, window;
    GetClientRect(panel, &client);
    GetWindowRect(panel, &window);
    RECT adjusted = client;
    AdjustWindowRectEx(&adjusted, kPanelStyle, FALSE, 0);
    // The scroll bar is not part of the adjustment, so it is the difference.
    EXPECT_EQ((window.right - window.left) - (adjusted.right - adjusted.left),
              GetSystemMetrics(SM_CXVSCROLL));
    // No horizontal bar, so the heights agree exactly.
    EXPECT_EQ(window.bottom - window.top, adjusted.bottom - adjusted.top);
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    // The client area starts past the sizing frame and padded border on the left; the scroll bar
    // sits on the right.
    EXPECT_EQ(origin.x, window.left + GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
    const HWND child = recorder(panel, 5, RECT{10, 20, 60, 40});
    POINT points[2] = {{0, 0}, {5, 5}};
    // The child's origin is (10, 20) in the panel, so (0, 0) becomes (10, 20) and (5, 5) becomes
    // (15, 25).
    MapWindowPoints(child, panel, points, 2);
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(points[1].y, 25);
}

TEST_F(Geometry, MinimumTrackSizeHoldsForSetWindowPosAndResize) {
    // Static because the class procedure is a captureless lambda; it is set before the window
    // exists, so each WM_GETMINMAXINFO sees it.
    static LONG minimumWidth = 0;
    WNDCLASSEXW wndClass{};
    wndClass.cbSize = sizeof(wndClass);
    wndClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_GETMINMAXINFO) {
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{minimumWidth, 400};
            return 0;
        }
        return recorderProc(hwnd, message, wParam, lParam);
    };
    wndClass.lpszClassName = TEXT("Limited");
    RegisterClassExW(&wndClass);
    // A client width of 274 plus the scroll bar, turned into a window width by AdjustWindowRectEx;
    // the height of 400 is already a window height.
    RECT wanted{0, 0, GetSystemMetrics(SM_CXVSCROLL) + 274, 400};
    AdjustWindowRectEx(&wanted, kPanelStyle, FALSE, 0);
    minimumWidth = wanted.right - wanted.left;
    const HWND panel = CreateWindowExW(0, TEXT("Limited"), TEXT("KestrineFluid"), kPanelStyle, 40, 50, 1260,
                                       760, nullptr, nullptr, nullptr, nullptr);
    // Drops the creation traffic so only the resize's messages are counted.
    received().clear();
    // Asking for 100 by 100 is clamped to minimumWidth by 400, delivered in one WM_SIZE within one
    // sizing loop.
    kfx::win32::resizeWindow(panel, 100, 100);
    RECT window;
    GetWindowRect(panel, &window);
    EXPECT_EQ(window.right - window.left, minimumWidth);
    EXPECT_EQ(window.bottom - window.top, 400);
    const auto sizes = only(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    RECT client;
    GetClientRect(panel, &client);
    EXPECT_EQ(LOWORD(sizes[0].lParam), client.right);
    EXPECT_EQ(only(WM_ENTERSIZEMOVE).size(), 1u);
}

TEST_F(Geometry, PlacementIsInWorkspaceCoordinates) {
    // The taskbar on the left: the work area starts at x = 60.
    kfx::win32::setMonitors({{RECT{0, 0, 1920, 1080}, RECT{60, 0, 1920, 1080}}});
    const HWND panel = recorder(nullptr, 0, RECT{100, 50, 900, 650}, kPanelStyle);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ASSERT_TRUE(GetWindowPlacement(panel, &placement));
    // 100 on screen minus the work area's origin of 60.
    EXPECT_EQ(placement.rcNormalPosition.left, 40);
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
    // Restoring through SetWindowPlacement puts it back where it was; SetWindowPos with the same numbers
    // would move it by the taskbar's width.
    SetWindowPos(panel, nullptr, 0, 0, 10, 10, SWP_NOZORDER);
    ASSERT_TRUE(SetWindowPlacement(panel, &placement));
    RECT window;
    GetWindowRect(panel, &window);
    EXPECT_EQ(window.left, 100);
    EXPECT_EQ(window.right, 900);
    // A placement with the wrong length is refused.
    placement.length = 0;
    EXPECT_FALSE(GetWindowPlacement(panel, &placement));
}

// The second monitor starts at x = 1920 with its work area 30 pixels down; the window at (2000,
// 100) lies on it.
TEST_F(Geometry, MaximisedWindowFillsTheNearestWorkAreaAndRestores) {
    kfx::win32::setMonitors({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}},
                             {RECT{1920, 0, 3840, 1200}, RECT{1920, 30, 3840, 1200}}});
    const HWND panel = recorder(nullptr, 0, RECT{2000, 100, 2600, 700}, kPanelStyle | WS_VISIBLE);
    ShowWindow(panel, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(panel));
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(panel, MONITOR_DEFAULTTONEAREST), &info);
    EXPECT_EQ(info.rcWork.top, 30);
    // No MONITORINFOF_PRIMARY flag: the second monitor is not the primary.
    EXPECT_EQ(info.dwFlags, 0u);
    RECT client;
    GetClientRect(panel, &client);
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    // The maximised frame hangs past the work area, so the client area begins at its left edge and
    // one caption height below its top.
    EXPECT_EQ(origin.x, 1920);
    EXPECT_EQ(origin.y, 30 + GetSystemMetrics(SM_CYCAPTION));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(panel, &placement);
    EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMAXIMIZED));
    // 100 on screen minus the work area's top of 30.
    EXPECT_EQ(placement.rcNormalPosition.top, 70); // restored rectangle, workspace coordinates
    ShowWindow(panel, SW_RESTORE);
    RECT window;
    GetWindowRect(panel, &window);
    EXPECT_EQ(window.left, 2000);
    EXPECT_EQ(window.bottom, 700);
}

TEST_F(Geometry, DeferredPositioningAppliesTogetherOrFailsWhole) {
    const HWND panel = recorder(nullptr, 0, RECT{0, 0, 400, 400}, WS_POPUP);
    const HWND a = recorder(panel, 1, RECT{0, 0, 10, 10});
    const HWND b = recorder(panel, 2, RECT{0, 20, 10, 30});
    HDWP batch = BeginDeferWindowPos(2);
    batch = DeferWindowPos(batch, a, nullptr, 5, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    batch = DeferWindowPos(batch, b, nullptr, 5, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT rect;
    GetWindowRect(a, &rect);
    EXPECT_EQ(rect.top, 0); // nothing moves before the end
    ASSERT_TRUE(EndDeferWindowPos(batch));
    GetWindowRect(b, &rect);
    // The panel is a borderless popup at (0, 0), so screen and panel coordinates coincide.
    EXPECT_EQ(rect.top, 70);

    batch = BeginDeferWindowPos(2);
    kfx::win32::failNextDeferWindowPos();
    // A failing DeferWindowPos frees the batch and returns null, so the earlier handle is no
    // longer valid for EndDeferWindowPos.
    EXPECT_EQ(DeferWindowPos(batch, a, nullptr, 0, 0, 0, 0, SWP_NOSIZE), nullptr);
    EXPECT_FALSE(EndDeferWindowPos(batch)); // the batch is gone
}

TEST_F(Geometry, ScrollBarClampsHidesWhenNotNeededAndTheWheelReachesTheParent) {
    const HWND panel = recorder(nullptr, 0, RECT{0, 0, 600, 400}, kPanelStyle | WS_VISIBLE);
    const HWND child = recorder(panel, 9, RECT{10, 10, 100, 30});
    RECT client;
    GetClientRect(panel, &client);
    // Range 0 to 1999 with a page of the client height; the position of 5000 is clamped to the
    // last full page, 2000 minus the page, so a client height of 360 gives 1640.
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 2000 - 1, UINT(client.bottom), 5000, 0};
    EXPECT_EQ(SetScrollInfo(panel, SB_VERT, &info, TRUE), 2000 - client.bottom);
    kfx::win32::dragScrollThumb(panel, SB_VERT, 300);
    SCROLLINFO read{};
    read.cbSize = sizeof(read);
    read.fMask = SIF_ALL;
    GetScrollInfo(panel, SB_VERT, &read);
    EXPECT_EQ(read.nTrackPos, 300);
    const auto scrolls = only(WM_VSCROLL);
    // The drag yields three WM_VSCROLL, the first tracking to 300.
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(scrolls[0].wParam, MAKEWPARAM(SB_THUMBTRACK, 300));
    received().clear();
    kfx::win32::wheel(child, 5, 5, WHEEL_DELTA);
    const auto wheels = only(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 2u); // the child, then its parent by default handling
    EXPECT_EQ(wheels[1].hwnd, panel);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[1].wParam), WHEEL_DELTA);
    // Content that fits: the bar goes away and the client area widens, which the window hears of.
    received().clear();
    // A range of 100 fits within one page of client height, so the bar is hidden and the client
    // area widens by its width.
    info = SCROLLINFO{sizeof(info), SIF_RANGE | SIF_PAGE, 0, 99, UINT(client.bottom), 0, 0};
    SetScrollInfo(panel, SB_VERT, &info, TRUE);
    RECT wider;
    GetClientRect(panel, &wider);
    EXPECT_EQ(wider.right, client.right + GetSystemMetrics(SM_CXVSCROLL));
    ASSERT_EQ(only(WM_SIZE).size(), 1u);
    EXPECT_EQ(LOWORD(only(WM_SIZE)[0].lParam), wider.right);
}
