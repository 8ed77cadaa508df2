// The predefined controls as the editor and the rollup use them: trackbar range packing, edits that
// commit typed values, check boxes, owner-drawn buttons, statics, combo boxes and tooltips.
#include "win32_fixture.h"

#include <commctrl.h>

#include <cstring>
#include <utility>

namespace {

// Each test gets a visible popup panel, 400 x 300 at (100, 100), from the recorder window class;
// controls are made as its children, so their WM_COMMAND and scroll notifications reach the
// panel's recorded messages.
struct Controls : Win32Test {
    HWND panel = nullptr;
    void SetUp() override {
        Win32Test::SetUp();
        registerRecorder();
        panel = recorder(nullptr, 0, RECT{100, 100, 500, 400}, WS_POPUP | WS_VISIBLE);
    }
    // The control ID travels in the HMENU slot, which Win32 reads as the child's ID for a WS_CHILD
    // window; r is left, top, right, bottom and is turned into width and height (200 x 20 by
    // default).
    HWND control(LPCWSTR className, LPCWSTR text, DWORD style, int id, RECT r = RECT{10, 10, 210, 30}) {
        return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, panel,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // The notification codes the panel received from control `id`, in order.
    std::vector<WORD> notifications(int id) {
        std::vector<WORD> codes;
        // For a control's WM_COMMAND, LOWORD(wParam) is the sender's ID and HIWORD the
        // notification code, so messages from other controls are skipped.
        for (const ReceivedMessage& m : only(WM_COMMAND))
            if (LOWORD(m.wParam) == id) codes.push_back(HIWORD(m.wParam));
        return codes;
    }
};

} // namespace

// TBM_SETRANGE sends both bounds through MAKELPARAM, min in the low word and max in the high one,
// so each is cut to 16 bits and read back sign-extended: 40000 is 0x9C40, which reads as -25536;
// 300000 & 0xFFFF is 37856, which reads as -27680.
TEST_F(Controls, TrackbarRangePackingShowsWhatSixteenBitsKeep) {
    const HWND trackbar = control(TRACKBAR_CLASSW, nullptr, TBS_HORZ | TBS_NOTICKS, 2001);
    const struct {
        const char* name;
        int min, max;
        LONG readMin, readMax;
    } cases[] = {
        {"fits", 5, 500, 5, 500},
        {"negative minimum", -100, 100, -100, 100},
        {"above 32767 wraps negative", 0, 40000, 0, 40000 - 65536},
        {"above 65535 loses the high bits", 10, 300000, 10, LONG(SHORT(300000 & 0xFFFF))},
    };
    for (const auto& c : cases) {
        SendMessageW(trackbar, TBM_SETRANGE, TRUE, MAKELPARAM(c.min, c.max));
        EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0), c.readMin) << c.name;
        EXPECT_EQ(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0), c.readMax) << c.name;
    }
    // The 32-bit messages keep any range, and the position is clamped into it.
    SendMessageW(trackbar, TBM_SETRANGEMIN, FALSE, 10000);
    // TBM_SETRANGEMIN and TBM_SETRANGEMAX take the whole lParam, so 20000000 survives; FALSE only
    // skips the redraw.
    SendMessageW(trackbar, TBM_SETRANGEMAX, FALSE, 20000000);
    // 5 lies below the minimum and is clamped up to 10000; 123456 lies inside the range and is
    // kept whole, although it is wider than 16 bits.
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 5);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 10000);
    SendMessageW(trackbar, TBM_SETPOS, TRUE, 123456);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 123456);
}

