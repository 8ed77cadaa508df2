// The editor window: its columns at several widths, folding and moving sections with the mouse, the
// context menu, scrolling, the placement kept on a work area that does not start at (0, 0), the layout's
// registry values and what a malformed one falls back to, and every GDI object given back on close.
#include "panel_test_support.h"

#include "editor/about/about_window.h"
#include "settings/control_table.h"
#include "editor/window/panel_fonts.h"
#include "editor/window/panel_layout.h"
#include "editor/window/section_builder.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace {

using kfx::win32::Monitor;

// A section's title is the UTF-16 label of its header row in the control table, converted to
// UTF-8.
std::string sectionTitle(int section) {
    return kfx::os::utf16ToUtf8(controlRow(sectionRowIndex(section)).label);
}

// Compares titles exactly, case included. When no section matches, it records a non-fatal failure
// and returns -1.
int sectionNumber(const std::string& title) {
    for (int s = 0; s < kControlSectionCount; ++s)
        if (sectionTitle(s) == title) return s;
    ADD_FAILURE() << "no section " << title;
    return -1;
}

// The default section order. The tests compare restored, reset and rejected layouts against it.
std::vector<int> tableOrder() {
    return panelSections();
}

// Header ids follow the display position, not the section number, so after a move the same id
// names whichever section now sits at that position.
HWND header(HWND panel, int displayPosition) {
    return GetDlgItem(panel, kSectionHeaderIdBase + displayPosition);
}

} // namespace

// The step from one column to two lies between 555 and 556 pixels, and a zero width still gives
// one column.
TEST(PanelColumns, CountFollowsTheClientWidth) {
    const struct {
        int width, columns;
    } cases[] = {{1000, 3}, {282, 1}, {5000, 16}, {0, 1}, {555, 1}, {556, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(panelColumnCount(c.width), c.columns) << c.width;
}

// In the narrower column, only the button's wrapped caption adds height; the other rows keep their
// fixed heights.
TEST(PanelColumns, SectionHeightIsItsRowsPlusTheHeader) {
    const std::vector<int> sections = tableOrder();
    // START HERE: a button, a slider and a checkbox under its header; in the widest column every text
    // fits one line, in the narrowest the button's caption wraps onto a second.
    EXPECT_EQ(estimateSectionHeight(sections, 0, 340), 81 + 39 + 42 + 23);
    const ControlRow& quickStart = controlRow(sectionRowIndex(0) + 1);
    ASSERT_EQ(quickStart.kind, ControlKind::Button);
    EXPECT_GT(rowTextExtraHeight(quickStart, 250), 0);
    EXPECT_EQ(estimateSectionHeight(sections, 0, 250),
              81 + 39 + 42 + 23 + rowTextExtraHeight(quickStart, 250));
    // An index outside the section list, below zero or at its size, gives a height of zero rather
    // than failing.
    EXPECT_EQ(estimateSectionHeight(sections, -1, 250), 0);
    EXPECT_EQ(estimateSectionHeight(sections, int(sections.size()), 250), 0);
}

// At each width, the clock is advanced 200 ms after the resize so any timer-driven re-layout has
// run before the layout is checked.
TEST_F(PanelTest, ColumnsHoldEverySectionOnceAtSeveralWidths) {
    const HWND panel = openPanel();
    ASSERT_NE(panel, nullptr);
    for (const int width : {700, 1100, 1600, 1900}) {
        SetWindowPos(panel, nullptr, 0, 0, width, 900, SWP_NOMOVE | SWP_NOZORDER);
        kfx::win32::advanceClock(200);
        const PanelState& state = panelState();
        const RECT client = clientRect(panel);
        SCOPED_TRACE(width);
        EXPECT_LE(state.columnCount, panelColumnCount(client.right));
        EXPECT_GE(state.columnWidth, 250);
        EXPECT_LE(state.columnWidth, 340);
        std::set<std::string> titles;
        for (int k = 0; k < kControlSectionCount; ++k) {
            const HWND h = header(panel, k);
            ASSERT_NE(h, nullptr) << k;
            // Drops the five-character fold mark, such as "[-]  " or "[+]  ", that begins each
            // header's text.
            titles.insert(textOf(h).substr(5));
        }
        EXPECT_EQ(titles.size(), std::size_t(kControlSectionCount));
        // Exactly kControlSectionCount headers exist; no header id sits past the last display
        // position.
        EXPECT_EQ(header(panel, kControlSectionCount), nullptr);
        for (const PlacedControl& placed : state.placed) {
            // Every placed control keeps the 12-pixel left margin and ends within the content
            // width. Every header ends at least 8 pixels above the content's bottom.
            EXPECT_GE(placed.x, 12);
            EXPECT_LE(placed.x + placed.w, state.contentWidth);
        }
        for (const SectionHeaderPlace& h : state.headers) {
            EXPECT_LT(h.column, state.columnCount);
            EXPECT_LE(h.rect.bottom + 8, state.contentHeight);
        }
    }
}

// Control 2217 belongs to START HERE, so its visibility shows whether that section is folded. The
// registry's PanelFolded list holds folded sections by title.
TEST_F(PanelTest, AHeaderClickFoldsItsSectionAndTheRegistryKeepsIt) {
    const HWND panel = openPanel();
    const int position = 0; // START HERE, table order
    ASSERT_TRUE(IsWindowVisible(GetDlgItem(panel, 2217)));
    kfx::win32::click(header(panel, position));
    kfx::win32::pumpMessages();
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(panel, 2217)));
    EXPECT_EQ(textOf(header(panel, position)), "[+]  START HERE");
    EXPECT_EQ(readRegistryLines(TEXT("PanelFolded")), std::vector<std::string>{"START HERE"});

    // A press that moves no more than six pixels is still a click.
    RECT r = windowRect(header(panel, position));
    MapWindowPoints(nullptr, header(panel, position), reinterpret_cast<POINT*>(&r), 2);
    // From (20, 8) to (26, 2) moves six pixels on each axis, so this press counts as a click and
    // unfolds the section again.
    kfx::win32::drag(header(panel, position), POINT{20, 8}, POINT{26, 2});
    kfx::win32::pumpMessages();
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(panel, 2217)));
    EXPECT_TRUE(readRegistryLines(TEXT("PanelFolded")).empty());
}

