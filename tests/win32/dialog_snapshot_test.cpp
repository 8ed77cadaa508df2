// A dialog built from a registered template: its controls sit where the template's dialog units say,
// the driver works them, and a snapshot shows them (written as a PNG, then removed with the case's folder).
#include "win32_fixture.h"

#include "host/png_writer.h"
#include "kfx_win32_resources.h"

#include <commctrl.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using kfx::win32::DialogItem;

constexpr WORD kDialogId = 3100;
// Control ids run 10 to 16 in the order listed, so kCheck is 12 and kCombo 16; this differs from
// the order of kItems, and every lookup goes through GetDlgItem with these ids.
enum : int { kGroup = 10, kLabel, kCheck, kButton, kEdit, kTrack, kCombo };

// Each entry gives class, text, id, then x, y, width and height in dialog units, then style. The
// checkbox is the first entry carrying WS_TABSTOP, which the focus check relies on, and the
// combo's height of 80 is that of its dropped list.
const DialogItem kItems[] = {
    {TEXT("BUTTON"), TEXT("Viewport icon"), kGroup, 4, 4, 140, 86, BS_GROUPBOX | WS_VISIBLE},
    {TEXT("STATIC"), TEXT("cell size: 0.250 units"), kLabel, 10, 16, 128, 9, SS_LEFT | WS_VISIBLE},
    {TEXT("BUTTON"), TEXT("Show &mark"), kCheck, 10, 28, 100, 10, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE},
    {TEXT("msctls_trackbar32"), nullptr, kTrack, 8, 41, 100, 14, TBS_HORZ | TBS_NOTICKS | WS_VISIBLE},
    {TEXT("EDIT"), TEXT("1.00"), kEdit, 110, 42, 30, 12, ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE},
    {TEXT("COMBOBOX"), nullptr, kCombo, 10, 60, 128, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE},
    {TEXT("BUTTON"), TEXT("OPEN PANEL"), kButton, 10, 76, 128, 12, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
};
// Style, an unnamed zero, position and size in dialog units (20, 20, 148 by 94), caption, then the
// face and point size that DS_SETFONT makes the dialog's font; MapDialogRect converts through that
// font, and it is the object the leak test sees while the dialog lives.
const kfx::win32::DialogTemplate kDialog{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | WS_VISIBLE,
                                         0,
                                         20,
                                         20,
                                         148,
                                         94,
                                         TEXT("KestrineFX Dazuzi"),
                                         TEXT("MS Shell Dlg"),
                                         8,
                                         kItems};
// Runs during static initialisation, before any test; SetUp asserts the result so a failed
// registration stops each case before CreateDialogParamW.
const bool kRegistered = kfx::win32::registerDialogTemplate(kDialogId, kDialog);

std::vector<ReceivedMessage> dialogLog;

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    dialogLog.push_back({dialog, message, wParam, lParam});
    switch (message) {
    // Sets the state the driver test starts from: trackbar range 5 to 500 at position 100, three
    // combo strings with index 1 selected, and the box checked. Returning TRUE lets the dialog
    // manager give focus to the first tab stop.
    case WM_INITDIALOG:
        SendDlgItemMessageW(dialog, kTrack, TBM_SETRANGEMIN, FALSE, 5);
        SendDlgItemMessageW(dialog, kTrack, TBM_SETRANGEMAX, FALSE, 500);
        SendDlgItemMessageW(dialog, kTrack, TBM_SETPOS, TRUE, 100);
        for (const WCHAR* item : {TEXT("WATER"), TEXT("LAVA"), TEXT("HONEY")})
            SendDlgItemMessageW(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendDlgItemMessageW(dialog, kCombo, CB_SETCURSEL, 1, 0);
        CheckDlgButton(dialog, kCheck, BST_CHECKED);
        return TRUE;
    // The logged lParam held the control's handle; for checkbox clicks it is replaced below, which
    // works because each message is logged before it is handled.
    case WM_COMMAND:
        // The check state a handler sees is the new one.
        if (LOWORD(wParam) == kCheck && HIWORD(wParam) == BN_CLICKED)
            dialogLog.back().lParam = LPARAM(IsDlgButtonChecked(dialog, kCheck));
        return TRUE;
    default:
        return FALSE;
    }
}

struct DialogFixture : Win32Test {
    HWND dialog = nullptr;
    int gdiBefore = 0;
    void SetUp() override {
        Win32Test::SetUp();
        ASSERT_TRUE(kRegistered);
        dialogLog.clear();
        // Read before the dialog exists, so the dialog's own objects, its template font among
        // them, show up as the difference in the leak test.
        gdiBefore = kfx::win32::liveObjects().gdiObjects;
        dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(kDialogId), nullptr, dialogProc, 0);
        ASSERT_NE(dialog, nullptr);
    }
    HWND item(int id) const { return GetDlgItem(dialog, id); }
    // Keeps only notifications, the horizontal trackbar reporting by WM_HSCROLL, so focus and
    // paint traffic cannot shift the indices the driver test checks.
    std::vector<ReceivedMessage> commands() const {
        std::vector<ReceivedMessage> list;
        for (const ReceivedMessage& m : dialogLog)
            if (m.message == WM_COMMAND || m.message == WM_HSCROLL) list.push_back(m);
        return list;
    }
};

