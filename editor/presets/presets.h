// Built-in presets: the PRESETS section's scene presets, each written over one fixed base rather than over
// the current settings, and the numbering of that section's buttons that scripts use.
#pragma once

#include <windows.h>

#include <string>

struct SimSettings;

// Writes the base every built-in preset starts from: a 150 x 150 x 120 domain at resolution 96 with
// 4,000,000 particles and fixed values for the rest, and requests a simulation reset and a RAM-cache clear,
// so that every preset restarts the simulation.
void resetPresetBase(SimSettings& s);

// Applies the preset of PRESETS button `presetId`: the base, then the preset's values and closing steps
// (2099..2103, 2106..2113), or the base alone (the SHOT buttons, whose scene set-ups are the panel's own).
// With `keepDomain` the domain sizes and resolution that were in force before the call are written back
// afterwards. False, and nothing changed, for an id that is no preset button.
bool applyBuiltInPreset(int presetId, bool keepDomain);

// Applies the material library's selected entry (`libraryIndex`, entry 0 when it names none): its base
// preset with the user's keep-domain switch, then its physics; the selection is stored. The caller
// refreshes and notifies.
void applyMaterialLibraryEntry();

// The preset buttons of the PRESETS section in panel order, without the file and library buttons.
int presetButtonCount();
// Applies preset button number `index` (from 0) with the keep-domain switch the user set, and returns its
// label (UTF-8). Empty, and nothing applied, for an index outside the buttons or 64 and above.
std::string applyPresetByIndex(int index);

// The panel's preset commands: the built-in presets, APPLY THIS MATERIAL and the preset files' SAVE and
// LOAD. Each refreshes `panel` (may be null) and notifies the fluid objects when settings changed. False
// for another id.
bool runPresetButton(HWND panel, int controlId);
