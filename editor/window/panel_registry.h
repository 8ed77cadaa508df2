// The panel's layout in the registry (HKEY_CURRENT_USER "Software\KestrineFX\Dazuzi"): its placement,
// the section order, the folded sections and the column of each section, kept by section title.
#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <vector>

inline constexpr const WCHAR* kPanelRegistryKey = TEXT("Software\\KestrineFX\\Dazuzi");

// A REG_SZ value split at line feeds, empty pieces dropped; nothing when the key or the value is missing or
// not REG_SZ. The stored text need not be terminated: the reader ends it at its own length.
std::vector<std::string> readRegistryLines(const WCHAR* valueName);

// Writes the window's placement as PanelPlace (workspace coordinates, as GetWindowPlacement gives them).
// Nothing is written when the window does not exist or its placement cannot be read.
void savePanelPlacement(HWND panel);
// Puts the window where PanelPlace says, through SetWindowPlacement so that the workspace coordinates are
// read as such, without showing it. Returns the show command to use (SW_SHOWMAXIMIZED or SW_SHOW), or 0
// when no usable placement is stored (missing, malformed, or smaller than 200 x 200).
int restorePanelPlacement(HWND panel);

// `sections`: section numbers in table order (the section list). Order, folds and columns come from and
// go to the panel state.
void savePanelLayout(std::span<const int> sections);
void loadPanelLayout(std::span<const int> sections);
// Deletes the five values: the next layout starts from the table's order.
void deletePanelLayoutValues();
