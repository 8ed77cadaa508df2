// Monitors with their work areas (settable by tests, so that a work area whose origin is not (0, 0) can
// be modelled) and the system metrics that depend on them.
#include "metrics.h"
#include "window_system.h"

#include "platform/os/text.h"

#include <algorithm>
#include <climits>
#include <string>

namespace kfx::win32::detail {
namespace {

// One 1920×1080 monitor whose work area leaves out the bottom 40 pixels.
std::vector<Monitor> defaultMonitors() {
    return {Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}};
}

std::vector<Monitor>& monitors() {
    // Built on first use; setMonitors replaces its contents.
    static std::vector<Monitor> list = defaultMonitors();
    return list;
}

HMONITOR handleOf(std::size_t index) {
    // The handle is the index plus 1, so the first monitor's handle is not null; GetMonitorInfoW
    // subtracts 1.
    return reinterpret_cast<HMONITOR>(index + 1);
}

long overlapArea(const RECT& a, const RECT& b) {
    RECT both;
    // The area of the intersection, or 0 when the rectangles are disjoint or the intersection is
    // empty. Computed in long to hold large products.
    return IntersectRect(&both, &a, &b) ? long(both.right - both.left) * (both.bottom - both.top) : 0;
}

long distanceSquared(const RECT& area, const RECT& rect) {
    // The gap along x, which is zero when the horizontal spans overlap. For example, an area of
    // 0..1920 and a rect starting at 2000 give dx = 80; dy works the same way.
    const long dx = std::max({long(area.left) - rect.right, 0L, long(rect.left) - area.right});
    const long dy = std::max({long(area.top) - rect.bottom, 0L, long(rect.top) - area.bottom});
    return dx * dx + dy * dy;
}

// The largest overlap wins. When every overlap is 0, the smallest squared gap wins, and ties keep
// the earlier monitor. bestOverlap starts at -1, so monitor 0 is always taken first.
std::size_t nearestIndex(const RECT& rect) {
    std::size_t best = 0;
    long bestOverlap = -1, bestDistance = LONG_MAX;
    for (std::size_t i = 0; i < monitors().size(); ++i) {
        const long overlap = overlapArea(monitors()[i].area, rect);
        const long distance = distanceSquared(monitors()[i].area, rect);
        // For example, a rect (2000,100)-(2100,200) against monitors 0..1920 and 1920..3840
        // overlaps 0 and 10000 pixels, so the second monitor is chosen.
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

HMONITOR monitorFor(const RECT& rect, DWORD flags) {
    const std::size_t nearest = nearestIndex(rect);
    // Any overlap picks that monitor whatever the flags say.
    if (overlapArea(monitors()[nearest].area, rect) > 0) return handleOf(nearest);
    // Flags are compared exactly; MONITOR_DEFAULTTONULL and any other value give null.
    switch (flags) {
    case MONITOR_DEFAULTTOPRIMARY:
        return handleOf(0);
    case MONITOR_DEFAULTTONEAREST:
        return handleOf(nearest);
    default:
        return nullptr;
    }
}

RECT virtualScreen() {
    // Starts from the first monitor rather than an empty rect, so the origin is not pulled in. For
    // example, monitors at -1920..0 and 0..1920 give -1920..1920.
    RECT all = monitors().front().area;
    for (const Monitor& monitor : monitors())
        UnionRect(&all, &all, &monitor.area);
    return all;
}

} // namespace

// Always returns some monitor, however far away the rectangle lies.
const Monitor& monitorNearest(const RECT& screenRect) {
    return monitors()[nearestIndex(screenRect)];
}

} // namespace kfx::win32::detail

namespace kfx::win32 {

void setMonitors(const std::vector<Monitor>& list) {
    // An empty list restores the default, so the list is never empty; front() in GetSystemMetrics
    // and virtualScreen relies on that.
    detail::monitors() = list.empty() ? detail::defaultMonitors() : list;
}

} // namespace kfx::win32

using namespace kfx::win32;
using namespace kfx::win32::detail;

extern "C" {

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
    return rect ? monitorFor(*rect, flags) : nullptr;
}

HMONITOR WINAPI MonitorFromPoint(POINT point, DWORD flags) {
    // The point becomes a 1×1 rect so that it can overlap a monitor.
    return monitorFor(RECT{point.x, point.y, point.x + 1, point.y + 1}, flags);
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags) {
    Window* window = checkWindow(hwnd);
    if (!window) return nullptr;
    // A minimised window belongs to the monitor of its restored rectangle.
    RECT rect = windowRectOnScreen(*window);
    if (window->style & WS_MINIMIZE) rect = window->normalRect;
    // A zero-size rect would overlap nothing, so it is grown to 1×1 at its top-left.
    if (IsRectEmpty(&rect)) rect.right = rect.left + 1, rect.bottom = rect.top + 1;
    return monitorFor(rect, flags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
    // A null handle wraps to a huge index and fails the range check below.
    const std::size_t index = reinterpret_cast<std::uintptr_t>(monitor) - 1;
    if (!info || index >= monitors().size() ||
        (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = monitors()[index].area;
    info->rcWork = monitors()[index].workArea;
    // The first monitor in the list is the primary one.
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    // Only the extended structure gets a device name: "\\.\DISPLAY" followed by the index plus 1.
    if (info->cbSize == sizeof(MONITORINFOEXW))
        kfx::os::copyCut(static_cast<MONITORINFOEXW*>(info)->szDevice,
                         kfx::os::utf8ToUtf16("\\\\.\\DISPLAY" + std::to_string(index + 1)));
    return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
    // Screen size comes from the primary monitor alone; the virtual-screen values come from the
    // union of all monitors.
    const RECT primary = monitors().front().area;
    const RECT all = virtualScreen();
    switch (index) {
    case SM_CXSCREEN:
        return primary.right - primary.left;
    case SM_CYSCREEN:
        return primary.bottom - primary.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return Metrics::scrollBar;
    case SM_CYCAPTION:
        return Metrics::caption;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return Metrics::border;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return Metrics::fixedFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return Metrics::sizeFrame;
    case SM_CXPADDEDBORDER:
        return Metrics::paddedBorder;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return Metrics::edge;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return Metrics::icon;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return Metrics::smallIcon;
    case SM_CXMINTRACK:
        return Metrics::minTrackWidth;
    case SM_CYMINTRACK:
        return Metrics::minTrackHeight;
    case SM_XVIRTUALSCREEN:
        return all.left;
    case SM_YVIRTUALSCREEN:
        return all.top;
    case SM_CXVIRTUALSCREEN:
        return all.right - all.left;
    case SM_CYVIRTUALSCREEN:
        return all.bottom - all.top;
    case SM_CMONITORS:
        return static_cast<int>(monitors().size());
    default:
        // Indices not listed above return 0.
        return 0;
    }
}

} // extern "C"
