// The material library's table, written once, its entries, and the selection of one.
#include "editor/presets/material_library.h"

#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <iterator>

namespace {

// name, base, viscosity, yield flow, cohesion, separation, damping, granular (yield stress, grain cohesion,
// internal friction, compaction), thermal, whitewater, IOR, colour, fog, gloss, glow.
// clang-format off
constexpr LibraryEntry kLibrary[] = {
    {u"WATER  Fresh water", 0, 0.6, 0, 0.15, 1, 0.02, 0, 0, 0, 0, 0, 0, 1, 1.33, 180, 220, 240, 0.15, 1, 0},
    {u"WATER  Sea water", 7, 0.7, 0, 0.18, 1, 0.03, 0, 0, 0, 0, 0, 0, 1, 1.34, 120, 190, 200, 0.35, 1, 0},
    {u"WATER  Muddy river", 0, 2.5, 0, 0.3, 1, 0.05, 0, 0, 0, 0, 0, 0, 1, 1.35, 110, 85, 55, 1.6, 0.7, 0},
    {u"WATER  Pool (chlorinated)", 1, 0.6, 0, 0.15, 1, 0.02, 0, 0, 0, 0, 0, 0, 1, 1.33, 140, 225, 235, 0.2, 1, 0},
    {u"WATER  Rain / thin spray", 0, 0.3, 0, 0.08, 1, 0.01, 0, 0, 0, 0, 0, 0, 1, 1.33, 200, 230, 245, 0.06, 1, 0},
    {u"DRINK  Beer", 8, 1.1, 0, 0.22, 1, 0.03, 0, 0, 0, 0, 0, 0, 1, 1.34, 235, 175, 60, 0.85, 0.95, 0},
    {u"DRINK  Red wine", 1, 0.9, 0, 0.2, 1, 0.03, 0, 0, 0, 0, 0, 0, 0, 1.35, 120, 15, 30, 2.2, 0.98, 0},
    {u"DRINK  Milk", 1, 1.3, 0, 0.28, 1, 0.04, 0, 0, 0, 0, 0, 0, 0, 1.35, 250, 248, 242, 3.2, 0.85, 0},
    {u"DRINK  Coffee", 1, 0.8, 0, 0.2, 1, 0.03, 0, 0, 0, 0, 0, 0, 1, 1.34, 70, 40, 25, 2.4, 0.95, 0},
    {u"DRINK  Orange juice", 1, 1.4, 0, 0.26, 1, 0.04, 0, 0, 0, 0, 0, 0, 1, 1.35, 240, 140, 30, 1.9, 0.88, 0},
    {u"DRINK  Cola (carbonated)", 1, 0.8, 0, 0.2, 1, 0.03, 0, 0, 0, 0, 0, 0, 1, 1.35, 60, 30, 20, 2.6, 0.96, 0},
    {u"BODY   Blood", 1, 3.5, 0, 0.4, 1, 0.06, 0, 0, 0, 0, 0, 0, 0, 1.38, 110, 10, 12, 3, 0.8, 0},
    {u"TECH   Engine oil", 2, 12, 0, 0.35, 1, 0.05, 0, 0, 0, 0, 0, 0, 0, 1.47, 60, 45, 20, 2, 0.9, 0},
    {u"TECH   Olive oil", 2, 8, 0, 0.3, 1, 0.05, 0, 0, 0, 0, 0, 0, 0, 1.47, 180, 175, 60, 1.4, 0.92, 0},
    {u"TECH   Dazuzi nitrogen", 0, 0.2, 0, 0.06, 1, 0.01, 0, 0, 0, 0, 0, 1, 1, 1.2, 230, 240, 255, 0.1, 1, 0},
    {u"THICK  Honey", 2, 45, 0, 0.55, 1, 0.08, 0, 0, 0, 0, 0, 0, 0, 1.45, 240, 170, 40, 1.2, 0.9, 0},
    {u"THICK  Maple syrup", 2, 28, 0, 0.5, 1, 0.07, 0, 0, 0, 0, 0, 0, 0, 1.46, 190, 110, 35, 1.6, 0.92, 0},
    {u"THICK  Molasses", 2, 90, 0, 0.6, 1, 0.1, 0, 0, 0, 0, 0, 0, 0, 1.48, 55, 30, 15, 3.2, 0.8, 0},
    {u"THICK  Caramel", 2, 70, 0, 0.58, 1, 0.09, 0, 0, 0, 0, 0, 0, 0, 1.47, 200, 120, 45, 2.2, 0.86, 0},
    {u"THICK  Chocolate sauce", 3, 40, 0, 0.55, 1, 0.08, 0, 0, 0, 0, 0, 0, 0, 1.46, 70, 38, 22, 3.4, 0.78, 0},
    {u"THICK  Cream", 3, 14, 0, 0.45, 1, 0.06, 0, 0, 0, 0, 0, 0, 0, 1.38, 250, 246, 235, 3.6, 0.7, 0},
    {u"THICK  Yoghurt", 3, 25, 3, 0.6, 1, 0.09, 0, 0, 0, 0, 0, 0, 0, 1.38, 250, 248, 240, 3.8, 0.55, 0},
    {u"THICK  Melted cheese", 3, 55, 2, 0.62, 1, 0.1, 0, 0, 0, 0, 0, 0, 0, 1.45, 245, 205, 110, 3, 0.7, 0},
    {u"PASTE  Ketchup", 3, 30, 8, 0.6, 1, 0.1, 0, 0, 0, 0, 0, 0, 0, 1.4, 150, 20, 15, 4, 0.6, 0},
    {u"PASTE  Mayonnaise", 3, 45, 12, 0.65, 1, 0.12, 0, 0, 0, 0, 0, 0, 0, 1.42, 252, 246, 220, 4.2, 0.45, 0},
    {u"PASTE  Toothpaste", 3, 60, 22, 0.7, 1, 0.14, 0, 0, 0, 0, 0, 0, 0, 1.4, 250, 250, 250, 4.5, 0.5, 0},
    {u"PASTE  Peanut butter", 3, 85, 26, 0.72, 1, 0.15, 0, 0, 0, 0, 0, 0, 0, 1.45, 170, 110, 50, 4.6, 0.4, 0},
    {u"PASTE  Wet concrete", 3, 70, 18, 0.68, 1, 0.16, 0, 0, 0, 0, 0, 0, 0, 1.45, 150, 148, 142, 4.8, 0.3, 0},
    {u"PASTE  Clay slip", 3, 55, 14, 0.66, 1, 0.14, 0, 0, 0, 0, 0, 0, 0, 1.44, 140, 110, 90, 4.4, 0.35, 0},
    {u"PASTE  Shampoo / gel", 2, 35, 4, 0.52, 1, 0.08, 0, 0, 0, 0, 0, 0, 0, 1.4, 120, 200, 220, 1.8, 0.94, 0},
    {u"PASTE  Latex paint", 3, 40, 9, 0.62, 1, 0.11, 0, 0, 0, 0, 0, 0, 0, 1.5, 240, 240, 240, 4.5, 0.55, 0},
    {u"PASTE  Slime", 2, 38, 5, 0.58, 1, 0.09, 0, 0, 0, 0, 0, 0, 0, 1.42, 90, 210, 90, 2.6, 0.88, 0},
    {u"PASTE  Epoxy / resin", 2, 50, 0, 0.5, 1, 0.08, 0, 0, 0, 0, 0, 0, 0, 1.55, 235, 225, 190, 1.2, 0.96, 0},
    {u"PASTE  Tar / bitumen", 2, 140, 30, 0.75, 1, 0.18, 0, 0, 0, 0, 0, 0, 0, 1.5, 18, 16, 14, 5, 0.65, 0},
    {u"PASTE  Custard", 3, 32, 10, 0.6, 1, 0.11, 0, 0, 0, 0, 0, 0, 0, 1.4, 250, 225, 150, 4, 0.5, 0},
    {u"HOT    Basaltic lava", 4, 25, 0, 0.5, 1, 0.08, 0, 0, 0, 0, 0, 1, 0, 1.5, 30, 14, 8, 5, 0.3, 1},
    {u"HOT    Rhyolitic lava", 4, 90, 14, 0.68, 1, 0.16, 0, 0, 0, 0, 0, 1, 0, 1.5, 26, 12, 8, 5, 0.2, 1},
    {u"HOT    Molten steel", 4, 12, 0, 0.42, 1, 0.06, 0, 0, 0, 0, 0, 1, 0, 1.6, 255, 190, 90, 5, 0.85, 1},
    {u"HOT    Molten glass", 4, 65, 6, 0.58, 1, 0.12, 0, 0, 0, 0, 0, 1, 0, 1.52, 255, 210, 150, 2.2, 0.95, 1},
    {u"HOT    Molten wax", 2, 20, 0, 0.45, 1, 0.07, 0, 0, 0, 0, 0, 1, 0, 1.44, 250, 244, 225, 2.4, 0.8, 0},
    {u"GRAIN  Dry sand", 5, 3, 0, 0.3, 1, 0.1, 1, 15, 0.6, 33, 0.9, 0, 0, 1.5, 205, 180, 130, 5, 0.25, 0},
    {u"GRAIN  Wet sand", 5, 6, 0, 0.45, 1, 0.14, 1, 18, 1, 25, 1.3, 0, 1, 1.5, 140, 115, 80, 5, 0.35, 0},
    {u"GRAIN  Gravel", 5, 2, 0, 0.2, 1, 0.08, 1, 22, 0.3, 45, 0.5, 0, 0, 1.5, 130, 125, 118, 5, 0.2, 0},
    {u"GRAIN  Soil / dirt", 5, 5, 0, 0.5, 1, 0.14, 1, 20, 1.2, 35, 1.1, 0, 0, 1.5, 95, 72, 50, 5, 0.2, 0},
    {u"GRAIN  Mud", 3, 30, 10, 0.66, 1, 0.16, 0, 0, 0, 0, 0, 0, 0, 1.42, 80, 62, 42, 4.8, 0.3, 0},
    {u"GRAIN  Powder snow", 6, 2, 0, 0.35, 1, 0.1, 1, 10, 0.7, 43, 1.5, 0, 0, 1.31, 252, 252, 255, 4, 0.15, 0},
    {u"GRAIN  Wet / packed snow", 6, 5, 0, 0.55, 1, 0.14, 1, 16, 1.3, 38, 2, 0, 0, 1.31, 240, 244, 250, 4.2, 0.3, 0},
    {u"GRAIN  Volcanic ash", 5, 2.5, 0, 0.32, 1, 0.11, 1, 12, 0.55, 38, 0.8, 0, 0, 1.5, 70, 66, 62, 5, 0.1, 0},
    {u"GRAIN  Flour", 5, 2, 0, 0.4, 1, 0.12, 1, 11, 0.85, 40, 1, 0, 0, 1.5, 248, 244, 232, 5, 0.1, 0},
    {u"GRAIN  Sugar", 5, 1.8, 0, 0.22, 1, 0.09, 1, 13, 0.35, 34, 0.6, 0, 0, 1.5, 252, 250, 246, 4.5, 0.55, 0},
    {u"GRAIN  Rice / grain", 5, 1.5, 0, 0.18, 1, 0.08, 1, 14, 0.25, 36, 0.4, 0, 0, 1.5, 240, 232, 205, 4.5, 0.4, 0},
    {u"GRAIN  Cement powder", 5, 2.2, 0, 0.42, 1, 0.12, 1, 12, 0.9, 41, 1.2, 0, 0, 1.5, 175, 172, 165, 5, 0.12, 0},
};
// clang-format on
static_assert(std::size(kLibrary) == kLibraryEntryCount);

// The PRESETS buttons that library entries build on, by base index.
constexpr int kBasePresetIds[] = {2099, 2108, 2101, 2109, 2102, 2111, 2103, 2100, 2113};

} // namespace

