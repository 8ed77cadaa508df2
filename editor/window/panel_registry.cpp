// Registry I/O of the panel's placement and layout. Every failure is silent: what cannot be read leaves the
// defaults (table order, nothing folded, fresh columns, the default rectangle).
#include "editor/window/panel_registry.h"

#include "settings/control_table.h"
#include "editor/window/panel_state.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstring>

namespace {

// The five value names under the panel key; deletePanelLayoutValues removes exactly these five.
constexpr const WCHAR* kPlaceValue = TEXT("PanelPlace");
constexpr const WCHAR* kOrderValue = TEXT("PanelOrder");
constexpr const WCHAR* kFoldedValue = TEXT("PanelFolded");
constexpr const WCHAR* kColumnsValue = TEXT("PanelColumns");
constexpr const WCHAR* kColumnCountValue = TEXT("PanelColCount");
// The REG_SZ read buffer in bytes, that is 8191 WCHARs.
constexpr DWORD kStringBufferBytes = 16382;
// The smallest width and height, in pixels, that restorePanelPlacement accepts for a stored normal
// rectangle.
constexpr int kMinimumPlacedSize = 200;
// Stored column numbers are clamped to this value, and a stored column count must lie between 1
// and this value.
constexpr int kHighestColumn = 64;

// restorePanelPlacement compares the stored value's size with this struct, so a different layout
// would make every stored placement unreadable.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "PanelPlace holds the 44-byte Windows record");

// An open key that closes itself.
class PanelKey {
public:
    // With create, the key is made when missing and opened for writing only; without it, an
    // existing key is opened for reading and writing. On failure get() returns null, and each
    // caller tests for that.
    explicit PanelKey(bool create) {
        const LSTATUS status =
            create ? RegCreateKeyExW(HKEY_CURRENT_USER, kPanelRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                     &key_, nullptr)
                   : RegOpenKeyExW(HKEY_CURRENT_USER, kPanelRegistryKey, 0, KEY_READ | KEY_WRITE, &key_);
        if (status != ERROR_SUCCESS) key_ = nullptr;
    }
    ~PanelKey() {
        if (key_) RegCloseKey(key_);
    }
    // Copying is deleted so that only one object closes the handle.
    PanelKey(const PanelKey&) = delete;
    PanelKey& operator=(const PanelKey&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// A title is the label of the section's row in the control table, converted to UTF-8; a section
// without a row gives the empty string.
std::string sectionTitle(int section) {
    const int row = sectionRowIndex(section);
    return row >= 0 ? kfx::os::utf16ToUtf8(controlRow(row).label) : std::string();
}

// The first of the first 64 sections of the list whose title is `title` (exact, case-sensitive): its section
// number, which indexes the folded flags and column assignments; -1 when none.
int findSection(std::span<const int> sections, const std::string& title) {
    // List entries outside the slot range are skipped rather than matched, because the result
    // indexes fixed-size arrays.
    for (std::size_t i = 0; i < sections.size() && i < std::size_t(kPanelSectionSlots); ++i)
        if (sections[i] >= 0 && sections[i] < kPanelSectionSlots && sectionTitle(sections[i]) == title)
            return sections[i];
    return -1;
}

void writeString(HKEY key, const WCHAR* name, const std::string& text) {
    const kfx::os::WideString wide = kfx::os::utf8ToWide(text);
    // The byte count includes the terminating null.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD((wide.size() + 1) * sizeof(WCHAR)));
}

// Lines are joined with line feeds and no trailing one; readRegistryLines splits at the same
// character.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}

bool listed(std::span<const int> sections, int section) {
    return std::find(sections.begin(), sections.end(), section) != sections.end();
}

} // namespace

std::vector<std::string> readRegistryLines(const WCHAR* valueName) {
    PanelKey key(false);
    if (!key.get()) return {};
    // One unit more than the read buffer, so that a value filling the buffer still gets its terminator.
    std::vector<WCHAR> buffer(kStringBufferBytes / sizeof(WCHAR) + 1, 0);
    DWORD type = 0;
    // The size handed to the query leaves out the extra unit, so the null after the buffer's
    // contents is never overwritten.
    DWORD size = kStringBufferBytes;
    if (RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    std::size_t length = 0;
    // The reported size may count a terminator or stored nulls; the length is capped at the buffer
    // and then cut at the first null.
    const std::size_t units = std::min<std::size_t>(size / sizeof(WCHAR), buffer.size() - 1);
    while (length < units && buffer[length] != 0)
        ++length;
    const std::string text =
        kfx::os::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), length));
    std::vector<std::string> lines;
    // The `<=` test lets the piece after the last line feed be read; "a\n\nb" gives "a" and "b",
    // and the empty middle piece is dropped.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void savePanelPlacement(HWND panel) {
    if (!panel || !IsWindow(panel)) return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(panel, &placement)) return;
    // A zero show command is replaced so that the stored record never reads back as hidden.
    if (placement.showCmd == 0) placement.showCmd = SW_SHOWNORMAL;
    PanelKey key(true);
    if (key.get())
        RegSetValueExW(key.get(), kPlaceValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&placement),
                       sizeof placement);
}