TEST_F(Controls, TrackbarDragReportsThePositionInSixteenBits) {
    const HWND trackbar = control(TRACKBAR_CLASSW, nullptr, TBS_HORZ, 2032);
    SendMessageW(trackbar, TBM_SETRANGEMIN, FALSE, 50);
    SendMessageW(trackbar, TBM_SETRANGEMAX, FALSE, 300000);
    // Clearing the recorded messages leaves only this drag's WM_HSCROLLs to count.
    received().clear();
    kfx::win32::dragTrackbarTo(trackbar, 70000);
    const auto scrolls = only(WM_HSCROLL);
    ASSERT_EQ(scrolls.size(), 3u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), TB_THUMBTRACK);
    // The high word of the notification carries the position modulo 65536: 70000 - 65536 = 4464. A
    // parent that needs the full value must ask with TBM_GETPOS, as the last check does.
    EXPECT_EQ(HIWORD(scrolls[0].wParam), WORD(70000 & 0xFFFF)); // HIWORD cannot hold 70000
    // lParam holds the trackbar's handle, which is how a parent tells its scrolling controls
    // apart.
    EXPECT_EQ(reinterpret_cast<HWND>(scrolls[0].lParam), trackbar);
    EXPECT_EQ(LOWORD(scrolls[1].wParam), TB_THUMBPOSITION);
    EXPECT_EQ(LOWORD(scrolls[2].wParam), TB_ENDTRACK);
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 70000); // the full position is there
}

TEST_F(Controls, TrackbarMouseDragFollowsTheThumb) {
    // Range 0 to 200 over this width makes one unit a pixel, so the 100 px drag from x 8 to x 108
    // should land on position 100.
    const HWND trackbar =
        control(TRACKBAR_CLASSW, nullptr, TBS_HORZ, 5, RECT{10, 10, 226, 40}); // travel 200 px
    SendMessageW(trackbar, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(trackbar, TBM_SETRANGEMAX, FALSE, 200);
    received().clear();
    kfx::win32::drag(trackbar, POINT{8, 15}, POINT{108, 15});
    EXPECT_EQ(SendMessageW(trackbar, TBM_GETPOS, 0, 0), 100);
    const auto scrolls = only(WM_HSCROLL);
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls.back().wParam, MAKEWPARAM(TB_ENDTRACK, 0));
    // THUMBPOSITION, just before the closing ENDTRACK, carries the final position in its high
    // word; 100 fits in 16 bits, so it arrives intact here.
    EXPECT_EQ(scrolls[scrolls.size() - 2].wParam, MAKEWPARAM(TB_THUMBPOSITION, 100));
    // Releasing the button ends the drag and gives up the mouse capture.
    EXPECT_EQ(GetCapture(), nullptr);
}

namespace {

// A value edit as the editor subclasses it: Enter commits; losing focus commits through EN_KILLFOCUS.
WNDPROC editPrevious = nullptr;
// Namespace-wide state shared between valueEdit and the test, so the test resets it before typing.
int enterCommits = 0;

// Swallows Enter as WM_KEYDOWN, counting one commit, and as the translated WM_CHAR '\r'. Every
// other message goes to the procedure saved in editPrevious, which must be stored before the edit
// receives anything.
LRESULT CALLBACK valueEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        ++enterCommits;
        return 0;
    }
    if (message == WM_CHAR && wParam == u'\r') return 0; // no beep
    return CallWindowProcW(editPrevious, hwnd, message, wParam, lParam);
}

} // namespace

TEST_F(Controls, EditCommitsOnEnterAndOnFocusLoss) {
    const HWND edit = control(TEXT("EDIT"), TEXT("981"), ES_RIGHT | ES_AUTOHSCROLL, 22006);
    const HWND other = control(TEXT("EDIT"), TEXT(""), 0, 22007, RECT{10, 40, 100, 60});
    // SetWindowLongPtrW returns the procedure it replaces; valueEdit chains to it.
    editPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, LONG_PTR(valueEdit)));
    enterCommits = 0;
    kfx::win32::click(edit);
    EXPECT_EQ(GetFocus(), edit);
    // Selecting from 0 to -1 selects all of "981", so the typed text replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    received().clear();
    kfx::win32::typeText("750");
    kfx::win32::pressKey(VK_RETURN);
    EXPECT_EQ(enterCommits, 1);
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"750"); // typing replaced the selection
    // The modify flag is set because the user typed; the commit on focus loss can test it.
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    kfx::win32::click(other);
    // Each of the three typed characters gives EN_UPDATE then EN_CHANGE. Enter gives nothing
    // because the subclass swallowed it. Clicking the other edit then gives EN_KILLFOCUS here and
    // EN_SETFOCUS there.
    EXPECT_EQ(notifications(22006), (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE,
                                                       EN_CHANGE, EN_KILLFOCUS}));
    EXPECT_EQ(notifications(22007), (std::vector<WORD>{EN_SETFOCUS}));
}

