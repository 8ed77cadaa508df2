// The support report's MACHINE section and its list of every panel control with its value.
#include "editor/reports/support_report.h"

#include "editor/controls/panel_view.h"
#include "settings/control_bindings.h"
#include "settings/control_table.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <plugapi.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kPluginVersion = "v4.60";
// The two caps boundedLine applies to each control line: first in UTF-16 units, then in UTF-8
// bytes.
constexpr std::size_t kControlLineUnits = 600;
constexpr std::size_t kControlLineBytes = 2048;
// Upper bounds on the text taken from a combo's selection and from a label window, in UTF-16
// units.
constexpr int kComboTextUnits = 200;
constexpr int kLabelTextUnits = 300;

// A REG_SZ value of the Windows version key, at most `bytes` bytes; "?" when it cannot be read.
std::string windowsVersionValue(const WCHAR* name, DWORD bytes) {
    // Any failure gives "?": opening the key, reading the value, or a value that is not REG_SZ.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TEXT("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"), 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return "?";
    // The buffer holds one unit more than `bytes` allows. The read is limited to `bytes`, so a
    // terminator position always exists after the data.
    std::u16string value(bytes / sizeof(char16_t) + 1, u'\0');
    DWORD type = 0, size = bytes;
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return "?";
    // `size` comes back in bytes. 20 bytes become 10 units, and never more than the buffer minus
    // its spare unit.
    value.resize(std::min<std::size_t>(size / sizeof(char16_t), value.size() - 1));
    // The stored text need not end with its terminator; it ends at the first one when it has one.
    value.resize(std::u16string_view(value.c_str()).size());
    return kfx::os::utf16ToUtf8(value);
}

std::string windowText(HWND control, int units) {
    std::u16string text(std::size_t(units) + 1, u'\0');
    const int length = GetWindowTextW(control, reinterpret_cast<WCHAR*>(text.data()), units + 1);
    // A zero or negative length gives an empty string, so a failed read of a label simply writes
    // no line.
    text.resize(std::size_t(std::max(length, 0)));
    return kfx::os::utf16ToUtf8(text);
}

std::string comboSelection(HWND panel, int controlId) {
    HWND combo = panel ? GetDlgItem(panel, controlId) : nullptr;
    // No panel or no combo is treated exactly like CB_ERR. Both produce "(nothing selected)"
    // without sending any further messages.
    const LRESULT index = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (index < 0) return "(nothing selected)";
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length < 0) return "(nothing selected)";
    std::u16string text(std::size_t(length) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
    // Cut at the first terminator and then at 200 units, whichever comes first.
    text.resize(std::min<std::size_t>(std::u16string_view(text.c_str()).size(), kComboTextUnits));
    return kfx::os::utf16ToUtf8(text);
}

// The line of one row, empty for a row that writes none.
std::string controlLine(const ControlRow& row, HWND panel) {
    const std::string label = kfx::os::utf16ToUtf8(row.label);
    // The returned line starts with CRLF, so each section header sits after a blank line. Sections
    // are handled before the control-id test, since a section row does not need a control id to be
    // written.
    if (row.kind == ControlKind::Section) return "\r\n[" + label + "]";
    if (row.controlId <= 0) return {};
    switch (row.kind) {
    case ControlKind::Combo:
        return kfx::os::formatText("  %-58s %s", label.c_str(), comboSelection(panel, row.controlId).c_str());
    case ControlKind::Slider:
        // The float slot is tried first. A slider bound to neither a float nor an int slot still
        // gets a line, marked "<no slot>".
        if (const float* value = settingFloatSlot(row.controlId))
            return kfx::os::formatText("  %-58s %.4f", label.c_str(), double(*value));
        if (const int32_t* value = settingIntSlot(row.controlId))
            return kfx::os::formatText("  %-58s %d", label.c_str(), *value);
        return kfx::os::formatText("  %-58s <no slot>", label.c_str());
    case ControlKind::Checkbox: {
        // Without an open panel, a checkbox's state is unknown and is shown as "?".
        const char* state = !panel                                                    ? "?"
                            : IsDlgButtonChecked(panel, row.controlId) == BST_CHECKED ? "ON"
                                                                                      : "off";
        return kfx::os::formatText("  %-58s %s", label.c_str(), state);
    }
    case ControlKind::Button:
        return kfx::os::formatText("  %-58s %s", label.c_str(), "[button]");
    case ControlKind::Label: {
        HWND control = panel ? GetDlgItem(panel, row.controlId) : nullptr;
        const std::string text = control ? windowText(control, kLabelTextUnits) : std::string();
        // A label with no text, or one whose window is missing, writes no line.
        return text.empty() ? std::string() : "  > " + text;
    }
    default:
        return {};
    }
}

