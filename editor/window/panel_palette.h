// The settings panel's fixed colours (COLORREF, red in the low byte): the background, texts and edit boxes,
// the ten section colours and the GPU label's temperature ramp.
#pragma once

#include <windows.h>

inline constexpr COLORREF kPanelBackground = 0x3A3A3A;
inline constexpr COLORREF kPanelText = 0xE1E1E1;
inline constexpr COLORREF kPanelAccent = 0xFFCD96;
inline constexpr COLORREF kPanelEditText = 0xF0F0F0;
inline constexpr COLORREF kPanelEditBackground = 0x282828;
inline constexpr COLORREF kPanelHighlight = 0x78CDF0;
inline constexpr COLORREF kPanelSubtitle = 0xAFA59B;
inline constexpr COLORREF kAnimateArmed = 0x4646FF;
inline constexpr COLORREF kAnimateIdle = 0x5A5ABE;

// A section's colour: by section number, repeating every ten sections.
COLORREF sectionColour(int section);
// The pen of a header's rounded frame: a quarter of the section colour plus 26, 28 and 32.
COLORREF sectionFrameColour(int section);
// The GPU label's text colour for a temperature in degrees Celsius (below 1: not known).
COLORREF gpuLabelColour(int temperature);