// A one-line edit whose text is wider than the box shows it from its start once the program set it, right
// alignment or not, and scrolls only to keep the caret in view while the user types on past its end.
TEST_F(Controls, AnEditTooNarrowForItsTextShowsItsStartUntilTheCaretMovesOn) {
    const RECT box{10, 10, 70, 27}; // a slider's value box: 60 x 17
    const HWND edit = control(TEXT("EDIT"), TEXT(""), ES_RIGHT | ES_AUTOHSCROLL, 22001, box);
    // The box's pixels in the window's picture.
    const auto picture = [&](const WCHAR* text) {
        SetWindowTextW(edit, text);
        // Offsets past the end select the end of the text, so the caret sits after the last of the
        // 12 characters.
        if (GetFocus() == edit) SendMessageW(edit, EM_SETSEL, 20, 20); // the caret at the end, as typing
        const kfx::win32::Image image = kfx::win32::snapshot(panel);
        POINT origin{box.left, box.top};
        // The box's corner in screen coordinates minus the panel's window rectangle gives its
        // place in the snapshot; each row then starts at (y * width + x) * 4 bytes, four bytes a
        // pixel.
        MapWindowPoints(panel, nullptr, &origin, 1);
        RECT frame{};
        GetWindowRect(panel, &frame);
        std::vector<std::uint8_t> pixels;
        for (int y = origin.y - frame.top; y < origin.y - frame.top + (box.bottom - box.top); ++y) {
            const std::size_t row =
                (std::size_t(y) * std::size_t(image.width) + std::size_t(origin.x - frame.left)) * 4;
            pixels.insert(pixels.end(), image.rgba.begin() + long(row),
                          image.rgba.begin() + long(row + std::size_t(box.right - box.left) * 4));
        }
        return pixels;
    };
    // Which end of the text shows: the pictures differ where the differing character is in view.
    EXPECT_NE(picture(TEXT("0.3499999881")), picture(TEXT("9.3499999881"))) << "the first digits show";
    EXPECT_EQ(picture(TEXT("0.3499999881")), picture(TEXT("0.3499999886")))
        << "the last ones are past the edge";
    // With focus, the caret at the end makes ES_AUTOHSCROLL scroll the text so its end shows.
    SetFocus(edit);
    EXPECT_NE(picture(TEXT("0.3499999881")), picture(TEXT("0.3499999886")))
        << "typing, the caret's end shows";
}

