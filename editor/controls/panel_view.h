// The open panel as every part of the editor reaches it: its window, its controls shown from the settings,
// and its label texts. Commands, presets and read-outs call these, never the window's own files; the window
// itself places and builds what they refresh.
#pragma once

#include "settings/control_table.h"

#include <windows.h>

#include <span>
#include <string_view>

// The panel's window, or null while it is closed.
HWND editorPanelWindow();

// The trackbar's range for a row, set end by end: a packed TBM_SETRANGE would cut both ends to 16 bits.
void setSliderRange(HWND trackbar, const ControlRow& row);
// Writes the value text into the row's value box and moves the thumb when it is elsewhere. Does nothing
// when the row's trackbar does not exist, nor while the value box has the keyboard focus (what the user is
// typing stays) unless `evenWithFocus` (the user asked for the stored value back).
void showControlValue(HWND panel, const ControlRow& row, bool evenWithFocus = false);

// Controls that only act while a switch is on: greyed out while its setting is off. A slider greys with
// its caption and value box, so that no value can be typed into it either.
struct DependentControls {
    int switchId; // a checkbox
    std::span<const int> dependants;
};
std::span<const DependentControls> dependentControls();
// Greys out or enables every dependent control as its switch's setting stands.
void showDependentControls(HWND panel);

// Writes every bound setting into the panel: sliders, checkboxes, the entry each list shows (through the
// window's refresh), the force-map button's caption, and which dependent controls are greyed out. Every
// path that rewrites settings ends with it (commands, presets, resets, loads, relayouts and rebuilds).
void refreshEditorControls(HWND panel);
// The window's part of refreshEditorControls: the entries the lists show, which come from the presets
// above the controls. The window sets it when it opens the panel.
void setPanelListsRefresh(void (*refresh)(HWND panel));

// Sets a control's text only when it differs from what was last set through here (CR shown as a space,
// LF as '|': labels are one line). True when it set the text.
bool setControlTextCached(HWND panel, int controlId, std::string_view text);
// Forgets the cached texts; the panel calls it when it closes.
void clearControlTextCache();
