// Section headers under the mouse and the panel's context menu. A header click folds, a drag of more than
// six pixels moves the section; either way the layout is saved and the panel lays out again.
#include "editor/window/panel_sections.h"

#include "settings/control_table.h"
#include "editor/window/panel_layout.h"
#include "editor/window/panel_registry.h"
#include "editor/window/panel_state.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <string>

namespace {

// Pixels the cursor must move along either axis, with the button down, before a press counts as a
// drag instead of a click.
constexpr int kDragThreshold = 6;
constexpr UINT kPromptRelayoutMs = 1;

// Until the first header is subclassed this is null, and sectionHeaderProc falls back to
// DefWindowProcW.
WNDPROC staticProc = nullptr; // the STATIC class's procedure that every header was subclassed from

// The single header press being tracked: its display position, its starting point in screen
// coordinates, and whether it has become a drag; it is reset after each release.
struct HeaderPress {
    int position = -1;
    POINT start{};
    bool dragging = false;
};
HeaderPress press;

bool slotted(int section) {
    return section >= 0 && section < kPanelSectionSlots;
}

// Both flags are set together with the relayout timer, which fires after 1 ms.
void requestPromptRelayout(HWND panel) {
    PanelState& state = panelState();
    state.relayoutRequested = true;
    state.forcedRelayout = true;
    SetTimer(panel, kPanelRelayoutTimer, kPromptRelayoutMs, nullptr);
}

// Where a dragged header lands: on the header under the cursor, else at the end of the column under it.
void dropSection(HWND panel, POINT screen) {
    PanelState& state = panelState();
    if (press.position < 0 || press.position >= int(state.sectionOrder.size())) return;
    POINT content = screen;
    ScreenToClient(panel, &content);
    // Shifted by the scroll offset into content coordinates, the ones the header rectangles are
    // stored in.
    content.y += state.scrollOffset;
    int target = -1, targetColumn = -1;
    for (const SectionHeaderPlace& header : state.headers) {
        const RECT& r = header.rect;
        // A header whose bottom is -1 reaches down without limit.
        const bool below = r.bottom == -1 || content.y < r.bottom;
        if (content.x >= r.left && content.x < r.right && content.y >= r.top && below) {
            target = header.displayPosition;
            targetColumn = header.column;
            break;
        }
    }
    if (target < 0) {
        // Columns start 12 pixels from the left and repeat every column width plus 16; with a
        // width of 250, x = 300 gives (300 - 12) / 266 = 1, the second column.
        const int pitch = state.columnWidth + 16;
        if (content.x < 12 || pitch <= 0) return;
        targetColumn = (content.x - 12) / pitch;
        if (targetColumn >= state.columnCount) return;
        // Without a section in that column the target is the last position; otherwise it is the
        // position of the last section already there.
        target = int(state.sectionOrder.size()) - 1;
        for (int k = int(state.sectionOrder.size()) - 1; k >= 0; --k) {
            const int section = state.sectionOrder[std::size_t(k)];
            if (slotted(section) && state.column[section] == targetColumn) {
                target = k;
                break;
            }
        }
    }
    const int section = state.sectionOrder[std::size_t(press.position)];
    const int ownColumn = slotted(section) ? state.column[section] : -1;
    // Dropping a section on itself in its own column changes nothing and saves nothing.
    if (target == press.position && targetColumn == ownColumn) return;
    state.sectionOrder.erase(state.sectionOrder.begin() + press.position);
    // After the erase the list is one entry shorter, so the target is clamped to keep the insert
    // in range.
    target = std::min(target, int(state.sectionOrder.size()));
    state.sectionOrder.insert(state.sectionOrder.begin() + target, section);
    if (slotted(section)) state.column[section] = targetColumn;
    state.saveLayoutRequested = true;
    requestPromptRelayout(panel);
}

void askForDefaultOrder(HWND panel) {
    if (MessageBoxW(panel, TEXT("Put every section back to the default order?"), TEXT("KestrineFX Dazuzi"),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    PanelState& state = panelState();
    // The stored values are deleted and the state is emptied, so the next layout starts from table
    // order with no folds and no columns assigned.
    deletePanelLayoutValues();
    std::fill(std::begin(state.folded), std::end(state.folded), false);
    state.sectionOrder.clear();
    std::fill(std::begin(state.column), std::end(state.column), -1);
    state.assignedColumnCount = 0;
    requestPromptRelayout(panel);
}

void setEveryFold(bool folded) {
    // Sections outside the slot range have no fold flag and are skipped.
    for (const int section : panelSections())
        if (slotted(section)) panelState().folded[section] = folded;
}

void scrollToTop(HWND panel) {
    panelState().scrollOffset = 0;
    scrollPanel(panel);
}

// Opens the section when it is folded and scrolls its header to 8 pixels below the top of the view.
void jumpToSection(HWND panel, int section) {
    PanelState& state = panelState();
    if (slotted(section) && state.folded[section]) {
        state.folded[section] = false;
        state.saveLayoutRequested = true;
        // The relayout runs first so that the headers hold their positions after unfolding; the
        // offset set below can be negative, and scrollPanel clamps it.
        relayoutPanel(panel);
    }
    for (const SectionHeaderPlace& header : state.headers)
        if (header.section == section) {
            state.scrollOffset = header.rect.top - 8;
            break;
        }
    scrollPanel(panel);
}

std::u16string foldedCase(const WCHAR* text) {
    std::u16string folded(kfx::os::utf16View(text));
    for (char16_t& c : folded)
        c = char16_t(std::towlower(wint_t(c)));
    return folded;
}

} // namespace

void subclassSectionHeader(HWND header) {
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sectionHeaderProc)));
    // A header that is already subclassed returns sectionHeaderProc itself, which is not stored,
    // so staticProc keeps the STATIC procedure.
    if (previous != sectionHeaderProc) staticProc = previous;
}

