// The settings panel's fonts and brushes, made once and kept for the life of the module, and the list of
// master-switch checkboxes that get the emphasis font.
#pragma once

#include <windows.h>

struct PanelFonts {
    HFONT normal;    // Segoe UI -13, regular: captions, labels, value boxes, ordinary checkboxes
    HFONT button;    // -16 bold: push buttons
    HFONT header;    // -13 bold: section headers
    HFONT title;     // 30 semibold: the panel's title
    HFONT subtitle;  // 15 regular
    HFONT banner;    // -18 black
    HFONT emphasis;  // -14 semibold: the master-switch checkboxes
    HBRUSH panel;    // the panel's background colour
    HBRUSH valueBox; // the value boxes' background
};

// Creates the fonts and brushes on the first call; every later call returns the same handles.
const PanelFonts& createPanelFonts();

// True for the master switches (whole-feature on/off checkboxes) that the panel sets in the emphasis font.
bool isHeavyControl(int controlId);
