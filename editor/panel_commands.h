// What the panel's buttons and controls do, apart from the window: every button's command (the node-role,
// FILL FROM OBJECT and key buttons here, the others through their own files), and setting a control to a
// value as the user would.
// `panel` (may be null) shows the outcome in the panel's labels.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Runs the button's command; false for an id that is not one of these buttons.
bool runPanelButton(HWND panel, int controlId);

// The node lists' labels: the collider, emitter and floater counts, and the fill shape's name.
void showNodeListCounts(HWND panel);
void showFillShapeLabel(HWND panel);

// Sets the slider, checkbox or combo bound to the setting named `setting` (its field's name): a slider
// stores the value and is keyed when ANIMATE is armed, a checkbox is checked for a non-zero value, a combo
// picks the entry that stores the value (running the list's command). NotSet, and nothing changed, when no
// control is bound to the name or the value is not a finite number (for a slider, beyond what typing into
// its box reaches; for a combo, not one of its entries); `why`, when given, then says which.
enum class PanelControlOutcome { NotSet, Set, SetAndKeyed };
PanelControlOutcome setPanelControl(HWND panel, std::string_view setting, double value,
                                    std::string* why = nullptr);