TEST_F(Controls, EditKeysLimitsAndReadOnly) {
    const HWND edit = control(TEXT("EDIT"), TEXT("abc"), ES_NUMBER, 7);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 3, 3);
    kfx::win32::typeText("x12");
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    // The initial "abc" was set by the program, so ES_NUMBER does not filter it. Of "x12", the x
    // is refused. Backspace then removes the 2, and Home plus Delete removes the a, leaving "bc1".
    EXPECT_EQ(std::u16string(text), u"abc12"); // ES_NUMBER refuses the letter
    kfx::win32::pressKey(VK_BACK);
    kfx::win32::pressKey(VK_HOME);
    kfx::win32::pressKey(VK_DELETE);
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"bc1");
    // With a limit of 4 and the caret at the start, typing "99" inserts one 9 to give "9bc1"; the
    // second is refused, and the refusal sends EN_MAXTEXT.
    SendMessageW(edit, EM_LIMITTEXT, 4, 0);
    received().clear();
    kfx::win32::typeText("99");
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"9bc1");
    EXPECT_EQ(notifications(7).back(), EN_MAXTEXT);
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    kfx::win32::typeText("1");
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"9bc1");
    // Text set by the program bypasses the limit and announces itself on a single-line edit.
    received().clear();
    // Six characters exceed the limit of 4, yet SetWindowTextW stores them all.
    SetWindowTextW(edit, TEXT("123456"));
    EXPECT_EQ(GetWindowTextLengthW(edit), 6);
    EXPECT_EQ(notifications(7), (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
}

TEST_F(Controls, OwnerDrawnButtonGetsItsStateInDrawItem) {
    // The lambda has no captures so that unary + can turn it into a window procedure; the record
    // must therefore be static rather than captured.
    static std::vector<DRAWITEMSTRUCT> drawn;
    drawn.clear();
    SetWindowLongPtrW(panel, GWLP_WNDPROC,
                      LONG_PTR(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                          if (message == WM_DRAWITEM)
                              drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                          return recorderProc(hwnd, message, wParam, lParam);
                      }));
    const HWND button = control(TEXT("BUTTON"), TEXT("FILL  &&  RESET"), BS_OWNERDRAW, 2065);
    // UpdateWindow handles the pending paint at once, and for BS_OWNERDRAW that paint is a
    // WM_DRAWITEM sent to the parent.
    UpdateWindow(button);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].CtlType, UINT(ODT_BUTTON));
    EXPECT_EQ(drawn[0].CtlID, 2065u);
    EXPECT_EQ(drawn[0].itemState, 0u);
    SetFocus(button);
    // A pushed look shows as ODS_SELECTED, and keyboard focus adds ODS_FOCUS.
    SendMessageW(button, BM_SETSTATE, TRUE, 0);
    UpdateWindow(button);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].itemState, UINT(ODS_SELECTED | ODS_FOCUS));
    EXPECT_EQ(drawn[1].hwndItem, button);
}

