// The about window: one window however often it is asked for, its children laid out for the client size,
// a minimum size, links that open through the shell with the hand cursor over them.
#include "panel_test_support.h"

#include "editor/about/about_window.h"

namespace {

// Counts live top-level windows that carry the about window's title. A second window created
// instead of the first being reused would give 2. Titles beyond 63 characters are cut and would
// not match.
int aboutWindows() {
    int count = 0;
    for (HWND window : kfx::win32::topLevelWindows()) {
        WCHAR title[64] = {};
        GetWindowTextW(window, title, 64);
        count += IsWindow(window) && kfx::os::utf16ToUtf8(title) == "About KestrineFX Dazuzi";
    }
    return count;
}

} // namespace

TEST_F(PanelTest, AskingTwiceBringsTheOneAboutWindowToTheFront) {
    showAboutWindow();
    const HWND about = aboutWindow();
    ASSERT_NE(about, nullptr);
    // Clearing the foreground first makes the second call's raising visible. The test then checks
    // that the same handle is back in front.
    SetForegroundWindow(nullptr);
    showAboutWindow();
    EXPECT_EQ(aboutWindow(), about);
    EXPECT_EQ(aboutWindows(), 1);
    EXPECT_EQ(GetForegroundWindow(), about);
    EXPECT_EQ(windowRect(about).right - windowRect(about).left, 760);
    closeAboutWindow();
    EXPECT_EQ(aboutWindow(), nullptr);
}

TEST_F(PanelTest, AboutWindowLaysOutForItsSizeAndKeepsAMinimum) {
    showAboutWindow();
    const HWND about = aboutWindow();
    // A request for 100 by 100 is clamped to the 420 by 320 minimum.
    kfx::win32::resizeWindow(about, 100, 100);
    EXPECT_EQ(windowRect(about).right - windowRect(about).left, 420);
    EXPECT_EQ(windowRect(about).bottom - windowRect(about).top, 320);
    kfx::win32::resizeWindow(about, 700, 600);
    const RECT client = clientRect(about);
    // The first child is the help text. Its rectangle shows a 12 px left and right margin (width
    // client - 24), a 96 px top and 72 px left below it (height client - 168).
    const HWND help = GetWindow(about, GW_CHILD);
    RECT r = windowRect(help);
    // windowRect is in screen coordinates. Mapping both corners into the about window makes them
    // comparable with the client size.
    MapWindowPoints(nullptr, about, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 96);
    EXPECT_EQ(r.right - r.left, client.right - 24);
    EXPECT_EQ(r.bottom - r.top, client.bottom - 168);
    EXPECT_EQ(textOf(help).rfind("KestrineFX Dazuzi - GPU FLIP fluid for 3ds Max\r\n===", 0), 0u);
    closeAboutWindow();
}

TEST_F(PanelTest, AboutLinksOpenThroughTheShellUnderAHandCursor) {
    showAboutWindow();
    const HWND about = aboutWindow();
    // Hovering the web link must show the system hand cursor.
    const HWND web = GetDlgItem(about, 8001), mail = GetDlgItem(about, 8002);
    kfx::win32::mouseMove(web, 5, 5);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    kfx::win32::click(web);
    kfx::win32::click(mail);
    // The recorded shell calls follow the click order: the web link opens an https address and the
    // mail link a mailto one.
    const auto& calls = kfx::win32::shellExecuteCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].verb, "open");
    EXPECT_EQ(calls[0].file.rfind("https://", 0), 0u);
    EXPECT_EQ(calls[1].file.rfind("mailto:", 0), 0u);
    closeAboutWindow();
}
