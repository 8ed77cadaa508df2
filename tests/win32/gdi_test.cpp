// GDI: objects created and deleted balance (a leak shows in the live count), Windows' deletion rules,
// and the drawing record with colours, fonts and DrawTextW's layout.
#include "win32_fixture.h"

namespace {

// Each case gets a visible 300 by 200 popup of the recorder class, which is registered first.
struct Gdi : Win32Test {
    HWND window = nullptr;
    void SetUp() override {
        Win32Test::SetUp();
        registerRecorder();
        window = recorder(nullptr, 0, RECT{0, 0, 300, 200}, WS_POPUP | WS_VISIBLE);
    }
};

} // namespace

// The font, brush, pen and the DC from GetDC count as four live objects, so ReleaseDC matters for
// the balance as much as DeleteObject. A fresh DC holds SYSTEM_FONT, which SelectObject hands
// back; a selected font is deletable only after it is swapped out.
TEST_F(Gdi, ObjectsBalanceAndSelectedObjectsAreNotDeleted) {
    const int before = kfx::win32::liveObjects().gdiObjects;
    const HFONT font = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, TEXT("Segoe UI"));
    const HBRUSH brush = CreateSolidBrush(RGB(0x3A, 0x3A, 0x3A));
    const HPEN pen = CreatePen(PS_SOLID, 3, RGB(40, 50, 60));
    const HDC dc = GetDC(window);
    EXPECT_EQ(kfx::win32::liveObjects().gdiObjects, before + 4);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    EXPECT_EQ(oldFont, GetStockObject(SYSTEM_FONT));
    EXPECT_FALSE(DeleteObject(font)); // still selected
    SelectObject(dc, oldFont);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));                      // already gone
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH))); // harmless
    LOGPEN logPen{};
    // GetObjectW returns how many bytes it filled, here one whole LOGPEN.
    ASSERT_EQ(GetObjectW(pen, sizeof(logPen), &logPen), int(sizeof(LOGPEN)));
    EXPECT_EQ(logPen.lopnWidth.x, 3);
    DeleteObject(brush);
    DeleteObject(pen);
    ReleaseDC(window, dc);
    EXPECT_EQ(kfx::win32::liveObjects().gdiObjects, before);
}

TEST_F(Gdi, FontRecordReadsBack) {
    LOGFONTW asked{};
    asked.lfHeight = -14;
    asked.lfWeight = FW_SEMIBOLD;
    asked.lfUnderline = TRUE;
    const std::u16string face = u"Segoe UI Semibold";
    // copy writes no terminator; the zeroed struct supplies it, and the 17-character face fits
    // lfFaceName.
    face.copy(asked.lfFaceName, face.size());
    const HFONT font = CreateFontIndirectW(&asked);
    LOGFONTW read{};
    ASSERT_EQ(GetObjectW(font, sizeof(read), &read), int(sizeof(LOGFONTW)));
    EXPECT_EQ(read.lfHeight, -14);
    EXPECT_EQ(std::u16string(read.lfFaceName), face);
    DeleteObject(font);
}

// Paints a 3-pixel frame with the null brush, so it is recorded unfilled, then transparent text
// where && stands for one ampersand and underlines nothing. The pen is deleted before EndPaint, so
// the record must keep its width and colour, not the handle.
TEST_F(Gdi, PaintRecordsDrawingWithTheStateInForce) {
    SetWindowLongPtrW(
        window, GWLP_WNDPROC, LONG_PTR(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(hwnd, &paint);
            const HPEN pen = CreatePen(PS_SOLID, 3, RGB(26, 28, 32));
            const HGDIOBJ oldPen = SelectObject(dc, pen);
            const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            RoundRect(dc, 10, 10, 200, 100, 8, 8);
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0xE1, 0xE1, 0xE1));
            RECT box{0, 0, 300, 40};
            DrawTextW(dc, TEXT("FILL  &&  RESET"), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(hwnd, &paint);
            return 0;
        }));
    // The erase flag makes the background erase the record's first entry; UpdateWindow paints at
    // once, without a pump.
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    const auto& record = kfx::win32::paintRecord(window);
    ASSERT_EQ(record.size(), 3u); // the erase, the frame, the text
    EXPECT_EQ(record[1].kind, kfx::win32::DrawKind::RoundRect);
    EXPECT_FALSE(record[1].filled);
    EXPECT_EQ(record[1].strokeWidth, 3);
    EXPECT_EQ(record[1].strokeColor, RGB(26, 28, 32));
    EXPECT_EQ(record[2].text, u"FILL  &  RESET");
    EXPECT_EQ(record[2].underlinedChar, -1);
    EXPECT_EQ(record[2].textColor, RGB(0xE1, 0xE1, 0xE1));
    EXPECT_FALSE(record[2].opaqueText);
    const int width = record[2].rect.right - record[2].rect.left;
    // DT_CENTER in a 300-wide box: text 100 pixels wide starts at 100.
    EXPECT_EQ(record[2].rect.left, (300 - width) / 2);
}

TEST_F(Gdi, DrawTextLaysOutLikeWindows) {
    const HDC dc = GetDC(window);
    SIZE letter;
    GetTextExtentPoint32W(dc, TEXT("M"), 1, &letter);
    // Widths are multiples of the width of M, taken as every character's width. Wrapped, "aaa bbb"
    // needs 7 letters: at 6 each word gets a line (3), at exactly 7 the first two share one (2); a
    // word wider than the box stays unsplit.
    const struct {
        const char* name;
        const WCHAR* text;
        UINT format;
        int width;
        int lines;
    } cases[] = {
        {"one line", TEXT("particles: 12"), DT_SINGLELINE, 1000, 1},
        {"line breaks", TEXT("one\r\ntwo\nthree"), 0, 1000, 3},
        {"line breaks ignored on a single line", TEXT("one\r\ntwo"), DT_SINGLELINE, 1000, 1},
        {"word wrap", TEXT("aaa bbb ccc"), DT_WORDBREAK, 6 * letter.cx, 3},
        {"word wrap, exact fit", TEXT("aaa bbb ccc"), DT_WORDBREAK, 7 * letter.cx, 2},
        {"a long word stays whole", TEXT("abcdefghij"), DT_WORDBREAK, 3 * letter.cx, 1},
    };
    for (const auto& c : cases) {
        RECT box{0, 0, c.width, 0};
        // DT_CALCRECT draws nothing; it returns the height and sets the zero-height box's bottom
        // to it.
        const int height = DrawTextW(dc, c.text, -1, &box, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.lines * letter.cy) << c.name;
        EXPECT_EQ(box.bottom, height) << c.name;
    }
    RECT box{0, 0, 1000, 0};
    DrawTextW(dc, TEXT("Show &mark"), -1, &box, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(box.right, 9 * letter.cx); // the mnemonic marker takes no room
    ReleaseDC(window, dc);
}

TEST_F(Gdi, RedrawSwitchedOffDefersPaintingUntilSwitchedBackOn) {
    SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    // Flushes the paint pending since creation before the log is cleared, so only the later
    // invalidation is measured.
    UpdateWindow(window);
    received().clear();
    InvalidateRect(window, nullptr, TRUE);
    kfx::win32::pumpMessages();
    EXPECT_TRUE(only(WM_PAINT).empty());
    SendMessageW(window, WM_SETREDRAW, TRUE, 0);
    // With redraw back on, the deferred invalidation and this redraw give one paint and one erase
    // between them.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(only(WM_PAINT).size(), 1u);
    EXPECT_EQ(only(WM_ERASEBKGND).size(), 1u);
}
