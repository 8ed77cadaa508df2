// What the user does to the panel's sections: a click on a header folds or opens it, a drag moves it to
// another place or column, a right click offers to put every section back, and the context menu folds,
// opens, re-flows or jumps to a section.
#pragma once

#include <windows.h>

// Gives a new section header the fold and drag handling.
void subclassSectionHeader(HWND header);
LRESULT CALLBACK sectionHeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam);

// WM_COMMAND 4000 + display position from a header: toggles that section's fold.
void toggleSectionAt(HWND panel, int displayPosition);

// The context menu at `screenPoint`, or 20 pixels inside the window's top-left corner when it came from the
// keyboard (-1, -1); runs what was chosen.
void showPanelContextMenu(HWND panel, POINT screenPoint);

// Menu command ids.
inline constexpr UINT kMenuCollapseAll = 1;
inline constexpr UINT kMenuOpenAll = 2;
inline constexpr UINT kMenuReflow = 3;
inline constexpr UINT kMenuFirstSection = 100;