// Display position 1 holds RUN in the default order. The target is the first header in a column
// other than RUN's, skipping unplaced ones with column -1.
TEST_F(PanelTest, ADraggedHeaderMovesItsSectionToTheHeaderItLandsOn) {
    const HWND panel = openPanel();
    PanelState& state = panelState();
    const int run = sectionNumber("RUN");
    // The first header of another column.
    const auto target =
        std::find_if(state.headers.begin(), state.headers.end(), [&](const SectionHeaderPlace& h) {
            return h.column != state.column[run] && h.column >= 0;
        });
    ASSERT_NE(target, state.headers.end());
    const int targetPosition = target->displayPosition, targetColumn = target->column;
    const HWND dragged = header(panel, 1);
    RECT to = windowRect(header(panel, targetPosition));
    // The drop point is mapped into the dragged header's coordinates, because drag takes both
    // points relative to the window it presses on. The point lands 20 by 8 pixels inside the
    // target header.
    MapWindowPoints(nullptr, dragged, reinterpret_cast<POINT*>(&to), 2);
    kfx::win32::drag(dragged, POINT{20, 8}, POINT{to.left + 20, to.top + 8});
    kfx::win32::advanceClock(20); // the 1 ms timer fires after Windows' 10 ms minimum
    // The position is clamped to the last index of the order. After the drop, RUN sits at the
    // target's position, takes the target's column, and shows there unfolded.
    EXPECT_EQ(state.sectionOrder[std::size_t(std::min(targetPosition, int(state.sectionOrder.size()) - 1))],
              run);
    EXPECT_EQ(state.column[run], targetColumn);
    EXPECT_EQ(textOf(header(panel, targetPosition)), "[-]  RUN");
}

// START HERE is folded and the placement saved before the right-click. The queued IDYES answers
// the confirmation box, so the reset goes ahead.
TEST_F(PanelTest, ARightClickOnAHeaderPutsTheDefaultOrderBackWhenTheUserAgrees) {
    const HWND panel = openPanel();
    kfx::win32::click(header(panel, 0));
    kfx::win32::pumpMessages();
    savePanelPlacement(panel);
    kfx::win32::queueMessageBoxAnswer(IDYES);
    kfx::win32::rightClick(header(panel, 2), 10, 5);
    kfx::win32::advanceClock(20);
    ASSERT_FALSE(kfx::win32::messageBoxCalls().empty());
    EXPECT_EQ(kfx::win32::messageBoxCalls().back().text, "Put every section back to the default order?");
    EXPECT_EQ(kfx::win32::messageBoxCalls().back().caption, "KestrineFX Dazuzi");
    EXPECT_EQ(panelState().sectionOrder, tableOrder());
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(panel, 2217)));
    // The layout is written again as it is now; the placement is gone until the next save.
    EXPECT_TRUE(readRegistryLines(TEXT("PanelFolded")).empty());
    HKEY key = nullptr;
    // After the reset, the PanelPlace value is absent from the key, not merely emptied.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPanelRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, TEXT("PanelPlace"), nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// The three commands have ids 1 to 3, then a separator. Each section follows with id 100 plus its
