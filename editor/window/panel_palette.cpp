// The panel's section colours and the GPU temperature ramp.
#include "editor/window/panel_palette.h"

#include <algorithm>

namespace {

constexpr COLORREF kSectionColours[10] = {0xBEFF78, 0x46CDFF, 0x3C96FF, 0xFFBE78, 0xFF82E6,
                                          0x9678FF, 0xFFEB96, 0x8CC8D2, 0xD2AFFF, 0x78D2AA};

} // namespace

COLORREF sectionColour(int section) {
    return kSectionColours[((section % 10) + 10) % 10];
}

COLORREF sectionFrameColour(int section) {
    const COLORREF c = sectionColour(section);
    return RGB(GetRValue(c) / 4 + 26, GetGValue(c) / 4 + 28, GetBValue(c) / 4 + 32);
}

COLORREF gpuLabelColour(int temperature) {
    if (temperature < 1) return kPanelAccent;
    if (temperature <= 50) return 0x5ADC46;
    if (temperature <= 68) return 0x28A5FF;
    // From 69 degrees the colour runs from orange to red, reaching red at 90.
    const int a = (std::min(temperature, 90) - 68) * 255 / 22;
    return RGB(255, 165 - a * 125 / 255, 40 - a * 40 / 255);
}
