// Resource ids of the fluid plug-in: the object's command-panel rollup (dialog 3000) and its controls, and the
// window icon. The dialog is the table in fluid_rollup_dialog.cpp, the icon is drawn in fluid_icon.cpp.
#pragma once

constexpr int IDD_FLUID_ROLLUP = 3000;

constexpr int IDC_ROLLUP_SHOW_MARK = 3001;   // check box
constexpr int IDC_ROLLUP_MARK_SIZE = 3002;   // track bar, 5..500 = mark size x 100
constexpr int IDC_ROLLUP_MARK_VALUE = 3003;  // text, "%.2f"
constexpr int IDC_ROLLUP_GIZMO_TICKS = 3004; // check box
constexpr int IDC_ROLLUP_CELL_SIZE = 3005;   // text
constexpr int IDC_ROLLUP_OPEN_PANEL = 3006;  // button
constexpr int IDC_ROLLUP_ABOUT = 3007;       // button
constexpr int IDC_ROLLUP_PARTICLES = 3008;   // text
constexpr int IDC_ROLLUP_ICON_GROUP = 3009;  // group box

constexpr int IDI_KESTRINE = 3100; // the window icon of the editor panel and the about window
