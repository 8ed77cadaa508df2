// One section's child windows on the stand-in panel: ids, kinds, places and heights, values from the
// settings, folding, re-placing on relayout, long slider ranges and headers that show '&'.
#include "editor/window/panel_fonts.h"
#include "editor/window/section_builder.h"
#include "editor_test_support.h"

#include <vector>

class SectionBuilder : public EditorTest {
protected:
    std::vector<PlacedControl> placed;
    std::vector<SectionHeaderPlace> headers;
    HWND statusLine = nullptr;

    SectionBuild layout(bool folded = false, bool reuse = false, int width = 280) {
        return SectionBuild{panel, 20, width, 7, 1, folded, reuse, nullptr, &placed, &headers, &statusLine};
    }
    int build(int section, int top, bool folded = false, bool reuse = false) {
        return buildSectionControls(layout(folded, reuse), sectionRowIndex(section),
                                    sectionMemberCount(section) + 1, top);
    }
    static int childCount(HWND parent) {
        int count = 0;
        for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            ++count;
        return count;
    }
    static DWORD style(HWND hwnd) { return DWORD(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
};

// The whole table, one column: the heights every section takes add up to the panel's content height.
TEST(SectionHeights, TableHeightIsTheSumOfItsRows) {
    int height = 0;
    for (const ControlRow& row : controlTable())
        height += controlRowHeight(row.kind);
    EXPECT_EQ(height, 22800);
}

// Every text of the table (section titles, captions, checkboxes, buttons, labels) shows whole in the window
// the builder gives it, in the narrowest and the widest column: measured in the window's own font and
// wrapped at its width as the control draws it, it is no wider than that width and no taller than the
// window; and every row starts below the one before.
TEST_F(SectionBuilder, EveryTextOfTheTableFitsItsWindow) {
    constexpr int kCheckboxText = 18, kButtonText = 8; // the box and gap, the frame and margins
    for (const int width : {250, 340}) {
        for (int section = 0; section < kControlSectionCount; ++section) {
            if (sectionRowIndex(section) < 0) continue;
            SCOPED_TRACE("section " + std::to_string(section) + " at width " + std::to_string(width));
            const int top = 100;
            placed.clear();
            buildSectionControls(layout(false, false, width), sectionRowIndex(section),
                                 sectionMemberCount(section) + 1, top);
            const HDC dc = GetDC(panel);
            int rowTop = top;
            for (int i = sectionRowIndex(section);
                 i <= sectionRowIndex(section) + sectionMemberCount(section); ++i) {
                const ControlRow& row = controlRow(i);
                int id = row.controlId, inset = 0;
                UINT format = 0;
                switch (row.kind) {
                case ControlKind::Section:
                    id = kSectionHeaderIdBase + 7;
                    format = DT_NOPREFIX;
                    break;
                case ControlKind::Slider:
                case ControlKind::Combo:
                    id = row.controlId + kCaptionIdOffset;
                    break;
                case ControlKind::Checkbox:
                    inset = kCheckboxText;
                    break;
                case ControlKind::Button:
                    inset = kButtonText;
                    break;
                default:
                    break;
                }
                // The force map's button shows the current map's name, set at run time, not a table text.
                if (row.controlId == 2440) continue;
                const HWND window = GetDlgItem(panel, id);
                ASSERT_NE(window, nullptr) << id;
                RECT client{}, placedAt{};
                GetClientRect(window, &client);
                GetWindowRect(window, &placedAt);
                MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&placedAt), 2);
                EXPECT_GE(placedAt.top, rowTop - 1) << id << " overlaps the row above";
                rowTop = placedAt.bottom;
                WCHAR text[512] = {};
                GetWindowTextW(window, text, 512);
                const HGDIOBJ previous =
                    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
                const int room = int(client.right - client.left) - inset;
                RECT line{0, 0, room, 0}, measured{0, 0, room, 0};
                DrawTextW(dc, TEXT("Ag"), -1, &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | format);
                SelectObject(dc, previous);
                EXPECT_LE(measured.right, room) << id << ": a word wider than its place";
                // A line shows when three quarters of its height (its glyphs, not all its leading) are in.
                const int lineHeight = int(line.bottom), lines = int(measured.bottom) / lineHeight;
                EXPECT_LE(lines, (int(client.bottom) + lineHeight / 4) / lineHeight)
                    << id << ": lines cut off";
            }
            ReleaseDC(panel, dc);
            for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(panel, GW_CHILD))
                DestroyWindow(child);
        }
    }
}