// Valid indices are 0..kLibraryEntryCount-1; the static_assert ties that count to the table, which
// holds 52 entries.
bool namesLibraryEntry(int index) {
    return index >= 0 && index < kLibraryEntryCount;
}

// An invalid index yields the first entry (fresh water) instead of failing, so callers that must
// tell a bad index apart should check namesLibraryEntry first.
const LibraryEntry& libraryEntry(int index) {
    return kLibrary[namesLibraryEntry(index) ? index : 0];
}

// basePreset is an index into kBasePresetIds, not a button id itself. Dry sand has base 5 and maps
// to 2111, Beer has base 8 and maps to 2113, and any base outside 0..8 falls back to index 0
// (2099).
int libraryBasePresetId(const LibraryEntry& entry) {
    const bool known = entry.basePreset >= 0 && entry.basePreset < int(std::size(kBasePresetIds));
    return kBasePresetIds[known ? entry.basePreset : 0];
}

// Only the look of the entry is carried over: name, IOR, the three colour bytes, fog, gloss, and
// glow turned into a bool. The physical values (viscosity, granular and thermal fields) are left
// out. Basaltic lava, with glow 1, gives a material with glow true.
LibraryMaterial libraryMaterial(const LibraryEntry& entry) {
    return {entry.name, entry.ior, entry.red,   entry.green,
            entry.blue, entry.fog, entry.gloss, entry.glow != 0};
}

// Only the index is stored in the settings record; none of the entry's values are written here. An
// invalid index leaves the previous selection untouched and returns false, so a caller can ignore
// a combo box's no-selection value without clearing the stored choice.
bool selectLibraryEntry(int index) {
    if (!namesLibraryEntry(index)) return false;
    simSettings().libraryIndex = index;
    return true;
}

// Entries are added in table order. A combo box's item positions therefore match library indices
// only when it starts empty and is not sorted, which the selection functions rely on when they
// take a combo index as a library index.
void addLibraryEntries(HWND combo) {
    for (const LibraryEntry& entry : kLibrary) {
        // The entry's name is copied character by character into the platform wide string, because
        // CB_ADDSTRING needs a null-terminated string, which c_str provides.
        const kfx::os::WideString name(entry.name.begin(), entry.name.end());
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}