// index in the list. An open section's title is padded with seven spaces.
TEST_F(PanelTest, ContextMenuListsTheCommandsThenEverySectionByTitle) {
    const HWND panel = openPanel();
    kfx::win32::rightClick(panel, 4, 4);
    ASSERT_EQ(kfx::win32::popupMenuCalls().size(), 1u);
    const auto& items = kfx::win32::popupMenuCalls().back().items;
    ASSERT_EQ(items.size(), std::size_t(4 + kControlSectionCount));
    EXPECT_EQ(items[0].text, "Collapse all sections");
    EXPECT_EQ(items[0].id, 1u);
    EXPECT_EQ(items[1].text, "Open all sections");
    EXPECT_EQ(items[2].text, "Re-flow columns (re-balance, keeps the order)");
    EXPECT_EQ(items[2].id, 3u);
    EXPECT_TRUE(items[3].flags & MF_SEPARATOR);
    std::vector<std::string> titles;
    for (std::size_t n = 4; n < items.size(); ++n) {
        EXPECT_EQ(items[n].id, 100 + (n - 4));
        EXPECT_EQ(items[n].text.substr(0, 7), "       ");
        titles.push_back(items[n].text.substr(7));
    }
    // Each char is cast to unsigned char before tolower, since a negative char value would be out
    // of tolower's range. The titles must be in case-insensitive order.
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(), [&](const std::string& a, const std::string& b) {
        return lower(a) < lower(b);
    }));

    // The queued choice is taken when the menu opens from the context-menu key, and it folds every
    // section.
    kfx::win32::queuePopupMenuChoice("Collapse all sections");
    kfx::win32::contextMenuKey();
    for (int s = 0; s < kControlSectionCount; ++s)
        EXPECT_TRUE(panelState().folded[s]) << s;
    // Opened from the keyboard, the menu sits 20 pixels inside the window's corner; folded sections show
    // their mark in the menu.
    const RECT frame = windowRect(panel);
    EXPECT_EQ(kfx::win32::popupMenuCalls().back().x, frame.left + 20);
    kfx::win32::rightClick(panel, 4, 4);
    // With every section folded, the first section's entry now starts with the "[+]  " mark
    // instead of spaces.
    EXPECT_EQ(kfx::win32::popupMenuCalls().back().items[4].text.substr(0, 5), "[+]  ");
}

