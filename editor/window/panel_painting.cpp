// Panel painting. Pens and brushes made for one paint are deleted before it ends; the fonts and the two
// background brushes belong to the panel's font set.
#include "editor/window/panel_painting.h"

#include "settings/control_table.h"
#include "editor/window/panel_fonts.h"
#include "editor/window/panel_palette.h"
#include "editor/window/panel_state.h"
#include "settings/settings_record.h"

#include <algorithm>
#include <iterator>

namespace {

// The only owner-drawn button that drawFillResetButton paints; WM_DRAWITEM for any other id is
// left untouched.
constexpr int kFillAndResetButton = 2065;
// This label's text colour follows the GPU temperature in the settings record rather than a fixed
// colour.
constexpr int kGpuLabel = 2266;

// The read-outs, shown in the accent colour. Sorted, for the binary search.
constexpr int kReadoutIds[] = {2050, 2066, 2068, 2072, 2076, 2119, 2127, 2165, 2169, 2186, 2193, 2197, 2199,
                               2210, 2212, 2216, 2222, 2224, 2227, 2231, 2234, 2235, 2238, 2240, 2243, 2254,
                               2257, 2277, 2312, 2334, 2370, 2383, 2395, 2423, 2429, 2435, 2445, 2447, 2485};
// Both assertions fail the build when an id is added without raising the count or out of order;
// panelTextColour's std::binary_search needs the sorted order.
static_assert(std::size(kReadoutIds) == 39);
static_assert(std::is_sorted(std::begin(kReadoutIds), std::end(kReadoutIds)));

// Switches are the control table's heavy controls plus two extra ids; panelTextColour gives them
// the highlight colour.
bool isSwitch(int controlId) {
    return isHeavyControl(controlId) || controlId == 2269 || controlId == 2278;
}

} // namespace

// Header rectangles are stored in content coordinates, so each one is moved up by the scroll
// offset before it is tested and drawn.
void paintPanelBackground(HWND panel, HDC dc) {
    const PanelState& state = panelState();
    RECT client{};
    GetClientRect(panel, &client);
    FillRect(dc, &client, createPanelFonts().panel);
    const int offset = state.scrollOffset;
    for (const SectionHeaderPlace& header : state.headers) {
        RECT r = header.rect;
        OffsetRect(&r, 0, -offset);
        // Headers wholly above or below the client area are skipped, so no pen or brush is made
        // for them.
        if (r.bottom <= client.top || r.top >= client.bottom) continue;
        const HPEN pen = CreatePen(PS_SOLID, 3, sectionFrameColour(header.section));
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        // The null brush leaves the inside of the rounded frame unfilled, so the background filled
        // above shows through.
        const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, r.left, r.top, r.right, r.bottom, 8, 8);
        // The old objects go back into the DC before DeleteObject, so the pen is never deleted
        // while it is still selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        const HBRUSH bar = CreateSolidBrush(sectionColour(header.section));
        // A bar 3 pixels wide and 18 tall, inset into the frame's top-left corner; a header whose
        // top-left corner is at (12, 87) gets the bar from (13, 89) to (16, 107).
        const RECT barRect{r.left + 1, r.top + 2, r.left + 4, r.top + 20};
        FillRect(dc, &barRect, bar);
        DeleteObject(bar);
    }
}

// The tests run in order and the first match wins, so a header or caption id never reaches the
// read-out search.
COLORREF panelTextColour(int controlId) {
    // Header ids encode display position, not section number: base + 3 is the fourth header shown
    // and takes the colour of sectionOrder[3]; past the end of the order list the position itself
    // is used as the section number.
    if (controlId >= kSectionHeaderIdBase && controlId < kSectionHeaderIdBase + kPanelSectionSlots) {
        const std::vector<int>& order = panelState().sectionOrder;
        const int position = controlId - kSectionHeaderIdBase;
        return sectionColour(position < int(order.size()) ? order[std::size_t(position)] : position);
    }
    if (controlId >= kCaptionIdOffset && controlId < kValueBoxIdOffset) return kPanelText;
    if (controlId == kGpuLabel) return gpuLabelColour(simSettings().gpuTemperature);
    if (std::binary_search(std::begin(kReadoutIds), std::end(kReadoutIds), controlId)) return kPanelAccent;
    if (controlId == 2213) return kPanelSubtitle;
    if (isSwitch(controlId)) return kPanelHighlight;
    // The five ids 2512 to 2516 share one colour that switches with the animate setting.
    if (controlId >= 2512 && controlId <= 2516)
        return simSettings().animateArmed ? kAnimateArmed : kAnimateIdle;
    return kPanelText;
}

// The returned brushes belong to the font set, so they are never deleted here.
HBRUSH panelControlColour(HDC dc, HWND control, UINT message) {
    const PanelFonts& fonts = createPanelFonts();
    if (message == WM_CTLCOLOREDIT) {
        SetTextColor(dc, kPanelEditText);
        SetBkColor(dc, kPanelEditBackground);
        return fonts.valueBox;
    }
    SetTextColor(dc, panelTextColour(GetDlgCtrlID(control)));
    SetBkColor(dc, kPanelBackground);
    return fonts.panel;
}

void drawFillResetButton(const DRAWITEMSTRUCT& item) {
    if (int(item.CtlID) != kFillAndResetButton) return;
    const bool pressed = item.itemState & ODS_SELECTED;
    const HDC dc = item.hDC;
    RECT r = item.rcItem;
    // The fill is darker while the button is held down.
    const HBRUSH fill = CreateSolidBrush(pressed ? 0x28A8E8 : 0x46C8FF);
    FillRect(dc, &r, fill);
    DeleteObject(fill);
    const HBRUSH frame = CreateSolidBrush(0x0A5678);
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    // Captions longer than 127 characters are cut short by GetWindowTextW.
    WCHAR caption[128] = {};
    GetWindowTextW(item.hwndItem, caption, 128);
    RECT text = r;
    // While pressed, the caption moves one pixel right and down.
    if (pressed) OffsetRect(&text, 1, 1);
    const HGDIOBJ oldFont = SelectObject(dc, createPanelFonts().banner);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    if (item.itemState & ODS_FOCUS) {
        // The focus rectangle is drawn 3 pixels inside the frame so it does not cover the border.
        InflateRect(&r, -3, -3);
        DrawFocusRect(dc, &r);
    }
}