TEST_F(SectionBuilder, OpenSectionMakesEveryRowsWindows) {
    const int section = 1; // RUN: checkboxes, label, buttons, a slider, the owner-drawn button
    simSettings().particlesPerVoxel = 5;
    const int bottom = build(section, 100);

    int expected = 100;
    for (int i = sectionRowIndex(section); i <= sectionRowIndex(section) + sectionMemberCount(section); ++i)
        expected += controlRowHeight(controlRow(i).kind);
    EXPECT_EQ(bottom, expected);

    const HWND header = GetDlgItem(panel, kSectionHeaderIdBase + 7);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(text(kSectionHeaderIdBase + 7), "[-]  RUN");
    EXPECT_TRUE(style(header) & SS_NOTIFY);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].rect.top, 156);
    EXPECT_EQ(headers[0].rect.bottom, -1);
    EXPECT_EQ(headers[0].section, section);

    for (int i = sectionRowIndex(section) + 1; i <= sectionRowIndex(section) + sectionMemberCount(section);
         ++i)
        EXPECT_NE(GetDlgItem(panel, controlRow(i).controlId), nullptr) << controlRow(i).controlId;
    EXPECT_EQ(text(2311 + kCaptionIdOffset), "Particles per voxel");
    EXPECT_EQ(SendMessageW(GetDlgItem(panel, 2311), TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessageW(GetDlgItem(panel, 2311), TBM_GETRANGEMAX, 0, 0), 16);
    EXPECT_EQ(thumb(2311), 5);
    EXPECT_EQ(valueText(2311), "5");
    EXPECT_EQ(style(GetDlgItem(panel, 2065)) & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
    EXPECT_EQ(statusLine, GetDlgItem(panel, 2066));
    EXPECT_EQ(int(placed.size()), childCount(panel));
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(panel, 2063), WM_GETFONT, 0, 0)),
              createPanelFonts().normal);
}

TEST_F(SectionBuilder, CheckboxesShowTheirSettingOnlyWhenListedOrRefreshed) {
    simSettings().simWithTimeline = 1;   // listed: checked at creation
    simSettings().autoResetOnRewind = 1; // not listed: waits for the refresh
    build(1, 0);
    EXPECT_EQ(IsDlgButtonChecked(panel, 2063), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(panel, 2250), UINT(BST_UNCHECKED));
    refreshEditorControls(panel);
    EXPECT_EQ(IsDlgButtonChecked(panel, 2250), UINT(BST_CHECKED));
}

TEST_F(SectionBuilder, MasterSwitchesGetTheEmphasisFont) {
    const int section = findControlRow(2258)->section;
    build(section, 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(panel, 2258), WM_GETFONT, 0, 0)),
              createPanelFonts().emphasis);
}

TEST_F(SectionBuilder, FoldedSectionShowsOnlyItsHeader) {
    EXPECT_EQ(build(1, 40, true), 40 + 81);
    EXPECT_EQ(childCount(panel), 1);
    EXPECT_EQ(text(kSectionHeaderIdBase + 7), "[+]  RUN");
}

// A relayout keeps the windows: folding hides the members and their partners, opening shows them again.
TEST_F(SectionBuilder, RelayoutReusesAndHidesWindows) {
    build(1, 0);
    const int windows = childCount(panel);
    const HWND trackbar = GetDlgItem(panel, 2311);
    placed.clear();
    build(1, 0, true, true);
    EXPECT_EQ(childCount(panel), windows);
    EXPECT_EQ(GetDlgItem(panel, 2311), trackbar);
    EXPECT_FALSE(IsWindowVisible(trackbar));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(panel, 2311 + kValueBoxIdOffset)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(panel, 2311 + kCaptionIdOffset)));
    EXPECT_EQ(text(kSectionHeaderIdBase + 7), "[+]  RUN");
    EXPECT_EQ(placed.size(), 1u);

    build(1, 300, false, true);
    EXPECT_EQ(childCount(panel), windows);
    EXPECT_TRUE(IsWindowVisible(trackbar));
    RECT at{};
    GetWindowRect(trackbar, &at);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&at), 2);
    EXPECT_GT(at.top, 300);
}

// Ranges beyond 16 bits survive, so the thumb sits where the setting is.
TEST_F(SectionBuilder, LongRangeSlidersKeepTheirRange) {
    build(findControlRow(2422)->section, 0);
    const HWND avalanche = GetDlgItem(panel, 2422);
    EXPECT_EQ(SendMessageW(avalanche, TBM_GETRANGEMIN, 0, 0), 10000);
    EXPECT_EQ(SendMessageW(avalanche, TBM_GETRANGEMAX, 0, 0), 20000000);
    EXPECT_EQ(thumb(2422), 2000000);
    EXPECT_EQ(valueText(2422), "2000000");

    build(findControlRow(2004)->section, 2000);
    EXPECT_EQ(SendMessageW(GetDlgItem(panel, 2004), TBM_GETRANGEMAX, 0, 0), 1000000);
    EXPECT_EQ(thumb(2004), 2000);
    EXPECT_EQ(valueText(2004), "2000k");
}

TEST_F(SectionBuilder, HeaderShowsTheAmpersandOfItsTitle) {
    build(2, 0);
    const HWND header = GetDlgItem(panel, kSectionHeaderIdBase + 7);
    UpdateWindow(header);
    bool painted = false;
    for (const kfx::win32::DrawOp& op : kfx::win32::paintRecord(header)) {
        if (op.kind != kfx::win32::DrawKind::Text) continue;
        EXPECT_EQ(kfx::os::utf16ToUtf8(op.text), "[-]  DOMAIN  &  GRID");
        EXPECT_EQ(op.underlinedChar, -1);
        painted = true;
    }
    EXPECT_TRUE(painted);
}
