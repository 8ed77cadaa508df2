// The editor panel is recognised by its section headers; its controls are its child windows, and a label
// is what the control's window text shows.
#include "editor_press.h"

#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "plugin_objects.h"

#include "editor/window/panel_state.h"
#include "platform/os/text.h"
#include "settings/control_table.h"

#include <maxapi.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace kfx::host {
namespace {

std::string windowText(HWND window) {
    WCHAR text[512] = {};
    GetWindowTextW(window, text, 512);
    return os::utf16ToUtf8(text);
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string windowClass(HWND window) {
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    return lowerAscii(os::utf16ToUtf8(name));
}

bool isHeader(HWND window) {
    const int id = GetDlgCtrlID(window);
    return id >= kSectionHeaderIdBase && id < kSectionHeaderIdBase + kPanelSectionSlots &&
           windowClass(window) == "static";
}

// What a user does with a control: clicks it (buttons, checkboxes - the host's custom button answers a
// click with the same BN_CLICKED - and section headers), picks an entry of it (a list) or types a value
// into its box (a slider).
enum class Operation { None, Click, Choose, Type };
Operation operationOf(HWND window) {
    const std::string name = windowClass(window);
    if (name == "button" || name == "custbutton" || isHeader(window)) return Operation::Click;
    if (name == "combobox") return Operation::Choose;
    if (name == "msctls_trackbar32") return Operation::Type;
    return Operation::None;
}

// The text as a reader compares it: runs of white space as one space, no space at either end, lower case;
// "&&" reads as one '&'. On a control a single '&' marks the mnemonic and does not show; in what the scene
// names, it is the '&' the reader saw ("FILL & RESET" names "FILL  &&  RESET").
enum class LabelSource { Control, Scene };
std::string comparableLabel(const std::string& text, LabelSource source) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') {
            const bool doubled = i + 1 < text.size() && text[i + 1] == '&';
            if (doubled)
                ++i;
            else if (source == LabelSource::Control)
                continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

HWND openPanelWindow() {
    for (HWND top : win32::topLevelWindows())
        if (IsWindowVisible(top) && GetDlgItem(top, kSectionHeaderIdBase)) return top;
    return nullptr;
}

// As the user does: the scene's plug-in objects are opened in the modify panel in turn until one (the
// fluid domain) brings up its editor, which stays open when the modify panel moves on.
HWND openEditorPanel(std::string& error) {
    if (const HWND panel = openPanelWindow()) return panel;
    auto* ip = static_cast<IObjParam*>(GetCOREInterface());
    for (INode* node : max::sceneNodes()) {
        Object* object = node->GetObjectRef();
        if (!isPluginObject(object)) continue;
        object->BeginEditParams(ip, 0, nullptr);
        win32::pumpMessages();
        object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
        if (const HWND panel = openPanelWindow()) return panel;
    }
    error = "the editor panel cannot open: the scene has no fluid domain";
    return nullptr;
}

// The window whose text names a control: a slider's or a list's caption, else the control itself.
HWND nameWindow(HWND panel, HWND control) {
    return operationOf(control) == Operation::Click
               ? control
               : GetDlgItem(panel, GetDlgCtrlID(control) + kCaptionIdOffset);
}

// The text a control is named by: its name window's text, for a header its title (after the fold marker).
std::string controlName(HWND panel, HWND control) {
    const std::string text = windowText(nameWindow(panel, control));
    const std::size_t title = isHeader(control) ? text.find("  ") : std::string::npos;
    return title == std::string::npos ? text : text.substr(title + 2);
}

// The name as the reader compares it; a static made with SS_NOPREFIX (a section header) shows its '&'.
std::string comparableName(HWND panel, HWND control) {
    const HWND named = nameWindow(panel, control);
    const bool literal =
        windowClass(named) == "static" && (GetWindowLongPtrW(named, GWL_STYLE) & SS_NOPREFIX);
    return comparableLabel(controlName(panel, control), literal ? LabelSource::Scene : LabelSource::Control);
}

// The controls a user can operate: children of the panel with an operation. A caption stands for its
// slider or list.
std::vector<HWND> operableControls(HWND panel) {
    std::vector<HWND> controls;
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (operationOf(child) != Operation::None) controls.push_back(child);
    return controls;
}

HWND controlByLabel(HWND panel, const std::string& label, std::string& error) {
    const std::string wanted = comparableLabel(label, LabelSource::Scene);
    std::vector<HWND> found;
    for (HWND control : operableControls(panel))
        if (comparableName(panel, control) == wanted) found.push_back(control);
    if (found.size() == 1) return found.front();
    if (found.empty()) {
        error = "the editor panel has no control labelled \"" + label + "\"";
    } else {
        error = "the label \"" + label + "\" names several controls (";
        for (std::size_t i = 0; i < found.size(); ++i)
            error += (i ? ", " : "") + std::to_string(GetDlgCtrlID(found[i]));
        error += "): press one by its id";
    }
    return nullptr;
}

std::vector<std::string> listEntries(HWND list) {
    std::vector<std::string> entries;
    const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[256] = {};
        if (SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(i), 0) < 256)
            SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        entries.push_back(os::utf16ToUtf8(text));
    }
    return entries;
}