// COLLISION is folded directly in the state, so its menu entry carries the "[+]  " mark that the
// queued choice names. Picking it unfolds it and scrolls its header to 8 pixels below the top.
TEST_F(PanelTest, JumpingToASectionOpensItAndPutsItsHeaderNearTheTop) {
    const HWND panel = openPanel();
    SetWindowPos(panel, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    kfx::win32::advanceClock(200);
    const int section = sectionNumber("COLLISION");
    panelState().folded[section] = true;
    kfx::win32::queuePopupMenuChoice("[+]  COLLISION");
    kfx::win32::rightClick(panel, 4, 4);
    const PanelState& state = panelState();
    EXPECT_FALSE(state.folded[section]);
    const auto h = std::find_if(state.headers.begin(), state.headers.end(),
                                [&](const SectionHeaderPlace& p) { return p.section == section; });
    ASSERT_NE(h, state.headers.end());
    const int limit = std::max(0, state.contentHeight - int(clientRect(panel).bottom));
    // The scroll target is clamped to the scrollable range. For example, a header top of 500 with
    // content 1600 and client 460 gives a limit of 1140 and an offset of 492. A header near the
    // top gives 0.
    EXPECT_EQ(state.scrollOffset, std::clamp(int(h->rect.top) - 8, 0, limit));
}

TEST_F(PanelTest, TheWheelScrollsBy84AndStaysInsideTheContent) {
    const HWND panel = openPanel();
    SetWindowPos(panel, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    kfx::win32::advanceClock(200);
    PanelState& state = panelState();
    // One notch down (-120) scrolls 84 pixels. Two notches up from 84 would be -84, which clamps
    // to 0.
    kfx::win32::wheel(panel, 4, 4, -120);
    EXPECT_EQ(state.scrollOffset, 84);
    kfx::win32::wheel(panel, 4, 4, 240);
    EXPECT_EQ(state.scrollOffset, 0);
    // Four hundred page-downs more than cover the content, so the offset stops at content height
    // minus client height.
    for (int i = 0; i < 400; ++i)
        kfx::win32::scrollBar(panel, SB_VERT, SB_PAGEDOWN);
    EXPECT_EQ(state.scrollOffset, state.contentHeight - int(clientRect(panel).bottom));
    // Every child in view sits where its content position and the offset put it.
    for (const PlacedControl& placed : state.placed) {
        if (!placed.visible) continue;
        RECT r = windowRect(placed.hwnd);
        MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.top, placed.y - state.scrollOffset);
    }
}

// A taskbar along the top: the work area starts at (0, 40), so workspace and screen coordinates differ.
TEST_F(PanelTest, PlacementComesBackExactlyOnAWorkAreaBelowATopTaskbar) {
    // The monitor spans the screen, but its work area starts 40 pixels down.
    kfx::win32::setMonitors({Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 40, 1920, 1080}}});
    HWND panel = openPanel();
    kfx::win32::moveWindow(panel, 300, 200);
    const RECT placed = windowRect(panel);
    // Each of three close-and-reopen cycles must restore the exact rectangle. A shift by the
    // 40-pixel work-area offset would show on the first cycle, and one that repeats would grow on
    // the later cycles.
    for (int cycle = 0; cycle < 3; ++cycle) {
        closeEditorPanel();
        panel = openPanel();
        const RECT again = windowRect(panel);
        EXPECT_EQ(again.left, placed.left) << cycle;
        EXPECT_EQ(again.top, placed.top) << cycle;
        EXPECT_EQ(again.right, placed.right) << cycle;
        EXPECT_EQ(again.bottom, placed.bottom) << cycle;
    }
}

TEST_F(PanelTest, AMaximisedPanelOpensMaximisedOnItsMonitorsWorkArea) {
    // A second monitor sits to the right, with a work area ending at 1160. The panel is moved onto
    // it and maximised before closing.
    kfx::win32::setMonitors({Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 40, 1920, 1080}},
                             Monitor{RECT{1920, 0, 3840, 1200}, RECT{1920, 0, 3840, 1160}}});
    HWND panel = openPanel();
    kfx::win32::moveWindow(panel, 2100, 100);
    ShowWindow(panel, SW_SHOWMAXIMIZED);
    closeEditorPanel();
    panel = openPanel();
    EXPECT_TRUE(IsZoomed(panel));
    RECT client = clientRect(panel);
    // The reopened panel is maximised, with its client area inside the second monitor's work area:
    // left at or past 1920, bottom at or above 1160.
    MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_GE(client.left, 1920);
    EXPECT_LE(client.bottom, 1160);
}

TEST_F(PanelTest, LayoutSurvivesTheRegistryRoundTrip) {
    const std::vector<int> sections = tableOrder();
    PanelState& state = panelState();
    // The order gets its first ten reversed, and the tail from 12 is rotated so the section at 20
    // comes first. Four sections are folded. Columns come from (s * 7) % 4, so section 1 goes to
    // column 3, section 2 to 2, and section 3 to 1.
    state.sectionOrder = sections;
    std::reverse(state.sectionOrder.begin(), state.sectionOrder.begin() + 10);
    std::rotate(state.sectionOrder.begin() + 12, state.sectionOrder.begin() + 20, state.sectionOrder.end());
    for (int s : {1, 5, 17, 40})
        state.folded[s] = true;
    for (int s = 0; s < kControlSectionCount; ++s)
        state.column[s] = (s * 7) % 4;
    state.assignedColumnCount = 4;
    // The state is copied before saving, since it is reset before the load.
    const PanelState saved = state;
    savePanelLayout(sections);

    state = PanelState();
    loadPanelLayout(sections);
    EXPECT_EQ(state.sectionOrder, saved.sectionOrder);
    // Every slot is compared, including those past kControlSectionCount, so their folded and
    // column values must also survive the round trip.
    for (int s = 0; s < kPanelSectionSlots; ++s) {
        EXPECT_EQ(state.folded[s], saved.folded[s]) << s;
        EXPECT_EQ(state.column[s], saved.column[s]) << s;
    }
    EXPECT_EQ(state.assignedColumnCount, 4);
}

