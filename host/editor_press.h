// A scene's press: the editor panel opened as a user opens it (the fluid domain in the modify panel) when
// it is not open, and one of its controls operated, found by control id or by its label: a button,
// checkbox or section header clicked, a list's entry picked, a value typed into a slider's box.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace kfx::host {

// An entry of a list: its number from 0, or its text (whole, or the words it begins with).
using Choice = std::variant<int, std::string>;

// What to operate: a control id, or (when not empty) the control's text - a button's or checkbox's text,
// a slider's or list's caption, a section's title. Labels match without regard to case, runs of spaces
// or the '&' of keyboard mnemonics ("FILL & RESET" finds "FILL  &&  RESET"). A list takes `choose`, a
// slider `type` (the text typed into its value box); a button, checkbox or header neither.
struct PressTarget {
    int controlId = 0;
    std::string label;
    std::optional<Choice> choose;
    std::optional<std::string> type;
};

// Operates the control through the window system, as the hand would: a click (a checkbox toggles and the
// editor window receives BN_CLICKED; a header folds or unfolds its section), a pick in the list (the
// window receives CBN_SELCHANGE), or the box focused, typed over and Enter pressed. Returns once the
// command and the messages it posted are handled. `pressed` receives the control's name and id, and what
// was chosen or typed. False with the reason in `error` when the panel cannot open, no control has that
// id or label, a label names several, the control is greyed out, or the operation does not fit it (a
// list without an entry, a slider without a number).
bool pressEditorControl(const PressTarget& target, std::string& pressed, std::string& error);

} // namespace kfx::host