// The entry a choice names: its number, or its text - whole, or the words it starts with (an entry
// "STORM SEA  (big, torn, gusty)" is named "storm sea"); -1 with the reason when none or several.
int entryOf(HWND list, const Choice& choice, std::string& error) {
    const std::vector<std::string> entries = listEntries(list);
    const int count = int(entries.size());
    if (const int* number = std::get_if<int>(&choice)) {
        if (*number >= 0 && *number < count) return *number;
        error = "has entries 0 to " + std::to_string(count - 1) + ", not " + std::to_string(*number);
        return -1;
    }
    const std::string wanted = comparableLabel(std::get<std::string>(choice), LabelSource::Scene);
    std::vector<int> whole, starting;
    for (int i = 0; i < count; ++i) {
        const std::string entry = comparableLabel(entries[std::size_t(i)], LabelSource::Scene);
        if (entry == wanted) whole.push_back(i);
        if (entry.size() > wanted.size() && entry.compare(0, wanted.size(), wanted) == 0 &&
            entry[wanted.size()] == ' ')
            starting.push_back(i);
    }
    const std::vector<int>& found = whole.empty() ? starting : whole;
    if (found.size() == 1) return found.front();
    error = found.empty() ? "has no entry \"" + std::get<std::string>(choice) + "\""
                          : "has several entries that begin \"" + std::get<std::string>(choice) +
                                "\": choose one by its number";
    return -1;
}

bool hasDigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// As the mouse does on a header: button down and up at its centre, without a drag.
void clickHeader(HWND header) {
    RECT area{};
    GetClientRect(header, &area);
    const LPARAM centre = MAKELPARAM(area.right / 2, area.bottom / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    SendMessageW(header, WM_LBUTTONUP, 0, centre);
}

} // namespace

bool pressEditorControl(const PressTarget& target, std::string& pressed, std::string& error) {
    const HWND panel = openEditorPanel(error);
    if (!panel) return false;
    HWND control = nullptr;
    if (!target.label.empty()) {
        control = controlByLabel(panel, target.label, error);
        if (!control) return false;
    } else {
        control = GetDlgItem(panel, target.controlId);
        if (!control || operationOf(control) == Operation::None) {
            error = "the editor panel has no control " + std::to_string(target.controlId) +
                    " (a control of a folded section is made when the section opens: press its header first)";
            return false;
        }
    }
    const int id = GetDlgCtrlID(control);
    pressed.assign(1, '"').append(controlName(panel, control)).append("\" (" + std::to_string(id) + ")");
    if (!IsWindowEnabled(control)) {
        error = pressed + " is greyed out";
        return false;
    }
    const Operation operation = operationOf(control);
    const Operation asked = target.choose ? Operation::Choose
                            : target.type ? Operation::Type
                                          : Operation::Click;
    if (asked != operation) {
        static const char* const what[] = {"", "a button: press it without \"choose\" or \"type\"",
                                           "a list: pick an entry with \"choose\"",
                                           "a slider: type its value with \"type\""};
        error = pressed + " is " + what[int(operation)];
        return false;
    }
    switch (operation) {
    case Operation::Click:
        if (isHeader(control))
            clickHeader(control);
        else if (windowClass(control) == "button")
            SendMessageW(control, BM_CLICK, 0, 0);
        else
            SendMessageW(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
        break;
    case Operation::Choose: {
        const int entry = entryOf(control, *target.choose, error);
        if (entry < 0) {
            error = pressed + " " + error;
            return false;
        }
        win32::pickComboItem(control, entry);
        pressed += " chose \"" + listEntries(control)[std::size_t(entry)] + "\"";
        break;
    }
    case Operation::Type: {
        const HWND box = GetDlgItem(panel, id + kValueBoxIdOffset);
        if (!box || !hasDigit(*target.type)) {
            error = pressed + (box ? " takes a number, not \"" + *target.type + "\"" : " has no value box");
            return false;
        }
        // Into the box as the keyboard reaches it: focused, its text selected, typed over, Enter.
        SetFocus(box);
        SendMessageW(box, EM_SETSEL, 0, -1);
        win32::typeText(*target.type);
        win32::pressKey(VK_RETURN);
        pressed += " typed \"" + *target.type + "\", shows \"" + windowText(box) + "\"";
        break;
    }
    case Operation::None:
        break;
    }
    win32::pumpMessages();
    return true;
}

} // namespace kfx::host
