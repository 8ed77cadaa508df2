// The panel's layout: how many columns its width holds, which section goes into which column, building
// every section there, and scrolling the content under the window.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

inline constexpr int kPanelColumnPitchMin = 274; // column width 250 + the 16-pixel gap + 8
inline constexpr int kPanelContentTop = 87;      // the first section starts below the title lines

// clamp((clientWidth - 8) / 274, 1, 16), integer division.
int panelColumnCount(int clientWidth);
// 81 + the heights of the section's member rows in a column `columnWidth` pixels wide (texts that wrap
// take their extra lines); 0 for an index outside the list. `sections` holds section numbers.
int estimateSectionHeight(std::span<const int> sections, int index, int columnWidth);
// Every section of the control table, in table order (at most 96).
std::vector<int> panelSections();

// A static made, or in reuse mode (id not 0, existing) re-texted and shown; recorded in the placed list.
HWND createPanelStatic(HWND panel, int id, const WCHAR* text, int x, int y, int width, int height, HFONT font,
                       DWORD extraStyle);

// Builds all sections at the current width.
void layoutPanel(HWND panel);
// Lays out again, keeping the children that exist (they are moved, not made again); the tooltips,
// which the children made for an unfolded section need, follow 250 ms later.
void relayoutPanel(HWND panel);
// A read-out's text that grew past its label's lines lays the panel out again (relayoutPanel), so that its
// label takes them; true when it did.
bool fitReadoutLabels(HWND panel);
// Lays out again from nothing: every child is destroyed first; the tooltips follow 250 ms later.
void rebuildEditorPanel(HWND panel);
// Asks for the tooltips to be attached again once the layout has settled (timer 3, 250 ms).
void armPanelTooltips(HWND panel);
// Places the children for the current scroll offset (clamped first) and updates the scroll bar.
void scrollPanel(HWND panel);
