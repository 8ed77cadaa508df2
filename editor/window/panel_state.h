// The editor window's state, one set per process (the panel exists at most once): its window, what the
// layout placed, the section order, folds and columns that outlive the window, and the layout's flags.
#pragma once

#include "platform/os/text.h"

#include <windows.h>

#include <utility>
#include <vector>

// A child window and where the layout put it, in the panel's content coordinates (scrolling moves it).
struct PlacedControl {
    HWND hwnd;
    int x, y, w, h;
    bool visible;
};

// The area of a section header that starts a drag; its bottom is not known (-1) until the next header.
struct SectionHeaderPlace {
    RECT rect;
    int displayPosition;
    int section;
    int column;
};

inline constexpr int kPanelSectionSlots = 64; // folded flags and column assignments are kept for 64 sections

struct PanelState {
    HWND window = nullptr;
    std::vector<PlacedControl> placed;
    std::vector<SectionHeaderPlace> headers;
    std::vector<int> sectionOrder; // section numbers in display order
    bool folded[kPanelSectionSlots] = {};
    int column[kPanelSectionSlots];
    int assignedColumnCount = 0; // the column count the assignments were made for
    HWND statusLine = nullptr;   // label 2066 while it exists
    // The read-outs' texts their labels were last measured with, by label id, since the last layout: a
    // text that has not changed keeps its lines without being measured again every refresh.
    std::vector<std::pair<int, kfx::os::WideString>> measuredReadouts;

    int scrollOffset = 0; // pixels from the top of the content
    int contentHeight = 0;
    int contentWidth = 0;
    int columnWidth = 0;
    int columnCount = 0;
    int scrollCalls = 0;   // for the timing line every 60 scrolls
    double scrollMs = 0.0; // summed over those calls
    int movedOnLastScroll = 0;

    bool sized = false; // a placement was restored or the first layout sized the window
    bool layoutRunning = false;
    bool reuse = false;
    bool saveLayoutRequested = false;
    bool relayoutRequested = false;
    bool forcedRelayout = false;
    bool resetColumnsRequested = false;
    bool tooltipsPending = false;
    bool refreshTimerRunning = false;

    PanelState() {
        for (int& c : column)
            c = -1;
    }
};

PanelState& panelState();

// Timers of the panel window.
inline constexpr UINT_PTR kPanelRefreshTimer = 1;   // 33 ms: read-outs
inline constexpr UINT_PTR kPanelRelayoutTimer = 2;  // one shot, after a column-count change
inline constexpr UINT_PTR kPanelTooltipTimer = 3;   // one shot, after a rebuild
inline constexpr UINT_PTR kPanelPlacementTimer = 4; // one shot, after a move or resize