// Without SS_NOTIFY a static is transparent to hit tests, so the click falls to the panel beneath.
// With SS_NOTIFY the static takes the click and reports STN_CLICKED, so the panel's WM_LBUTTONDOWN
// count stays at one.
TEST_F(Controls, StaticsPassClicksThroughUnlessTheyNotify) {
    const HWND plain = control(TEXT("STATIC"), TEXT("label"), SS_LEFT, 100);
    const HWND header = control(TEXT("STATIC"), TEXT("header"), SS_NOTIFY, 4000, RECT{10, 40, 210, 60});
    received().clear();
    kfx::win32::click(plain);
    EXPECT_EQ(only(WM_LBUTTONDOWN).size(), 1u); // reached the panel beneath
    EXPECT_TRUE(notifications(100).empty());
    kfx::win32::click(header);
    EXPECT_EQ(notifications(4000), (std::vector<WORD>{STN_CLICKED}));
    EXPECT_EQ(only(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(Controls, CheckboxKeepsStateAndPushButtonsIgnoreChecks) {
    const HWND box = control(TEXT("BUTTON"), TEXT("Live"), BS_AUTOCHECKBOX, 2430);
    const HWND push = control(TEXT("BUTTON"), TEXT("Go"), BS_PUSHBUTTON, 2431, RECT{10, 40, 100, 60});
    EXPECT_EQ(IsDlgButtonChecked(panel, 2430), UINT(BST_UNCHECKED));
    CheckDlgButton(panel, 2430, BST_CHECKED);
    EXPECT_TRUE(notifications(2430).empty()); // setting by program does not notify
    kfx::win32::pressKey(VK_SPACE);           // focus is nowhere yet: nothing happens
    SetFocus(box);
    // Space on the focused auto check box toggles it from checked to unchecked and reports
    // BN_CLICKED.
    kfx::win32::pressKey(VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(panel, 2430), UINT(BST_UNCHECKED));
    EXPECT_EQ(notifications(2430), (std::vector<WORD>{BN_CLICKED}));
    SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
    // A push button keeps no check state, so BM_SETCHECK is ignored.
    EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Pressing and leaving before release is no click.
    kfx::win32::drag(push, POINT{5, 5}, POINT{150, 5});
    EXPECT_TRUE(notifications(2431).empty());
}

TEST_F(Controls, ComboBoxItemsSelectionAndUserPick) {
    const HWND combo =
        control(TEXT("COMBOBOX"), nullptr, CBS_DROPDOWNLIST | WS_VSCROLL, 2484, RECT{10, 10, 210, 230});
    RECT rect;
    GetWindowRect(combo, &rect);
    // A drop-down list's window rectangle is only its closed field; the asked-for height becomes
    // the list's drop-down height.
    EXPECT_LT(rect.bottom - rect.top, 40); // the closed height, not the 220 asked for
    for (const WCHAR* item : {TEXT("speed"), TEXT("temperature"), TEXT("age")})
        SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(item));
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    // Index 7 is out of range for three items, so CB_SETCURSEL returns CB_ERR and leaves no
    // selection.
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 1, 0), 1);
    WCHAR text[32];
    // The returned length, 11, excludes the terminating null.
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, LPARAM(text)), 11);
    EXPECT_EQ(std::u16string(text), u"temperature");
    received().clear();
    kfx::win32::pickComboItem(combo, 2);
    EXPECT_EQ(notifications(2484),
              (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    // A drop-down list's window text is the selected item, "age", 3 characters.
    EXPECT_EQ(GetWindowTextW(combo, text, 32), 3);
}

TEST_F(Controls, TooltipRecordsToolsAndSettings) {
    const HWND edit = control(TEXT("EDIT"), TEXT("1"), 0, 22001);
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, panel, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // Static, because the tooltip keeps the text pointer rather than a copy and reads it later.
    static WCHAR help[] = TEXT("Gravity in scene units per second squared.");
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // TTF_IDISHWND makes uId the tool's window handle; TTF_SUBCLASS lets the tooltip watch that
    // window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = panel;
    tool.uId = reinterpret_cast<UINT_PTR>(edit);
    tool.lpszText = help;
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, LPARAM(&tool)));
    // The return is the previous maximum width, -1 while none was set.
    EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 420), -1);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(32000, 0));
    // Delays are in milliseconds, in the low word of lParam.
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(350, 0));
    EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 420);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 32000);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 350);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    const auto tools = kfx::win32::tooltipTools(tip);
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].id, reinterpret_cast<UINT_PTR>(edit));
    EXPECT_EQ(tools[0].text, "Gravity in scene units per second squared.");
    // A popup created with panel as its parent is owned by it and is destroyed along with it.
    DestroyWindow(panel); // the owner takes its tooltip along
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(Controls, ParentChoosesTheCursorOverItsLinks) {
    const HWND link = control(TEXT("STATIC"), TEXT("www"), SS_NOTIFY, 8001);
    SetWindowLongPtrW(
        panel, GWLP_WNDPROC, LONG_PTR(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            // WM_SETCURSOR's wParam is the window under the mouse. Returning TRUE ends the
            // processing, so the parent's choice wins over the static's; every other case goes on
            // to recorderProc.
            if (message == WM_SETCURSOR && GetDlgCtrlID(reinterpret_cast<HWND>(wParam)) == 8001) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            return recorderProc(hwnd, message, wParam, lParam);
        }));
    kfx::win32::mouseMove(link, 3, 3);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    kfx::win32::mouseMove(panel, 300, 250);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW)); // the class cursor again
}