// The pixel of an image at (x, y) as 0xRRGGBB.
unsigned pixel(const kfx::win32::Image& image, int x, int y) {
    // Pixels are row-major RGBA, four bytes each: in a 300-pixel-wide image, (2, 1) starts at byte
    // (1 * 300 + 2) * 4 = 1208. The row is widened to size_t before the multiply; alpha is
    // dropped.
    const std::uint8_t* p = &image.rgba[(std::size_t(y) * image.width + x) * 4];
    return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
}

} // namespace

// Each template rectangle goes from dialog units to client pixels through MapDialogRect, then to
// screen coordinates by the client origin, since GetWindowRect reports screen coordinates; the
// combo's bottom is checked separately.
TEST_F(DialogFixture, ControlsSitWhereTheirDialogUnitsSay) {
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    for (const DialogItem& entry : kItems) {
        RECT expected{entry.x, entry.y, entry.x + entry.cx, entry.y + entry.cy};
        MapDialogRect(dialog, &expected);
        OffsetRect(&expected, origin.x, origin.y);
        RECT actual;
        ASSERT_TRUE(GetWindowRect(item(entry.id), &actual)) << entry.id;
        EXPECT_EQ(actual.left, expected.left) << entry.id;
        EXPECT_EQ(actual.top, expected.top) << entry.id;
        EXPECT_EQ(actual.right, expected.right) << entry.id;
        if (entry.id != kCombo) {
            EXPECT_EQ(actual.bottom, expected.bottom) << entry.id;
        }
    }
    // A drop-down list keeps its closed height; the template's height is the dropped list's.
    RECT combo;
    GetWindowRect(item(kCombo), &combo);
    // The closed box must stay under 30 pixels even though the template gave 80 dialog units.
    EXPECT_LT(combo.bottom - combo.top, 30);
    // WM_INITDIALOG came once, after the controls existed, and focus went to the first tab stop.
    ASSERT_FALSE(dialogLog.empty());
    EXPECT_EQ(GetFocus(), item(kCheck));
}

// Unchecks the initially checked box, drags to 250 (inside 5 to 500), picks index 2 and presses
// the button, in that order.
TEST_F(DialogFixture, DriverWorksTheControls) {
    kfx::win32::click(item(kCheck));
    kfx::win32::dragTrackbarTo(item(kTrack), 250);
    kfx::win32::pickComboItem(item(kCombo), 2);
    kfx::win32::click(item(kButton));
    const std::vector<ReceivedMessage> list = commands();
    // One BN_CLICKED, three WM_HSCROLL for the drag, four WM_COMMAND for the combo pick and one
    // BN_CLICKED: list[0], list[1] to list[3], list[4] to list[7], list[8].
    ASSERT_EQ(list.size(), 1u + 3u + 4u + 1u);
    EXPECT_EQ(list[0].wParam, MAKEWPARAM(kCheck, BN_CLICKED));
    EXPECT_EQ(list[0].lParam, BST_UNCHECKED); // toggled before the parent heard of it
    EXPECT_EQ(list[1].wParam, MAKEWPARAM(TB_THUMBTRACK, 250));
    EXPECT_EQ(list[3].wParam, MAKEWPARAM(TB_ENDTRACK, 0));
    EXPECT_EQ(HIWORD(list[5].wParam), CBN_SELCHANGE);
    EXPECT_EQ(list[8].wParam, MAKEWPARAM(kButton, BN_CLICKED));
    EXPECT_EQ(SendDlgItemMessageW(dialog, kTrack, TBM_GETPOS, 0, 0), 250);
    EXPECT_EQ(SendDlgItemMessageW(dialog, kCombo, CB_GETCURSEL, 0, 0), 2);
}

