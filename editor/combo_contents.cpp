// The drop-down lists' entries: foam preset names, substance rows with their density, colour channels;
// and the selection that follows the stored index of each.
#include "editor/combo_contents.h"

#include "editor/material_library.h"
#include "object/settings/settings_record.h"
#include "particles/material_table.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// These ids match the ones the header documents for fillControlCombo.
constexpr int kSubstanceCombo = 2438;
constexpr int kFoamPresetCombo = 2458;
constexpr int kLibraryCombo = 2464;
constexpr int kChannelCombo = 2484;

// In the order of the foam presets' value columns.
constexpr const WCHAR* kFoamPresetNames[] = {
    TEXT("THIN LACE  (delicate film, small cells)"), TEXT("OCEAN SURF  (lace that lingers)"),
    TEXT("STORM SEA  (big, torn, gusty)"),           TEXT("WATERFALL  (curtain + heavy mist)"),
    TEXT("RIVER RAPIDS  (streaky, fast)"),           TEXT("SPLASH / IMPACT  (short and violent)"),
    TEXT("CARBONATED  (champagne, bubbles up)"),     TEXT("BATH FOAM  (dense, sticky, slow)"),
    TEXT("SPINDRIFT  (wind-blown mist only)"),       TEXT("WATERLINE FROTH  (thin film, quiet)"),
    TEXT("MILK / CREAM  (fine, opaque, tight)"),
};
// The count comes from the names, and the assert ties it to the preset value columns, so adding a
// name without a column stops the build.
constexpr int kFoamPresetCount = int(std::size(kFoamPresetNames));
static_assert(kFoamPresetCount == 11);

// Entry i inspects channel i - 1, e.g. entry 3 is Vorticity (channel 2); entry 0 stores no
// channel.
constexpr ChannelEntry kChannelEntries[kChannelEntryCount] = {
    {TEXT("FOLLOW COLOUR MODE  (checkboxes decide)"), -1},
    {TEXT("Speed  (|velocity|)"), 0},
    {TEXT("Temperature  (0..1)"), 1},
    {TEXT("Vorticity  (curl magnitude)"), 2},
    {TEXT("Density  (local packing)"), 3},
    {TEXT("Tear risk  (stretch)"), 4},
};

// Any out-of-range index falls back to entry 0, e.g. stored 11 with 11 entries gives 0, as does
// -1.
int indexOrFirst(int stored, int count) {
    return stored >= 0 && stored < count ? stored : 0;
}

// Entries go in the order given, so an entry's position is the index the settings store.
void addEntry(HWND combo, const WCHAR* text) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

} // namespace

// For the Channel combo the stored channel is clamped to -1..4 and shifted by one, e.g. 7 gives
// entry 5 and -3 gives entry 0. Unknown ids give -1.
int comboSelection(int controlId) {
    const SimSettings& s = simSettings();
    switch (controlId) {
    case kSubstanceCombo:
        return indexOrFirst(s.substance, kSubstanceKinds);
    case kFoamPresetCombo:
        return indexOrFirst(s.foamPresetIndex, kFoamPresetCount);
    case kLibraryCombo:
        return indexOrFirst(s.libraryIndex, kLibraryEntryCount);
    case kChannelCombo:
        return std::clamp(s.activeDebugChannel, -1, kChannelEntryCount - 2) + 1;
    default:
        return -1;
    }
}

// Unlike comboSelection there is no fallback: a value with no entry gives -1.
int comboEntryOfSetting(int controlId, int value) {
    int count = 0;
    switch (controlId) {
    case kSubstanceCombo:
        count = kSubstanceKinds;
        break;
    case kFoamPresetCombo:
        count = kFoamPresetCount;
        break;
    case kLibraryCombo:
        count = kLibraryEntryCount;
        break;
    case kChannelCombo:
        // The first entry follows the colour mode and stores no channel.
        return value >= 0 && value + 1 < kChannelEntryCount ? value + 1 : -1;
    default:
        return -1;
    }
    // E.g. a foam value of 11 with 11 presets gives -1, not 0.
    return value >= 0 && value < count ? value : -1;
}

// Each substance row shows its name and its density to two decimals, e.g. a density of 1 shows as
// "(density 1.00)". The name is converted to UTF-8 for formatting and back to wide text for the
// combo.
bool fillControlCombo(HWND combo, int controlId) {
    switch (controlId) {
    case kSubstanceCombo:
        for (const SubstancePreset& preset : substanceTable) {
            const std::string text = kfx::os::formatText(
                "%s   (density %.2f)", kfx::os::utf16ToUtf8(preset.name).c_str(), double(preset.density));
            addEntry(combo, kfx::os::utf8ToWide(text).c_str());
        }
        break;
    case kFoamPresetCombo:
        for (const WCHAR* name : kFoamPresetNames)
            addEntry(combo, name);
        break;
    case kLibraryCombo:
        addLibraryEntries(combo);
        break;
    case kChannelCombo:
        for (const ChannelEntry& entry : kChannelEntries)
            addEntry(combo, entry.name);
        break;
    default:
        return false;
    }
    // Selection is set only after filling, so the index refers to the entries just added.
    SendMessageW(combo, CB_SETCURSEL, WPARAM(comboSelection(controlId)), 0);
    return true;
}

// Out-of-range entries clamp to the ends, e.g. -1 gives the follow-mode entry and 9 gives Tear
// risk.
const ChannelEntry& channelEntry(int entry) {
    return kChannelEntries[std::clamp(entry, 0, kChannelEntryCount - 1)];
}
