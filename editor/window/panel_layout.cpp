// Layout of the panel's columns: the column count from the width, the shortest column height that holds
// the sections, the column of each section, the build from the top of every column, and scrolling.
#include "editor/window/panel_layout.h"

#include "editor/controls/panel_view.h"
#include "settings/control_table.h"
#include "editor/window/panel_fonts.h"
#include "editor/window/panel_registry.h"
#include "editor/window/panel_sections.h"
#include "editor/window/panel_state.h"
#include "editor/window/section_builder.h"
#include "solver/core/event_log.h"
#include "solver/solver.h"

#include <algorithm>
#include <chrono>

namespace {

// Sections with an index of 96 or more are never listed.
constexpr int kMaxSections = 96;
constexpr int kColumnGap = 16;
constexpr int kColumnLeft = 12;
constexpr int kColumnWidthMin = 250;
constexpr int kColumnWidthMax = 340;
constexpr int kNarrowWidth = 99; // below this the window has no usable width yet
// Scroll timing is logged once every 60 scrollPanel calls.
constexpr int kScrollLogEvery = 60;
// Delay before the tooltip timer attaches tips after a build.
constexpr UINT kTooltipDelayMs = 250;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Columns a greedy fill in table order needs when no column may be taller than `limit`: a section starts
// a new column when it would pass the limit and the column already holds one.
int columnsNeeded(const std::vector<int>& heights, long long limit) {
    // Heights 300, 200 and 400 at a limit of 500: 300 + 200 fits, 400 would pass it and starts
    // column 2. A section taller than the limit still fits an empty column.
    int columns = 1;
    long long used = 0;
    for (const int h : heights) {
        if (used > 0 && used + h > limit) {
            ++columns;
            used = h;
        } else {
            used += h;
        }
    }
    return columns;
}

// The column count the sections need: the smallest column height that fits them into `columns` columns,
// found by bisection, and what the window's own height would allow; fewer columns when they suffice.
int fittedColumnCount(const std::vector<int>& heights, int columns, int clientHeight) {
    if (heights.empty()) return columns;
    // No limit below the tallest section can hold it and one column holding the sum holds
    // everything, so the answer lies between them.
    long long low = *std::max_element(heights.begin(), heights.end());
    long long high = 0;
    for (const int h : heights)
        high += h;
    // 24 halvings narrow a range of up to 2^24 pixels to one value; the loop also stops once the
    // bounds meet.
    for (int round = 0; round < 24 && low < high; ++round) {
        const long long middle = (low + high) / 2;
        if (columnsNeeded(heights, middle) <= columns)
            high = middle;
        else
            low = middle + 1;
    }
    const int byBalance = columnsNeeded(heights, high);
    // The window's own view: columns no taller than the client height less 112, with at least 200
    // pixels.
    const int byWindow = columnsNeeded(heights, std::max(200, clientHeight - 112));
    const int needed = std::max(byBalance, byWindow);
    // The result only ever shrinks the count. Heights 900, 100, 100 in 3 columns: the bound
    // settles at 900, where 2 columns suffice, and a 1000-pixel client (limit 888) also needs 2,
    // so 2 are used.
    return needed >= 1 && needed <= columns - 1 ? needed : columns;
}

int clientHeightOf(HWND panel) {
    RECT client{};
    GetClientRect(panel, &client);
    return client.bottom - client.top;
}

// Sections without a column take the shortest column so far, in display order; assigned ones count
// where they are (beyond the last column as the last).
void assignColumns(const std::vector<int>& sections, const std::vector<int>& heights, int columns,
                   bool saveAfter) {
    PanelState& state = panelState();
    if (state.resetColumnsRequested) {
        state.resetColumnsRequested = false;
        for (int& c : state.column)
            c = -1;
        state.assignedColumnCount = 0;
    }
    // Only the first kPanelSectionSlots sections have a column slot.
    const int slots = std::min<int>(int(sections.size()), kPanelSectionSlots);
    bool allAssigned = true;
    for (int i = 0; i < slots; ++i)
        allAssigned = allAssigned && state.column[sections[i]] >= 0;
    // When every section already has a column, saved choices stay untouched.
    if (allAssigned) return;
    std::vector<long long> columnHeight(std::size_t(columns), 0);
    // Sections already placed count toward their column; a column beyond the current count counts
    // in the last one, matching the clamp the build applies.
    for (int i = 0; i < slots; ++i)
        if (state.column[sections[i]] >= 0)
            columnHeight[std::size_t(std::min(state.column[sections[i]], columns - 1))] +=
                heights[std::size_t(i)];
    for (const int section : state.sectionOrder) {
        if (section < 0 || section >= kPanelSectionSlots || state.column[section] >= 0) continue;
        // min_element returns the first of equal heights, so ties go to the leftmost column.
        const auto shortest = std::min_element(columnHeight.begin(), columnHeight.end());
        state.column[section] = int(shortest - columnHeight.begin());
        const auto at = std::find(sections.begin(), sections.end(), section);
        // A section in the order but absent from `sections` adds no height.
        if (at != sections.end()) *shortest += heights[std::size_t(at - sections.begin())];
    }
    state.assignedColumnCount = columns;
    // layoutPanel passes true only when the window has a real width, so the assumed width of an
    // early layout is never saved.
    if (saveAfter) savePanelLayout(sections);
}

// Handles are gathered before any is destroyed, because GW_HWNDNEXT cannot step on from a
// destroyed child. With onlyWithoutId only children of id 0 go; the rest wait to be reused.
void destroyChildren(HWND panel, bool onlyWithoutId) {
    std::vector<HWND> doomed;
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!onlyWithoutId || GetDlgCtrlID(child) == 0) doomed.push_back(child);
    for (HWND child : doomed)
        DestroyWindow(child);
}