// Values another program, an older version or a damaged profile left behind: each is read as far as it
// makes sense and the rest falls back to the default layout.
TEST_F(PanelTest, MalformedLayoutValuesFallBackToTheDefaults) {
    const std::vector<int> sections = tableOrder();
    const int run = sectionNumber("RUN"), foam = sectionNumber("FOAM"), solver = sectionNumber("SOLVER");
    const DWORD three = 3;
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<void(const PanelState&)> check;
    };
    const std::vector<int> defaultOrder = sections;
    const auto tableOrderKept = [&](const PanelState& s) { EXPECT_EQ(s.sectionOrder, defaultOrder); };
    const auto noColumns = [](const PanelState& s) {
        EXPECT_EQ(s.assignedColumnCount, 0);
        EXPECT_TRUE(std::all_of(std::begin(s.column), std::end(s.column), [](int c) { return c == -1; }));
    };
    const Case cases[] = {
        {"order stored as binary", [&] { writeRaw(TEXT("PanelOrder"), REG_BINARY, u"RUN\nSOLVER", 20); },
         tableOrderKept},
        {"order without a terminator, filling the whole read buffer",
         [&] {
             // 16382 bytes of 'X' with no terminator fill the whole read buffer.
             const std::u16string full(16382 / 2, u'X');
             writeRaw(TEXT("PanelOrder"), REG_SZ, full.data(), 16382);
         },
         tableOrderKept},
        {"order longer than the read buffer",
         [&] {
             // 12000 UTF-16 units make 24000 bytes, more than the read buffer holds.
             const std::u16string huge(12000, u'R');
             writeRaw(TEXT("PanelOrder"), REG_SZ, huge.data(), DWORD(huge.size() * 2));
         },
         tableOrderKept},
        {"order naming a title twice and an unknown one",
         [&] { writeString(TEXT("PanelOrder"), "RUN\nNO SUCH SECTION\nRUN\n\nSOLVER"); },
         [&](const PanelState& s) {
             // RUN comes first and SOLVER second. The unknown title, the empty line and the second
             // RUN are dropped, and the remaining sections follow, so the size still matches the
             // default.
             ASSERT_EQ(s.sectionOrder.size(), defaultOrder.size());
             EXPECT_EQ(s.sectionOrder[0], run);
             EXPECT_EQ(s.sectionOrder[1], solver);
             EXPECT_EQ(std::count(s.sectionOrder.begin(), s.sectionOrder.end(), run), 1);
         }},
        {"folded titles in another case", [&] { writeString(TEXT("PanelFolded"), "run\nSolver"); },
         [](const PanelState& s) {
             // Title matching is case-sensitive, so "run" and "Solver" fold nothing.
             EXPECT_TRUE(std::none_of(std::begin(s.folded), std::end(s.folded), [](bool f) { return f; }));
         }},
        {"column count stored as text",
         [&] {
             // A count stored as text, as three bytes, or as 0xFFFFFFFF each make the loader
             // ignore PanelColumns too: no column is assigned and the count stays 0.
             writeString(TEXT("PanelColCount"), "3");
             writeString(TEXT("PanelColumns"), "RUN\t1");
         },
         noColumns},
        {"column count of three bytes",
         [&] {
             writeRaw(TEXT("PanelColCount"), REG_DWORD, &three, 3);
             writeString(TEXT("PanelColumns"), "RUN\t1");
         },
         noColumns},
        {"column count out of range",
         [&] {
             const DWORD huge = 0xFFFFFFFFu;
             writeRaw(TEXT("PanelColCount"), REG_DWORD, &huge, 4);
             writeString(TEXT("PanelColumns"), "RUN\t1");
         },
         noColumns},
        {"column lines without a tab, without a digit, and beyond the last column",
         [&] {
             writeRaw(TEXT("PanelColCount"), REG_DWORD, &three, 4);
             // SOLVER's line has no tab and START HERE's has no digit, so both stay -1. RUN's "2x"
             // reads as 2. FOAM's 99, past the third column, comes back as 64.
             writeString(TEXT("PanelColumns"), "SOLVER 2\nSTART HERE\t\nRUN\t2x\nFOAM\t99");
         },
         [&](const PanelState& s) {
             EXPECT_EQ(s.column[solver], -1);
             EXPECT_EQ(s.column[sectionNumber("START HERE")], -1);
             EXPECT_EQ(s.column[run], 2);
             EXPECT_EQ(s.column[foam], 64);
             EXPECT_EQ(s.assignedColumnCount, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with none of the four layout values present and with a default
        // PanelState, so cases cannot feed one another.
        deletePanelLayoutValues();
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kPanelRegistryKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            for (const WCHAR* name :
                 {TEXT("PanelOrder"), TEXT("PanelFolded"), TEXT("PanelColumns"), TEXT("PanelColCount")})
                RegDeleteValueW(key, name);
            RegCloseKey(key);
        }
        panelState() = PanelState();
        c.write();
        loadPanelLayout(sections);
        c.check(panelState());
    }
    // The full-length unterminated value is read to its end, no further.
    const std::u16string full(16382 / 2, u'X');
    writeRaw(TEXT("PanelOrder"), REG_SZ, full.data(), 16382);
    // Read back directly, the unterminated value gives exactly one line of 8191 characters, half
    // of 16382 bytes.
    const std::vector<std::string> lines = readRegistryLines(TEXT("PanelOrder"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(16382 / 2, 'X'));
}

TEST_F(PanelTest, AMalformedPlacementLeavesTheDefaultRectangle) {
    WINDOWPLACEMENT good{};
    good.length = sizeof good;
    good.showCmd = SW_SHOWNORMAL;
    good.rcNormalPosition = RECT{300, 200, 1300, 900};
    struct Case {
        const char* name;
        DWORD type;
        WINDOWPLACEMENT placement;
        DWORD size;
    };
    // The four cases are the wrong type, 43 bytes, a length field of 40, and a 150 by 150
    // rectangle below the 200 by 200 minimum. Each must leave the default rectangle at (40, 50).
    WINDOWPLACEMENT shortLength = good, small = good;
    shortLength.length = 40;
    small.rcNormalPosition = RECT{300, 200, 450, 350};
    const Case cases[] = {{"text instead of binary", REG_SZ, good, sizeof good},
                          {"43 bytes", REG_BINARY, good, 43},
                          {"length field 40", REG_BINARY, shortLength, sizeof good},
                          {"smaller than 200 x 200", REG_BINARY, small, sizeof good}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(TEXT("PanelPlace"), c.type, &c.placement, c.size);
        const HWND panel = openPanel();
        EXPECT_EQ(windowRect(panel).left, 40);
        EXPECT_EQ(windowRect(panel).top, 50);
        closeEditorPanel();
        deletePanelLayoutValues();
    }
}

TEST_F(PanelTest, ClosingHidesThePanelAndDestroyingGivesBackEveryGdiObject) {
    // The fonts are created before the baseline count, so their GDI objects are part of it.
    createPanelFonts(); // the panel's fonts and brushes live as long as the library
    const int before = kfx::win32::liveObjects().gdiObjects;
    for (int cycle = 0; cycle < 2; ++cycle) {
        const HWND panel = openPanel();
        kfx::win32::snapshot(panel);
        // Closing the window only hides it: the handle stays valid, and openEditorPanel shows the
        // same window again.
        kfx::win32::closeWindow(panel);
        EXPECT_TRUE(IsWindow(panel));
        EXPECT_FALSE(IsWindowVisible(panel));
        openEditorPanel(nullptr, nullptr);
        EXPECT_EQ(editorPanelWindow(), panel);
        EXPECT_TRUE(IsWindowVisible(panel));
        showAboutWindow();
        kfx::win32::snapshot(aboutWindow());
        // Closing the about window clears aboutWindow. closeEditorPanel then destroys the panel,
        // and after painting both windows, each of the two cycles must return the GDI count to the
        // baseline.
        kfx::win32::closeWindow(aboutWindow());
        EXPECT_EQ(aboutWindow(), nullptr);
        closeEditorPanel();
        EXPECT_FALSE(IsWindow(panel));
        EXPECT_EQ(kfx::win32::liveObjects().gdiObjects, before) << cycle;
    }
}

TEST_F(PanelTest, HeadersAndReadoutsArePaintedInTheirColours) {
    const HWND panel = openPanel();
    kfx::win32::snapshot(panel);
    const auto& ops = kfx::win32::paintRecord(panel);
    // Each header in view gets exactly one round rectangle with a stroke width of 3. A header is
    // in view when its top is above the client's bottom.
    const int frames = int(std::count_if(ops.begin(), ops.end(), [](const kfx::win32::DrawOp& op) {
        return op.kind == kfx::win32::DrawKind::RoundRect && op.strokeWidth == 3;
    }));
    const RECT client = clientRect(panel);
    const int inView =
        int(std::count_if(panelState().headers.begin(), panelState().headers.end(),
                          [&](const SectionHeaderPlace& h) { return h.rect.top < client.bottom; }));
    EXPECT_EQ(frames, inView);
    // START HERE (section 0) is framed in a quarter of its colour 0xBEFF78 plus (26, 28, 32).
    const auto first = std::find_if(ops.begin(), ops.end(), [](const kfx::win32::DrawOp& op) {
        return op.kind == kfx::win32::DrawKind::RoundRect;
    });
    ASSERT_NE(first, ops.end());
    // A COLORREF keeps red in its low byte, so 0xBEFF78 has red 0x78, green 0xFF and blue 0xBE.
    // Quartered with integer division and offset, that gives 30 + 26 = 56, 63 + 28 = 91 and 47 +
    // 32 = 79.
    EXPECT_EQ(first->strokeColor, COLORREF(RGB(0x78 / 4 + 26, 0xFF / 4 + 28, 0xBE / 4 + 32)));
}

// A read-out's text changes as the simulation runs: one that grows past its label's lines lays the panel out
// again, so that the label takes every line of it and the row under it moves down; a text that fits does not.
TEST_F(PanelTest, AReadoutThatGrowsPastItsLinesGetsThemAndPushesTheRowsBelow) {
    const HWND panel = openPanel();
    constexpr int kWorldReadout = 2199;
    const HWND world = GetDlgItem(panel, kWorldReadout);
    ASSERT_NE(world, nullptr);
    const auto top = [&](HWND window) {
        RECT at{};
        GetWindowRect(window, &at);
        MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&at), 2);
        return at;
    };
    // The row under the read-out in its section.
    int below = -1;
    // The row after the read-out in the table is taken as the row below it. If that row has no
    // window under its own id, its caption's id is used.
    for (int i = 0; i + 1 < kControlRowCount; ++i)
        if (controlRow(i).controlId == kWorldReadout) below = controlRow(i + 1).controlId;
    ASSERT_GT(below, 0);
    const HWND next =
        GetDlgItem(panel, below) ? GetDlgItem(panel, below) : GetDlgItem(panel, below + kCaptionIdOffset);
    ASSERT_NE(next, nullptr);

    // Read-outs written since the panel opened (the run line) take their lines first.
    for (int settle = 0; settle < 4 && fitReadoutLabels(panel); ++settle) {
    }
    setControlTextCached(panel, kWorldReadout, "world: short");
    EXPECT_FALSE(fitReadoutLabels(panel)) << "a shorter text fits the lines the label has";
    const RECT before = top(world);
    const int nextTop = int(top(next).top);

    std::string longText = "world:";
    // The text is "world:" followed by forty " scale" words, 246 characters in all.
    for (int word = 0; word < 40; ++word)
        longText += " scale";
    setControlTextCached(panel, kWorldReadout, longText);
    EXPECT_TRUE(fitReadoutLabels(panel));
    // The label is looked up again rather than reusing world, so the checks hold even if the
    // re-layout made a new window.
    const HWND grown = GetDlgItem(panel, kWorldReadout);
    ASSERT_NE(grown, nullptr);
    const ControlRow* row = nullptr;
    for (int i = 0; i < kControlRowCount; ++i)
        if (controlRow(i).controlId == kWorldReadout) row = &controlRow(i);
    const RECT after = top(grown);
    EXPECT_EQ(after.bottom - after.top, labelWindowHeight(*row, after.right - after.left));
    EXPECT_GT(after.bottom - after.top, (before.bottom - before.top) + 40)
        << "forty words take several lines";
    const HWND nextAfter =
        GetDlgItem(panel, below) ? GetDlgItem(panel, below) : GetDlgItem(panel, below + kCaptionIdOffset);
    // The row below must move down at least as far as the label grew.
    EXPECT_GE(int(top(nextAfter).top) - nextTop, (after.bottom - after.top) - (before.bottom - before.top));
    EXPECT_FALSE(fitReadoutLabels(panel)) << "once the label has its lines, nothing moves";
}
