// The system metrics of a 96-dpi Windows 10 desktop, in pixels: one table that the frame geometry,
// AdjustWindowRectEx and GetSystemMetrics all read. Internal to the library.
#pragma once

namespace kfx::win32::detail {

struct Metrics {
    static constexpr int caption = 23;     // SM_CYCAPTION
    static constexpr int sizeFrame = 4;    // SM_CXFRAME
    static constexpr int paddedBorder = 4; // SM_CXPADDEDBORDER
    static constexpr int fixedFrame = 3;   // SM_CXFIXEDFRAME
    static constexpr int border = 1;       // SM_CXBORDER
    static constexpr int edge = 2;         // SM_CXEDGE
    static constexpr int scrollBar = 17;   // SM_CXVSCROLL, SM_CYHSCROLL
    static constexpr int icon = 32;        // SM_CXICON, SM_CXCURSOR
    static constexpr int smallIcon = 16;   // SM_CXSMICON
    static constexpr int minTrackWidth = 136;
    static constexpr int minTrackHeight = 39;
    static constexpr int minimizedWidth = 160;
    static constexpr int minimizedHeight = 28;
    static constexpr int minimizedPosition = -32000; // where Windows parks a minimised window
};

} // namespace kfx::win32::detail
