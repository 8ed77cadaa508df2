// The editor panel is recognised by its section headers; its controls are its child windows, and a label
// is what the control's window text shows.
#include "editor_press.h"

#include "kfx_max_host.h"
#include "kfx_win32_driver.h"
#include "plugin_objects.h"

#include "platform/os/text.h"

#include <maxapi.h>
#include <windows.h>

#include <cctype>
#include <vector>

namespace kfx::host {
namespace {

constexpr int kFirstHeaderId = 4000; // the panel's first section header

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

// Buttons and checkboxes are "Button" windows; the host's custom button answers a click with the same
// BN_CLICKED.
enum class Clickable { No, Button, CustomButton };
Clickable clickable(HWND window) {
    const std::string name = windowClass(window);
    if (name == "button") return Clickable::Button;
    if (name == "custbutton") return Clickable::CustomButton;
    return Clickable::No;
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
        if (IsWindowVisible(top) && GetDlgItem(top, kFirstHeaderId)) return top;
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

HWND controlByLabel(HWND panel, const std::string& label, std::string& error) {
    const std::string wanted = comparableLabel(label, LabelSource::Scene);
    std::vector<HWND> found;
    for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (clickable(child) != Clickable::No &&
            comparableLabel(windowText(child), LabelSource::Control) == wanted)
            found.push_back(child);
    if (found.size() == 1) return found.front();
    if (found.empty()) {
        error = "the editor panel has no button or checkbox labelled \"" + label + "\"";
    } else {
        error = "the label \"" + label + "\" names several controls (";
        for (std::size_t i = 0; i < found.size(); ++i)
            error += (i ? ", " : "") + std::to_string(GetDlgCtrlID(found[i]));
        error += "): press one by its id";
    }
    return nullptr;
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
        if (!control || clickable(control) == Clickable::No) {
            error = "the editor panel has no button or checkbox " + std::to_string(target.controlId);
            return false;
        }
    }
    const int id = GetDlgCtrlID(control);
    pressed = '"';
    pressed += windowText(control);
    pressed += "\" (" + std::to_string(id) + ")";
    if (!IsWindowEnabled(control)) {
        error = pressed + " is greyed out";
        return false;
    }
    if (clickable(control) == Clickable::Button)
        SendMessageW(control, BM_CLICK, 0, 0);
    else
        SendMessageW(panel, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    win32::pumpMessages();
    return true;
}

} // namespace kfx::host