// A line as the report's fixed buffers hold it: 600 UTF-16 units, then at most 2,048 bytes of UTF-8.
std::string boundedLine(const std::string& line) {
    std::u16string wide = kfx::os::utf8ToUtf16(line);
    // A line of 600 units or more is cut to 599. A high surrogate left at the end is dropped, so
    // no unpaired half of a character remains.
    if (wide.size() >= kControlLineUnits) {
        wide.resize(kControlLineUnits - 1);
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) wide.pop_back();
    }
    std::string utf8 = kfx::os::utf16ToUtf8(wide);
    if (utf8.size() > kControlLineBytes) {
        std::size_t cut = kControlLineBytes;
        // A UTF-8 continuation byte has 10 as its top bits. Stepping back over such bytes puts the
        // cut on a character's first byte, and resize then drops that whole character rather than
        // part of it.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.resize(cut);
    }
    return utf8;
}

} // namespace

void writeMachineSection(ReportText& out) {
    out.line("--- MACHINE ---");
    out.line("  OS            %s  build %s", windowsVersionValue(TEXT("ProductName"), 256).c_str(),
             windowsVersionValue(TEXT("CurrentBuild"), 128).c_str());
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    // If the memory query fails, both RAM figures print as 0.0 GB.
    if (!GlobalMemoryStatusEx(&memory)) memory.ullTotalPhys = memory.ullAvailPhys = 0;
    constexpr double kGiB = double(1ull << 30);
    out.line("  CPU           %u logical cores\r\n  RAM           %.1f GB total, %.1f GB free",
             unsigned(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS)), double(memory.ullTotalPhys) / kGiB,
             double(memory.ullAvailPhys) / kGiB);
    out.line("  GPU           %s", getDeviceName());
    int runtime = 0, driver = 0;
    getCudaVersions(runtime, driver);
    // The versions are encoded as major times 1000 plus minor times 10, so 12040 prints as 12.4.
    // Zero prints as 0.0.
    out.line("  CUDA          runtime %d.%d, driver %d.%d", runtime / 1000, (runtime % 1000) / 10,
             driver / 1000, (driver % 1000) / 10);
    // A driver of 0 means no version was read, and it does not trigger the warning.
    if (driver > 0 && driver < runtime)
        out.line("  ^ THE DRIVER IS OLDER THAN THE RUNTIME THIS PLUGIN WAS BUILT AGAINST. That combination "
                 "fails in "
                 "ways that look like anything at all. Update the NVIDIA driver first.");
    out.line("  built for     3ds Max SDK %d.%d", MAX_RELEASE / 1000, (MAX_RELEASE % 1000) / 100);
    out.line("  Plugin        %s   built %s %s", kPluginVersion, __DATE__, __TIME__);
}

void writeEveryControl(ReportText& out) {
    out.blankLine();
    out.line("--- EVERY CONTROL, AND WHAT IT IS SET TO ---");
    out.line(
        "(generated from the panel's own tables - a control added later appears here with no code change)");
    HWND panel = editorPanelWindow();
    for (const ControlRow& row : controlTable()) {
        // The line is passed as a %s argument, so a '%' in a label or a combo's text is printed
        // rather than read as a format. Rows that produce empty lines are skipped.
        const std::string line = boundedLine(controlLine(row, panel));
        if (!line.empty()) out.line("%s", line.c_str());
    }
}
