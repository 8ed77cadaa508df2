// Makes or re-places the child windows of one panel section from its control rows: fixed offsets, sizes and
// heights per kind, fonts from the panel's set, values from the bindings.
#include "editor/window/section_builder.h"

#include "editor/presets/combo_contents.h"
#include "editor/controls/panel_view.h"
#include "settings/control_bindings.h"
#include "editor/commands/force_map_drop.h"
#include "editor/window/panel_fonts.h"
#include "editor/commands/value_edits.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kFillAndResetButton = 2065; // painted by the panel
constexpr int kForceMapButton = 2440;     // the host's button, a drop target for maps
constexpr int kStatusLabel = 2066;
constexpr int kComboDroppedHeight = 220;
constexpr int kValueBoxRoom = 64;      // a slider's caption leaves its value box this much of the column
constexpr int kCheckboxTextInset = 18; // the box and the gap before a checkbox's text
constexpr int kButtonTextInset = 8;    // a push button's frame and margins, both sides together

// Checkboxes that show their setting from the start; the refresh after every build sets all of them.
constexpr int kCheckedAtCreation[] = {2018, 2019, 2020, 2037, 2046, 2060, 2061, 2062, 2063,
                                      2064, 2077, 2098, 2313, 2314, 2326, 2340, 2341, 2342,
                                      2343, 2344, 2345, 2346, 2348, 2500, 2553};
static_assert(std::is_sorted(std::begin(kCheckedAtCreation), std::end(kCheckedAtCreation)));

class Placer {
public:
    explicit Placer(const SectionBuild& build) : build_(build) {}