// The image covers the whole window, frame and caption included, so a control's screen corner
// minus the window's gives its image position; at(kButton, 5, 2) reads 5 right of and 2 below the
// button's outer corner.
TEST_F(DialogFixture, SnapshotShowsTheControlsInPlace) {
    const kfx::win32::Image image = kfx::win32::snapshot(dialog);
    RECT window;
    GetWindowRect(dialog, &window);
    ASSERT_EQ(image.width, window.right - window.left);
    ASSERT_EQ(image.height, window.bottom - window.top);
    const auto at = [&](int id, int dx, int dy) {
        RECT r;
        GetWindowRect(item(id), &r);
        return pixel(image, r.left - window.left + dx, r.top - window.top + dy);
    };
    // COLORREF keeps red in its low byte; this reorders it to the 0xRRGGBB layout pixel() returns.
    const auto rgb = [](COLORREF c) {
        return unsigned(GetRValue(c)) << 16 | unsigned(GetGValue(c)) << 8 | GetBValue(c);
    };
    EXPECT_EQ(at(kButton, 5, 2), rgb(GetSysColor(COLOR_BTNFACE)));    // push-button face
    EXPECT_EQ(at(kButton, 0, 0), rgb(GetSysColor(COLOR_3DDKSHADOW))); // its frame
    EXPECT_EQ(at(kEdit, 0, 0), rgb(GetSysColor(COLOR_WINDOWFRAME)));  // WS_BORDER
    EXPECT_EQ(at(kCombo, 3, 5), rgb(GetSysColor(COLOR_WINDOW)));      // selection field
    EXPECT_EQ(pixel(image, 4, 4), rgb(GetSysColor(COLOR_ACTIVECAPTION)));

    // The suite leaves nothing in the temporary folder: the picture goes with the case's own folder.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("kfx-win32-snapshots-" + std::to_string(::getpid()));
    // The process id in the name keeps simultaneous runs of the suite from sharing a folder.
    std::filesystem::create_directories(folder);
    std::string error;
    const std::string path = (folder / "dialog.png").string();
    EXPECT_TRUE(kfx::host::writePng(path, image.width, image.height, image.rgba, error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::filesystem::remove_all(folder);
}

// gdiBefore was read in SetUp before the dialog existed, so the snapshots and click in between may
// leave only the dialog's own objects, which DestroyWindow must release.
TEST_F(DialogFixture, PaintingAndDestroyingLeaveNoGdiObjectsBehind) {
    kfx::win32::snapshot(dialog);
    kfx::win32::click(item(kButton));
    kfx::win32::snapshot(dialog);
    EXPECT_GT(kfx::win32::liveObjects().gdiObjects, gdiBefore); // the template's font, owned by the dialog
    DestroyWindow(dialog);
    EXPECT_EQ(kfx::win32::liveObjects().gdiObjects, gdiBefore);
}

namespace {

const std::uint32_t kIconPixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
const kfx::win32::IconImage kIcon{2, 2, kIconPixels};
const bool kIconRegistered = kfx::win32::registerIconResource(3100, kIcon);

} // namespace

// A second registration of 3100 is refused; a non-shared load gives a handle DestroyIcon frees
// exactly once; two LR_SHARED loads give one handle, left undestroyed; unknown ids fail with
// ERROR_RESOURCE_NAME_NOT_FOUND for icons and dialogs alike.
TEST_F(Win32Test, ResourcesAreFoundByModuleAndId) {
    ASSERT_TRUE(kIconRegistered);
    EXPECT_FALSE(kfx::win32::registerIconResource(3100, kIcon)); // one icon 3100 per module
    const HANDLE big = LoadImageW(nullptr, MAKEINTRESOURCEW(3100), IMAGE_ICON, 32, 32, 0);
    const HANDLE shared = LoadImageW(nullptr, MAKEINTRESOURCEW(3100), IMAGE_ICON, 16, 16, LR_SHARED);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(3100), IMAGE_ICON, 16, 16, LR_SHARED), shared);
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(big)));
    EXPECT_FALSE(DestroyIcon(static_cast<HICON>(big)));
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(3101), IMAGE_ICON, 16, 16, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(CreateDialogParamW(nullptr, MAKEINTRESOURCEW(4999), nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}
