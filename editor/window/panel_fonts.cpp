// The panel's fonts and brushes and the master-switch list.
#include "editor/window/panel_fonts.h"

#include <algorithm>
#include <iterator>

namespace {

// COLORREF values (0x00BBGGRR) for the panel and value-box brushes made in createPanelFonts.
constexpr COLORREF kPanelColour = 0x3a3a3a;
constexpr COLORREF kValueBoxColour = 0x282828;

// A negative height asks for that character height in pixels, a positive one for the cell height
// with internal leading, so title and subtitle sizes are cell heights.
HFONT segoe(int height, int weight) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, TEXT("Segoe UI"));
}

// Sorted, for the binary search.
constexpr int kHeavyControls[] = {2020, 2060, 2120, 2148, 2162, 2167, 2168, 2172, 2174, 2175, 2177,
                                  2179, 2180, 2181, 2188, 2242, 2255, 2258, 2269, 2278, 2282, 2286,
                                  2314, 2348, 2355, 2371, 2468, 2472, 2492, 2495, 2496, 2497, 2498};
// Count and order are checked at build time, so an id added out of order fails to compile instead
// of being missed by the binary search.
static_assert(std::size(kHeavyControls) == 33);
static_assert(std::is_sorted(std::begin(kHeavyControls), std::end(kHeavyControls)));

} // namespace

const PanelFonts& createPanelFonts() {
    // Created in this order: normal, button, header, title, subtitle, banner, emphasis.
    static const PanelFonts fonts = [] {
        PanelFonts made{};
        made.normal = segoe(-13, FW_NORMAL);
        made.button = segoe(-16, FW_BOLD);
        made.header = segoe(-13, FW_BOLD);
        made.title = segoe(30, FW_SEMIBOLD);
        made.subtitle = segoe(15, FW_NORMAL);
        made.banner = segoe(-18, FW_BLACK);
        made.emphasis = segoe(-14, FW_SEMIBOLD);
        made.panel = CreateSolidBrush(kPanelColour);
        made.valueBox = CreateSolidBrush(kValueBoxColour);
        return made;
    }();
    return fonts;
}

bool isHeavyControl(int controlId) {
    return std::binary_search(std::begin(kHeavyControls), std::end(kHeavyControls), controlId);
}
