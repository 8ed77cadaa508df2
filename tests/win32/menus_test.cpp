// Popup menus answered from the driver's script: by command or by text, grayed items refused, the
// command posted when the caller does not ask for it back, and every menu recorded with its items.
#include "win32_fixture.h"

#include <windowsx.h>

namespace {

// A visible owner and a four-item menu: two commands, a separator and grayed id 100; the menu is
// destroyed in TearDown.
struct Menus : Win32Test {
    HWND panel = nullptr;
    HMENU menu = nullptr;
    void SetUp() override {
        Win32Test::SetUp();
        registerRecorder();
        panel = recorder(nullptr, 0, RECT{0, 0, 300, 300}, WS_POPUP | WS_VISIBLE);
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, TEXT("Collapse all sections"));
        AppendMenuW(menu, MF_STRING, 2, TEXT("Open all sections"));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, 100, TEXT("[+]  FOAM"));
    }
    void TearDown() override {
        DestroyMenu(menu);
        Win32Test::TearDown();
    }
};

} // namespace

// Queued choices are used up one per TrackPopupMenu call, in order: id 2, the text naming id 1,
// then grayed id 100, which comes back as 0.
TEST_F(Menus, ScriptedChoicesComeBackAndAreRecorded) {
    kfx::win32::queuePopupMenuChoice(UINT_PTR(2));
    kfx::win32::queuePopupMenuChoice(std::string("Collapse all sections"));
    kfx::win32::queuePopupMenuChoice(UINT_PTR(100)); // grayed: the user cannot pick it
    const UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
    EXPECT_EQ(TrackPopupMenu(menu, flags, 20, 30, 0, panel, nullptr), 2);
    EXPECT_EQ(TrackPopupMenu(menu, flags, 20, 30, 0, panel, nullptr), 1);
    EXPECT_EQ(TrackPopupMenu(menu, flags, 20, 30, 0, panel, nullptr), 0);
    EXPECT_EQ(TrackPopupMenu(menu, flags, 20, 30, 0, panel, nullptr), 0); // unscripted: dismissed
    // Every call is recorded, dismissed ones included, with the menu's items and the requested
    // position.
    const auto& calls = kfx::win32::popupMenuCalls();
    ASSERT_EQ(calls.size(), 4u);
    ASSERT_EQ(calls[0].items.size(), 4u);
    EXPECT_EQ(calls[0].items[3].text, "[+]  FOAM");
    EXPECT_EQ(calls[0].items[2].flags, UINT(MF_SEPARATOR));
    EXPECT_EQ(calls[0].x, 20);
}

TEST_F(Menus, WithoutReturnCommandTheChoiceIsPostedToTheOwner) {
    kfx::win32::queuePopupMenuChoice(UINT_PTR(1));
    // Without TPM_RETURNCMD the call returns nonzero and posts WM_COMMAND, id in the low word and
    // zero above it; nothing arrives until the pump.
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, panel, nullptr));
    EXPECT_TRUE(only(WM_COMMAND).empty());
    kfx::win32::pumpMessages();
    ASSERT_EQ(only(WM_COMMAND).size(), 1u);
    EXPECT_EQ(only(WM_COMMAND)[0].wParam, MAKEWPARAM(1, 0));
}

TEST_F(Menus, MenusBalanceAndRightClickAsksForAContextMenu) {
    const int before = kfx::win32::liveObjects().menus;
    const HMENU extra = CreatePopupMenu();
    EXPECT_EQ(kfx::win32::liveObjects().menus, before + 1);
    DestroyMenu(extra);
    EXPECT_EQ(kfx::win32::liveObjects().menus, before);
    EXPECT_FALSE(DestroyMenu(extra));
    // The label sits at (10, 10) in the panel, so its point (5, 5) is panel point (15, 15).
    const HWND label = CreateWindowExW(0, TEXT("STATIC"), TEXT("x"), WS_CHILD | WS_VISIBLE, 10, 10, 50, 20,
                                       panel, nullptr, nullptr, nullptr);
    received().clear();
    kfx::win32::rightClick(label, 5, 5); // a plain static lets the click through to the panel
    const auto menus = only(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 1u);
    // The panel, not the label, receives WM_CONTEXTMENU and is named in wParam.
    EXPECT_EQ(reinterpret_cast<HWND>(menus[0].wParam), panel);
    POINT screen{15, 15};
    ClientToScreen(panel, &screen);
    EXPECT_EQ(GET_X_LPARAM(menus[0].lParam), screen.x);
    kfx::win32::contextMenuKey();
    // The context-menu key gives -1 in lParam in place of a mouse position.
    EXPECT_EQ(only(WM_CONTEXTMENU).back().lParam, LPARAM(-1));
}
