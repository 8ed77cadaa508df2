// A scene's press: the editor panel opened as a user opens it (the fluid domain in the modify panel) when
// it is not open, and one of its buttons or checkboxes clicked, found by control id or by its label.
#pragma once

#include <string>

namespace kfx::host {

// What to click: a control id, or (when not empty) the text on the control. Labels match without regard
// to case, runs of spaces or the '&' of keyboard mnemonics ("FILL & RESET" finds "FILL  &&  RESET").
struct PressTarget {
    int controlId = 0;
    std::string label;
};

// Clicks the control through the window system, as the mouse would: a checkbox toggles and the editor
// window receives BN_CLICKED. `pressed` receives the control's text and id. False with the reason in
// `error` when the panel cannot open, no button or checkbox has that id or label, a label names several,
// or the control is greyed out.
bool pressEditorControl(const PressTarget& target, std::string& pressed, std::string& error);

} // namespace kfx::host