// The first layout gives the window the size of its content, within the work area of its monitor.
void sizeToContent(HWND panel) {
    PanelState& state = panelState();
    RECT frame{0, 0, state.contentWidth, state.contentHeight};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(panel, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(panel, GWL_EXSTYLE)));
    // The outer size adds the vertical scroll bar's width, and each dimension is then capped to
    // the monitor's work area.
    frame.right += GetSystemMetrics(SM_CXVSCROLL);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(panel, MONITOR_DEFAULTTONEAREST), &monitor);
    const int width = std::min<int>(frame.right - frame.left, monitor.rcWork.right - monitor.rcWork.left);
    const int height = std::min<int>(frame.bottom - frame.top, monitor.rcWork.bottom - monitor.rcWork.top);
    SetWindowPos(panel, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    state.sized = true;
}

} // namespace

int panelColumnCount(int clientWidth) {
    // Width less 8, divided by the minimum column pitch, kept between 1 and 16 columns.
    return std::clamp((clientWidth - 8) / kPanelColumnPitchMin, 1, 16);
}

int estimateSectionHeight(std::span<const int> sections, int index, int columnWidth) {
    if (index < 0 || index >= int(sections.size())) return 0;
    const int section = sections[std::size_t(index)];
    const int first = sectionRowIndex(section);
    if (first < 0) return 0;
    int height = 0;
    // Counts the header row and its sectionMemberCount members, the same rows buildSectionControls
    // builds, stopping at the table's end.
    for (int i = first; i <= first + sectionMemberCount(section) && i < kControlRowCount; ++i)
        height += controlRowHeight(controlRow(i), columnWidth);
    return height;
}

std::vector<int> panelSections() {
    std::vector<int> sections;
    for (int section = 0; section < kControlSectionCount && section < kMaxSections; ++section)
        if (sectionRowIndex(section) >= 0) sections.push_back(section);
    return sections;
}