int restorePanelPlacement(HWND panel) {
    WINDOWPLACEMENT placement{};
    {
        PanelKey key(false);
        // The key is closed at the end of this block, before the window is moved.
        if (!key.get()) return 0;
        DWORD type = 0;
        DWORD size = sizeof placement;
        // Only a binary value of exactly one WINDOWPLACEMENT whose own length field agrees counts
        // as stored.
        if (RegQueryValueExW(key.get(), kPlaceValue, nullptr, &type, reinterpret_cast<BYTE*>(&placement),
                             &size) != ERROR_SUCCESS ||
            type != REG_BINARY || size != sizeof placement || placement.length != sizeof placement)
            return 0;
    }
    const bool maximised = placement.showCmd == SW_SHOWMAXIMIZED;
    const RECT& normal = placement.rcNormalPosition;
    // A maximised panel fills the work area of its monitor, which is at least this big; the normal
    // rectangle is what it returns to.
    if (!maximised &&
        (normal.right - normal.left < kMinimumPlacedSize || normal.bottom - normal.top < kMinimumPlacedSize))
        return 0;
    if (maximised) {
        // The maximised size is the work area of the monitor nearest the stored normal rectangle; the
        // placement call resolves that monitor from the workspace rectangle.
        WINDOWPLACEMENT normalOnly = placement;
        // The window is only placed here, hidden; the returned command tells the caller to show it
        // maximised.
        normalOnly.showCmd = SW_HIDE;
        if (!SetWindowPlacement(panel, &normalOnly)) return 0;
        return SW_SHOWMAXIMIZED;
    }
    placement.showCmd = SW_HIDE; // moved only; opening shows it
    // The stored flags are cleared, so only the show command and the rectangles apply.
    placement.flags = 0;
    return SetWindowPlacement(panel, &placement) ? SW_SHOW : 0;
}

void savePanelLayout(std::span<const int> sections) {
    const PanelState& state = panelState();
    std::vector<std::string> order, folded, columns;
    for (const int section : state.sectionOrder) {
        // An entry of the order that is not in the section list is written as an empty line, and
        // readRegistryLines drops empty lines when the order is read back.
        order.push_back(listed(sections, section) ? sectionTitle(section) : std::string());
    }
    for (std::size_t i = 0; i < sections.size() && i < std::size_t(kPanelSectionSlots); ++i) {
        const int section = sections[i];
        if (section < 0 || section >= kPanelSectionSlots) continue;
        const std::string title = sectionTitle(section);
        // Titles, not section numbers, are written, so two sections with the same title both land
        // on the first of them when findSection reads the values back.
        if (state.folded[section]) folded.push_back(title);
        // Only sections with a column assigned are written, each as the title, a tab and the
        // column number.
        if (state.column[section] >= 0)
            columns.push_back(title + '\t' + std::to_string(state.column[section]));
    }
    PanelKey key(true);
    if (!key.get()) return;
    writeString(key.get(), kOrderValue, joinLines(order));
    writeString(key.get(), kFoldedValue, joinLines(folded));
    writeString(key.get(), kColumnsValue, joinLines(columns));
    const DWORD count = DWORD(state.assignedColumnCount);
    RegSetValueExW(key.get(), kColumnCountValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                   sizeof count);
}

void loadPanelLayout(std::span<const int> sections) {
    PanelState& state = panelState();
    // Folds are cleared first, so a missing or unreadable value leaves every section open.
    std::memset(state.folded, 0, sizeof state.folded);
    for (const std::string& title : readRegistryLines(kFoldedValue))
        if (const int section = findSection(sections, title); section >= 0) state.folded[section] = true;

    // The stored order first, each section once; sections it does not name follow in table order.
    std::vector<bool> used(sections.size(), false);
    state.sectionOrder.clear();
    // Each stored title takes the first unused section with that title, so a title listed twice
    // takes two same-titled sections in turn, and a title no longer in the table is skipped.
    for (const std::string& title : readRegistryLines(kOrderValue))
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (!used[i] && sectionTitle(sections[i]) == title) {
                used[i] = true;
                state.sectionOrder.push_back(sections[i]);
                break;
            }
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (!used[i]) state.sectionOrder.push_back(sections[i]);

    // Columns are reset to -1 and the count to 0 before reading, and each early return below
    // leaves them so; stored columns are applied only when a count of 1 to 64 is stored.
    for (int& c : state.column)
        c = -1;
    state.assignedColumnCount = 0;
    DWORD count = 0;
    {
        PanelKey key(false);
        DWORD type = 0;
        DWORD size = sizeof count;
        if (!key.get() ||
            RegQueryValueExW(key.get(), kColumnCountValue, nullptr, &type, reinterpret_cast<BYTE*>(&count),
                             &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof count)
            return;
    }
    if (count < 1 || count > DWORD(kHighestColumn)) return;
    for (const std::string& line : readRegistryLines(kColumnsValue)) {
        const std::size_t tab = line.find('\t');
        // A line needs a tab followed by at least one digit; any other line is skipped.
        if (tab == std::string::npos || tab + 1 >= line.size() || line[tab + 1] < '0' || line[tab + 1] > '9')
            continue;
        int value = 0;
        for (std::size_t i = tab + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
            value = std::min(value * 10 + (line[i] - '0'), kHighestColumn + 1);
        if (const int section = findSection(sections, line.substr(0, tab)); section >= 0)
            state.column[section] = std::min(value, kHighestColumn);
    }
    // The count is set only after the columns have been read.
    state.assignedColumnCount = int(count);
}

void deletePanelLayoutValues() {
    PanelKey key(false);
    if (!key.get()) return;
    // Deleting a value that does not exist fails, and that failure is ignored.
    for (const WCHAR* name : {kPlaceValue, kOrderValue, kFoldedValue, kColumnsValue, kColumnCountValue})
        RegDeleteValueW(key.get(), name);
}