    // The window with this id: made, or in reuse mode the existing one moved there and shown. Recorded in
    // the placed-control list either way. `made` tells whether it is new.
    HWND place(LPCWSTR className, const WCHAR* text, DWORD style, int id, RECT at, HFONT font, bool* made) {
        const int w = at.right - at.left;
        const int h = at.bottom - at.top;
        HWND hwnd = build_.reuse ? GetDlgItem(build_.panel, id) : nullptr;
        *made = hwnd == nullptr;
        if (hwnd) {
            SetWindowPos(hwnd, nullptr, at.left, at.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
            ShowWindow(hwnd, SW_SHOW);
        } else {
            hwnd = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top, w, h,
                                   build_.panel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                   nullptr);
            SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
        if (build_.placed) build_.placed->push_back({hwnd, at.left, at.top, w, h, true});
        return hwnd;
    }
    HWND place(LPCWSTR className, const WCHAR* text, DWORD style, int id, RECT at, HFONT font) {
        bool made = false;
        return place(className, text, style, id, at, font, &made);
    }

    // A folded section's members keep their windows in reuse mode, hidden.
    void hideMember(const ControlRow& row) {
        for (const int id :
             {row.controlId, row.controlId + kCaptionIdOffset, row.controlId + kValueBoxIdOffset})
            if (const HWND hwnd = GetDlgItem(build_.panel, id)) ShowWindow(hwnd, SW_HIDE);
    }

private:
    const SectionBuild& build_;
};

RECT box(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}

// A text wrapped at `width` in `font` (format: the control's prefix handling), as DrawText wraps it: its
// widest line (a word wider than the width stays whole) and the pixels it takes beyond its first line.
struct WrappedText {
    int widest = 0, extraHeight = 0;
};

WrappedText wrapText(HFONT font, const WCHAR* text, int width, UINT format) {
    if (!text || !font) return {};
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT line{0, 0, width, 0};
    DrawTextW(dc, TEXT("Ag"), -1, &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    RECT all{0, 0, width, 0};
    DrawTextW(dc, text, -1, &all, DT_CALCRECT | DT_WORDBREAK | format);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    const int lineHeight = std::max(1, int(line.bottom - line.top));
    const int lines = std::max(1, (int(all.bottom - all.top) + lineHeight - 1) / lineHeight);
    return {int(all.right - all.left), (lines - 1) * lineHeight};
}

// A push button's font: the bold button font, or the normal one when a word of its caption (a run of
// names joined by slashes) is wider than the button in bold.
HFONT buttonFont(const ControlRow& row, int width) {
    const PanelFonts& fonts = createPanelFonts();
    const int room = width - kButtonTextInset;
    return wrapText(fonts.button, row.label, room, 0).widest > room ? fonts.normal : fonts.button;
}

} // namespace

kfx::os::WideString shownLabelText(const ControlRow& row) {
    if (const HWND panel = editorPanelWindow())
        if (const HWND label = GetDlgItem(panel, row.controlId)) {
            kfx::os::WideString text(std::size_t(GetWindowTextLengthW(label)) + 1, u'\0');
            text.resize(std::size_t(GetWindowTextW(label, text.data(), int(text.size()))));
            if (!text.empty()) return text;
        }
    return row.label;
}

int rowTextExtraHeight(const ControlRow& row, int width) {
    const PanelFonts& fonts = createPanelFonts();
    switch (row.kind) {
    case ControlKind::Section:
        return wrapText(fonts.header, sectionHeaderText(row.section, false).c_str(), width, DT_NOPREFIX)
            .extraHeight;
    case ControlKind::Slider:
        return wrapText(fonts.normal, row.label, width - kValueBoxRoom, 0).extraHeight;
    case ControlKind::Checkbox:
        return wrapText(isHeavyControl(row.controlId) ? fonts.emphasis : fonts.normal, row.label,
                        width - kCheckboxTextInset, 0)
            .extraHeight;
    case ControlKind::Button:
        // The force map's button shows the map's name, set when it changes, on one line.
        return row.controlId == kFillAndResetButton || row.controlId == kForceMapButton
                   ? 0
                   : wrapText(buttonFont(row, width), row.label, width - kButtonTextInset, 0).extraHeight;
    case ControlKind::Label:
        return wrapText(fonts.normal, shownLabelText(row).c_str(), width, 0).extraHeight;
    case ControlKind::Combo:
        return wrapText(fonts.normal, row.label, width, 0).extraHeight;
    }
    return 0;
}

int labelWindowHeight(const ControlRow& row, int width) {
    return 17 + rowTextExtraHeight(row, width);
}

int controlRowHeight(const ControlRow& row, int width) {
    return controlRowHeight(row.kind) + rowTextExtraHeight(row, width);
}

int controlRowHeight(ControlKind kind) {
    switch (kind) {
    case ControlKind::Section:
        return 81;
    case ControlKind::Slider:
        return 42;
    case ControlKind::Checkbox:
        return 23;
    case ControlKind::Button:
        return 39;
    case ControlKind::Label:
        return 20;
    case ControlKind::Combo:
        return 43;
    }
    return 0;
}

int buildSectionControls(const SectionBuild& build, int firstRow, int rowCount, int top) {
    const PanelFonts& fonts = createPanelFonts();
    Placer placer(build);
    const int x = build.x;
    const int w = build.width;
    int y = top;
    bool skipping = false;
    for (int index = firstRow; index < firstRow + rowCount && index < kControlRowCount; ++index) {
        const ControlRow& row = controlRow(index);
        if (row.kind == ControlKind::Section) {
            skipping = build.folded;
            if (build.headers)
                build.headers->push_back(
                    {RECT{x - 5, y + 56, x + w + 5, -1}, build.displayPosition, row.section, build.column});
            // No mnemonic prefix: a title's '&' is shown as itself.
            const kfx::os::WideString text = sectionHeaderText(row.section, build.folded);
            bool made = false;
            const int extra = rowTextExtraHeight(row, w);
            const HWND header = placer.place(TEXT("STATIC"), text.c_str(), SS_NOTIFY | SS_NOPREFIX,
                                             kSectionHeaderIdBase + build.displayPosition,
                                             box(x, y + 60, w, 17 + extra), fonts.header, &made);
            if (!made) SetWindowTextW(header, text.c_str());
            if (made && build.subclassHeader) build.subclassHeader(header);
            y += controlRowHeight(row.kind) + extra;
            continue;
        }
        if (skipping) {
            if (build.reuse) placer.hideMember(row);
            continue;
        }
        // A text longer than its place wraps onto more lines, and the row grows by them.
        const int extra = rowTextExtraHeight(row, w);
        bool made = false;
        switch (row.kind) {
        case ControlKind::Slider: {
            placer.place(TEXT("STATIC"), row.label, 0, row.controlId + kCaptionIdOffset,
                         box(x, y, w - kValueBoxRoom, 15 + extra), fonts.normal);
            const HWND valueBox = placer.place(TEXT("EDIT"), TEXT(""), ES_RIGHT | ES_AUTOHSCROLL,
                                               row.controlId + kValueBoxIdOffset,
                                               box(x + w - 60, y - 1, 60, 17), fonts.normal, &made);
            if (made) subclassValueBox(valueBox);
            const HWND trackbar = placer.place(TRACKBAR_CLASSW, nullptr, TBS_HORZ | TBS_NOTICKS,
                                               row.controlId, box(x, y + 17 + extra, w, 22), fonts.normal);
            setSliderRange(trackbar, row);
            SendMessageW(trackbar, TBM_SETPOS, TRUE, sliderPosition(row));
            showControlValue(build.panel, row);
            break;
        }
        case ControlKind::Checkbox: {
            const HWND checkbox =
                placer.place(TEXT("BUTTON"), row.label, BS_AUTOCHECKBOX | BS_MULTILINE, row.controlId,
                             box(x, y, w, 19 + extra),
                             isHeavyControl(row.controlId) ? fonts.emphasis : fonts.normal, &made);
            if (made && std::binary_search(std::begin(kCheckedAtCreation), std::end(kCheckedAtCreation),
                                           row.controlId))
                SendMessageW(checkbox, BM_SETCHECK,
                             checkboxSetting(row.controlId) ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        }
        case ControlKind::Button: {
            const HWND button = placer.place(
                row.controlId == kForceMapButton ? TEXT("CustButton") : TEXT("BUTTON"), row.label,
                row.controlId == kFillAndResetButton ? BS_OWNERDRAW : BS_PUSHBUTTON | BS_MULTILINE,
                row.controlId, box(x, y + 3, w, 30 + extra),
                row.controlId == kForceMapButton ? fonts.button : buttonFont(row, w), &made);
            if (made && row.controlId == kForceMapButton) attachForceMapDropTarget(build.panel, button);
            break;
        }
        case ControlKind::Label: {
            const HWND label = placer.place(TEXT("STATIC"), row.label, 0, row.controlId,
                                            box(x, y, w, labelWindowHeight(row, w)), fonts.normal);
            if (row.controlId == kStatusLabel && build.statusLine) *build.statusLine = label;
            break;
        }
        case ControlKind::Combo: {
            placer.place(TEXT("STATIC"), row.label, 0, row.controlId + kCaptionIdOffset,
                         box(x, y, w, 15 + extra), fonts.normal);
            const HWND combo =
                placer.place(TEXT("COMBOBOX"), nullptr, CBS_DROPDOWNLIST | WS_VSCROLL, row.controlId,
                             box(x, y + 17 + extra, w, kComboDroppedHeight), fonts.normal, &made);
            if (made) fillControlCombo(combo, row.controlId);
            break;
        }
        default:
            continue;
        }
        y += controlRowHeight(row.kind) + extra;
    }
    return y;
}