HWND createPanelStatic(HWND panel, int id, const WCHAR* text, int x, int y, int width, int height, HFONT font,
                       DWORD extraStyle) {
    PanelState& state = panelState();
    // While reuse is on, a static with a nonzero id is retitled and moved instead of created; id 0
    // always creates, and the font is set only on new ones.
    HWND hwnd = state.reuse && id != 0 ? GetDlgItem(panel, id) : nullptr;
    if (hwnd) {
        SetWindowTextW(hwnd, text);
        SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(hwnd, SW_SHOW);
    } else {
        hwnd =
            CreateWindowExW(0, TEXT("STATIC"), text, WS_CHILD | WS_VISIBLE | extraStyle, x, y, width, height,
                            panel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Each made or reused static goes into `placed`, the list scrollPanel positions.
    if (hwnd) state.placed.push_back({hwnd, x, y, width, height, true});
    return hwnd;
}

void layoutPanel(HWND panel) {
    PanelState& state = panelState();
    // Set for the whole layout so WM_SIZE and the timers do not start a relayout or save a
    // placement in the middle of it.
    state.layoutRunning = true;
    state.placed.clear();
    state.headers.clear();
    state.statusLine = nullptr;
    state.measuredReadouts.clear();
    clearControlTextCache();

    RECT client{};
    GetClientRect(panel, &client);
    int width = client.right - client.left;
    int columns = 3;
    const bool hasWidth = width > kNarrowWidth;
    // Without a usable width (while the window is being created) the layout assumes 1072 pixels
    // and 3 columns.
    if (hasWidth)
        columns = panelColumnCount(width);
    else
        width = 1072;

    // Width 1072 and 3 columns: (1072 - 48 - 8) / 3 = 338, within 250 to 340, so columns are 338
    // wide.
    const auto columnWidthFor = [&](int count) {
        return std::clamp((width - kColumnGap * count - 8) / count, kColumnWidthMin, kColumnWidthMax);
    };
    // Heights at the width of the columns the client width holds: fewer columns are only wider, where
    // wrapped texts take no more lines.
    const std::vector<int> sections = panelSections();
    std::vector<int> heights;
    for (int i = 0; i < int(sections.size()); ++i)
        heights.push_back(estimateSectionHeight(sections, i, columnWidthFor(columns)));
    columns = fittedColumnCount(heights, columns, client.bottom - client.top);

    const int columnWidth = columnWidthFor(columns);
    const int pitch = columnWidth + kColumnGap;
    state.columnWidth = columnWidth;
    state.columnCount = columns;
    // At 338 wide, the pitch is 354 and three columns make content 3 * 354 + 8 = 1070 pixels wide.
    state.contentWidth = columns * pitch + 8;

    const PanelFonts& fonts = createPanelFonts();
    const int titleWidth = state.contentWidth - 16;
    // The title statics keep fixed ids so a relayout reuses them.
    createPanelStatic(panel, 2068, TEXT("KestrineFX"), 12, 10, titleWidth, 34, fonts.title, 0);
    createPanelStatic(panel, 2213, TEXT("Dazuzi  v4.60   \u2014  GPU FLIP + WHITEWATER"), 12, 43, titleWidth,
                      18, fonts.subtitle, 0);
    const kfx::os::WideString gpu = kfx::os::utf8ToWide(hasCudaDevice() ? getDeviceName() : "NO CUDA DEVICE");
    createPanelStatic(panel, 2069, gpu.c_str(), 12, 65, titleWidth, 16, fonts.normal, 0);

    // The saved order and columns are loaded whenever the section list's size differs from the
    // order held.
    if (sections.size() != state.sectionOrder.size()) loadPanelLayout(sections);
    if (state.saveLayoutRequested) {
        savePanelLayout(sections);
        state.saveLayoutRequested = false;
    }
    assignColumns(sections, heights, columns, hasWidth);

    std::vector<int> columnTop(std::size_t(columns), kPanelContentTop);
    for (int position = 0; position < int(state.sectionOrder.size()); ++position) {
        const int section = state.sectionOrder[std::size_t(position)];
        const bool slotted = section >= 0 && section < kPanelSectionSlots;
        // A saved column beyond the current count builds in the last column.
        const int column = std::clamp(slotted ? state.column[section] : 0, 0, columns - 1);
        const int firstRow = sectionRowIndex(section);
        if (firstRow < 0) continue;
        SectionBuild build{panel,
                           pitch * column + kColumnLeft,
                           columnWidth,
                           position,
                           column,
                           slotted && state.folded[section],
                           state.reuse,
                           subclassSectionHeader,
                           &state.placed,
                           &state.headers,
                           &state.statusLine};
        const std::size_t headerCount = state.headers.size();
        const int bottom = buildSectionControls(build, firstRow, 1 + sectionMemberCount(section),
                                                columnTop[std::size_t(column)]);
        // A header the build just added spans down to its section's bottom plus 2.
        if (state.headers.size() > headerCount) state.headers.back().rect.bottom = bottom + 2;
        columnTop[std::size_t(column)] = bottom;
    }
    // The tallest column plus a 10-pixel margin gives the scroll range.
    state.contentHeight = *std::max_element(columnTop.begin(), columnTop.end()) + 10;

    // A header still without a bottom reaches the next header of its column, or 22 pixels.
    for (std::size_t i = 0; i < state.headers.size(); ++i) {
        SectionHeaderPlace& header = state.headers[i];
        if (header.rect.bottom != -1) continue;
        header.rect.bottom = header.rect.top + 22;
        for (std::size_t j = i + 1; j < state.headers.size(); ++j)
            if (state.headers[j].column == header.column) {
                header.rect.bottom = state.headers[j].rect.top;
                break;
            }
    }

    // Only an unsized window is fitted to its content; a restored or user-set size stays.
    if (!state.sized) sizeToContent(panel);
    // Controls are placed in content coordinates; scrollPanel, run after the flag clears, moves
    // them to the current offset.
    state.layoutRunning = false;
    scrollPanel(panel);
}

void relayoutPanel(HWND panel) {
    PanelState& state = panelState();
    // With nothing placed there is nothing to reuse, so the panel is fully rebuilt.
    if (state.placed.empty()) {
        rebuildEditorPanel(panel);
        return;
    }
    const Clock::time_point start = Clock::now();
    // Redraw stays off while many controls are destroyed, moved and refreshed, and is turned back
    // on before one full repaint.
    SendMessageW(panel, WM_SETREDRAW, FALSE, 0);
    destroyChildren(panel, true);
    // Reuse is on only for this layout, so createPanelStatic and the section build keep existing
    // controls.
    state.reuse = true;
    layoutPanel(panel);
    state.reuse = false;
    refreshEditorControls(panel);
    // Controls made for an unfolded section get their tips as a rebuild's do.
    armPanelTooltips(panel);
    SendMessageW(panel, WM_SETREDRAW, TRUE, 0);
    scrollPanel(panel);
    RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    logEvent(kEventInfo, "ui", "RELAYOUT: %.1f ms for %d controls, %d columns", millisecondsSince(start),
             int(state.placed.size()), state.columnCount);
}

// Each visible label's shown text is remembered; only a changed text is measured. If it no longer
// fits its label's height, the panel is relaid out and true returned at once, since the new layout
// sizes every label.
bool fitReadoutLabels(HWND panel) {
    auto& measured = panelState().measuredReadouts;
    for (int index = 0; index < kControlRowCount; ++index) {
        const ControlRow& row = controlRow(index);
        const HWND label = row.kind == ControlKind::Label ? GetDlgItem(panel, row.controlId) : nullptr;
        if (!label || !IsWindowVisible(label)) continue;
        kfx::os::WideString text = shownLabelText(row);
        const auto last = std::find_if(measured.begin(), measured.end(),
                                       [&](const auto& entry) { return entry.first == row.controlId; });
        if (last != measured.end() && last->second == text) continue;
        if (last == measured.end())
            measured.emplace_back(row.controlId, std::move(text));
        else
            last->second = std::move(text);
        RECT size{};
        GetClientRect(label, &size);
        if (labelWindowHeight(row, size.right - size.left) <= size.bottom - size.top) continue;
        relayoutPanel(panel);
        return true;
    }
    return false;
}

void rebuildEditorPanel(HWND panel) {
    SendMessageW(panel, WM_SETREDRAW, FALSE, 0);
    // Unlike relayoutPanel, every child is destroyed and remade, none reused.
    destroyChildren(panel, false);
    layoutPanel(panel);
    refreshEditorControls(panel);
    armPanelTooltips(panel);
    SendMessageW(panel, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// Tips are attached by the tooltip timer in the window procedure once the delay passes and no
// layout runs.
void armPanelTooltips(HWND panel) {
    panelState().tooltipsPending = true;
    SetTimer(panel, kPanelTooltipTimer, kTooltipDelayMs, nullptr);
}

void scrollPanel(HWND panel) {
    PanelState& state = panelState();
    const Clock::time_point start = Clock::now();
    const int clientHeight = clientHeightOf(panel);
    state.scrollOffset = std::clamp(state.scrollOffset, 0, std::max(0, state.contentHeight - clientHeight));

    // Children far outside the view stay where they are, unless they were in view before: they are then
    // moved once (out of it) and remembered as out of view.
    struct Move {
        HWND hwnd;
        int x, y, w, h;
    };
    std::vector<Move> moves;
    for (PlacedControl& placed : state.placed) {
        if (!IsWindow(placed.hwnd)) continue;
        const int top = placed.y - state.scrollOffset;
        // A control counts as far once it lies more than 31 pixels above the view or 32 below it:
        // client 700 at offset 0 puts a control at y 800 far away.
        const bool far = top + placed.h <= -31 || top >= clientHeight + 32;
        if (far && !placed.visible) continue;
        placed.visible = !far;
        moves.push_back({placed.hwnd, placed.x, top, placed.w, placed.h});
    }
    // One deferred batch moves all controls; if the batch fails, each is moved on its own.
    HDWP batch = BeginDeferWindowPos(int(moves.size()));
    for (const Move& move : moves)
        if (batch)
            batch = DeferWindowPos(batch, move.hwnd, nullptr, move.x, move.y, move.w, move.h,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (!batch || !EndDeferWindowPos(batch))
        for (const Move& move : moves)
            SetWindowPos(move.hwnd, nullptr, move.x, move.y, move.w, move.h, SWP_NOZORDER | SWP_NOACTIVATE);

    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // With the page equal to the client height, the thumb reaches the bottom exactly at offset
    // contentHeight - clientHeight.
    info.nMax = std::max(0, state.contentHeight - 1);
    info.nPage = UINT(std::max(0, clientHeight));
    info.nPos = state.scrollOffset;
    SetScrollInfo(panel, SB_VERT, &info, TRUE);
    // The whole client area is repainted so the parent's own painting follows the new offset.
    InvalidateRect(panel, nullptr, FALSE);

    state.movedOnLastScroll = int(moves.size());
    state.scrollMs += millisecondsSince(start);
    if (++state.scrollCalls % kScrollLogEvery == 0) {
        logEvent(kEventInfo, "ui", "SCROLL x60: %.2f ms each, moved %d of %d controls (content %d x %d px)",
                 state.scrollMs / kScrollLogEvery, state.movedOnLastScroll, int(state.placed.size()),
                 state.contentWidth, state.contentHeight);
        state.scrollMs = 0.0;
    }
}
