// The drop-down lists: their entries, and the entry that shows each stored index, out-of-range ones
// included.
#include "editor/presets/combo_contents.h"
#include "editor_test_support.h"
#include "particles/material_table.h"
#include "platform/os/format_text.h"

namespace {

// Reads one entry's text through `CB_GETLBTEXT` into a 128-character buffer and returns it as
// UTF-8.
std::string entryText(HWND combo, int entry) {
    WCHAR text[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text));
    return kfx::os::utf16ToUtf8(text);
}

} // namespace

// A stored index past the last entry (15 of 15, 11 of 11) selects entry 0. The channel entry is
// the stored channel plus one, so -1 selects entry 0 and 4 selects entry 5.
TEST_F(EditorTest, CombosListTheirEntriesAndSelectTheStoredOne) {
    const struct {
        const char* name;
        int controlId;
        const char* field;
        int stored;
        int entries;
        int selected;
    } cases[] = {
        {"substance", 2438, "substance", 3, 15, 3},
        {"substance out of range", 2438, "substance", 15, 15, 0},
        {"foam preset", 2458, "foamPresetIndex", 10, 11, 10},
        {"foam preset out of range", 2458, "foamPresetIndex", 11, 11, 0},
        {"channel following the colour mode", 2484, "activeDebugChannel", -1, 6, 0},
        {"channel", 2484, "activeDebugChannel", 4, 6, 5},
    };
    for (const auto& c : cases) {
        const HWND combo = child(TEXT("COMBOBOX"), CBS_DROPDOWNLIST, c.controlId);
        // Written before the fill, because the fill selects the entry of the value stored at that
        // moment.
        writeField(c.field, c.stored);
        ASSERT_TRUE(fillControlCombo(combo, c.controlId)) << c.name;
        EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), c.entries) << c.name;
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.selected) << c.name;
        DestroyWindow(combo);
    }
    // A library index of 99 still selects entry 0, and id 2006, which is not a combo, reports -1.
    simSettings().libraryIndex = 99;
    EXPECT_EQ(comboSelection(2464), 0);
    EXPECT_EQ(comboSelection(2006), -1);
}

TEST_F(EditorTest, ComboEntriesReadAsTheUserSeesThem) {
    const HWND substance = child(TEXT("COMBOBOX"), CBS_DROPDOWNLIST, 2438);
    fillControlCombo(substance, 2438);
    // A substance entry is its name followed by three spaces and its density to two decimals.
    const std::string first = entryText(substance, 0);
    EXPECT_EQ(first, kfx::os::utf16ToUtf8(substanceTable[0].name) +
                         kfx::os::formatText("   (density %.2f)", double(substanceTable[0].density)));
    const HWND foam = child(TEXT("COMBOBOX"), CBS_DROPDOWNLIST, 2458);
    fillControlCombo(foam, 2458);
    EXPECT_EQ(entryText(foam, 0), "THIN LACE  (delicate film, small cells)");
    EXPECT_EQ(entryText(foam, 10), "MILK / CREAM  (fine, opaque, tight)");
    const HWND channel = child(TEXT("COMBOBOX"), CBS_DROPDOWNLIST, 2484);
    fillControlCombo(channel, 2484);
    // Entry 0 stands for channel -1, so each entry's channel is one below its position.
    for (int entry = 0; entry < kChannelEntryCount; ++entry) {
        EXPECT_EQ(entryText(channel, entry), kfx::os::utf16ToUtf8(channelEntry(entry).name));
        EXPECT_EQ(channelEntry(entry).channel, entry - 1);
    }
    // Id 2465 gets no contents, so the fill reports false.
    EXPECT_FALSE(fillControlCombo(channel, 2465));
}