LRESULT CALLBACK sectionHeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND panel = GetParent(header);
    switch (message) {
    case WM_LBUTTONDOWN: {
        const int position = GetDlgCtrlID(header) - kSectionHeaderIdBase;
        // A press whose id falls outside the order list goes on to the static procedure.
        if (position < 0 || position >= int(panelState().sectionOrder.size())) break;
        press.position = position;
        GetCursorPos(&press.start);
        press.dragging = false;
        // Capture sends the move and release messages to this header even after the cursor leaves
        // it.
        SetCapture(header);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == header) {
            POINT at{};
            GetCursorPos(&at);
            if (std::abs(at.x - press.start.x) > kDragThreshold ||
                std::abs(at.y - press.start.y) > kDragThreshold)
                press.dragging = true;
            // Once past the threshold the press stays a drag, even when the cursor comes back near
            // its start.
            if (press.dragging) SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == header) {
            ReleaseCapture();
            if (!press.dragging) {
                // A click is posted as WM_COMMAND from the header's id, so the panel handles the
                // fold after this message has returned.
                PostMessageW(panel, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(header), 0),
                             reinterpret_cast<LPARAM>(header));
            } else {
                POINT at{};
                GetCursorPos(&at);
                dropSection(panel, at);
            }
            press = HeaderPress{};
            return 0;
        }
        break;
    case WM_RBUTTONUP:
        // A right click on any header offers to reset the layout to the default order.
        askForDefaultOrder(panel);
        return 0;
    default:
        break;
    }
    return staticProc ? CallWindowProcW(staticProc, header, message, wParam, lParam)
                      : DefWindowProcW(header, message, wParam, lParam);
}

void toggleSectionAt(HWND panel, int displayPosition) {
    PanelState& state = panelState();
    // A display position outside the order list is taken as the section number itself.
    const int section = displayPosition >= 0 && displayPosition < int(state.sectionOrder.size())
                            ? state.sectionOrder[std::size_t(displayPosition)]
                            : displayPosition;
    if (slotted(section)) state.folded[section] = !state.folded[section];
    // Saving is requested even when no fold flag changed.
    state.saveLayoutRequested = true;
    relayoutPanel(panel);
}

void showPanelContextMenu(HWND panel, POINT screenPoint) {
    PanelState& state = panelState();
    // (-1, -1) is the point WM_CONTEXTMENU gives for a menu opened from the keyboard; the menu
    // then opens 20 pixels inside the window's top-left corner.
    if (screenPoint.x == -1 && screenPoint.y == -1) {
        RECT frame{};
        GetWindowRect(panel, &frame);
        screenPoint = POINT{frame.left + 20, frame.top + 20};
    }
    std::vector<int> sections = panelSections();
    // Sections are listed alphabetically, ignoring case, and stable_sort keeps table order among
    // equal titles. Menu ids count up from kMenuFirstSection by position in this sorted list, and
    // the choice maps back through the same list below.
    std::stable_sort(sections.begin(), sections.end(), [](int a, int b) {
        return foldedCase(controlRow(sectionRowIndex(a)).label) <
               foldedCase(controlRow(sectionRowIndex(b)).label);
    });
    const HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, kMenuCollapseAll, TEXT("Collapse all sections"));
    AppendMenuW(menu, MF_STRING, kMenuOpenAll, TEXT("Open all sections"));
    AppendMenuW(menu, MF_STRING, kMenuReflow, TEXT("Re-flow columns (re-balance, keeps the order)"));
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (std::size_t n = 0; n < sections.size(); ++n) {
        const int section = sections[n];
        kfx::os::WideString item =
            kfx::os::utf8ToWide(slotted(section) && state.folded[section] ? "[+]  " : "       ");
        item += sectionMenuText(section);
        AppendMenuW(menu, MF_STRING, kMenuFirstSection + n, item.c_str());
    }
    // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; 0 means the menu was
    // dismissed.
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screenPoint.x,
                                            screenPoint.y, 0, panel, nullptr));
    DestroyMenu(menu);
    switch (chosen) {
    case 0:
        return;
    case kMenuCollapseAll:
    case kMenuOpenAll:
        setEveryFold(chosen == kMenuCollapseAll);
        state.saveLayoutRequested = true;
        relayoutPanel(panel);
        scrollToTop(panel);
        return;
    case kMenuReflow:
        // Re-flow leaves the order and the folds as they are and only asks the next layout to
        // assign the columns afresh.
        state.resetColumnsRequested = true;
        relayoutPanel(panel);
        scrollToTop(panel);
        return;
    default:
        // The lower-bound test comes first, so the unsigned subtraction cannot wrap.
        if (chosen >= kMenuFirstSection && chosen - kMenuFirstSection < sections.size())
            jumpToSection(panel, sections[chosen - kMenuFirstSection]);
    }
}
