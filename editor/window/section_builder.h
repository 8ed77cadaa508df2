// The child windows of one section of the settings panel, made (or, when the panel lays out again, moved)
// from the control table's rows, one below the other in a column.
#pragma once

#include "editor/window/panel_state.h"
#include "settings/control_table.h"

#include <windows.h>

#include <vector>

// What the panel tells the builder about one section, and where the builder records what it placed.
struct SectionBuild {
    HWND panel;
    int x, width;        // the column's left edge and width
    int displayPosition; // the header's place in the display order; its id is 4000 + this
    int column;
    bool folded;                  // only the header is shown
    bool reuse;                   // windows that exist are moved and shown instead of made again
    void (*subclassHeader)(HWND); // gives the header the panel's fold and drag handling; may be null
    std::vector<PlacedControl>* placed;
    std::vector<SectionHeaderPlace>* headers;
    HWND* statusLine; // receives the panel's status line (label 2066) when the section holds it
};

// Height a row of this kind takes in its column when its text fits one line, in pixels.
int controlRowHeight(ControlKind kind);
// The pixels a row's text (header, caption, checkbox, button or label) takes beyond its first line in a
// column `width` pixels wide: a text longer than its place wraps, as a rollout's does, and the row grows.
// A label's text is the one its window shows once the panel has it (a read-out's, set as the simulation
// runs).
int rowTextExtraHeight(const ControlRow& row, int width);
// The text a label shows: once its window exists, what the panel last wrote there (the read-outs change
// theirs as the simulation runs); before, the table's text.
kfx::os::WideString shownLabelText(const ControlRow& row);
// Height of a label row's window in a column `width` pixels wide, its text's wrapped lines included.
int labelWindowHeight(const ControlRow& row, int width);
// Height the row takes in a column `width` pixels wide, its wrapped lines included.
int controlRowHeight(const ControlRow& row, int width);

// Builds rows firstRow .. firstRow + rowCount - 1 (a Section row and its members) from `top` down and
// returns the y below them.
int buildSectionControls(const SectionBuild& build, int firstRow, int rowCount, int top);
