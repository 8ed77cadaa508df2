// The material library: 52 named materials, each a built-in preset with its own physics written over it,
// plus the optical values that the generated render material takes.
#pragma once

#include "io/material_scripts.h"

#include <windows.h>

#include <cstdint>
#include <string_view>

struct LibraryEntry {
    std::u16string_view name;
    int basePreset; // 0..8: WATER, GLASS OF WATER, HONEY, CHOCOLATE, LAVA, SAND, SNOW, OCEAN, BEER
    float viscosity, yieldFlow, cohesion, separation, damping;
    int32_t granular;
    float yieldStress, grainCohesion, internalFriction, compactionHardening; // only when granular
    int32_t thermal, whitewater;
    float ior;
    int32_t red, green, blue; // absorption colour, 0..255
    float fog, gloss;
    int32_t glow;
};

inline constexpr int kLibraryEntryCount = 52;

// Whether `index` names an entry (0..51).
bool namesLibraryEntry(int index);
// Entry `index`; an index outside the library gives entry 0.
const LibraryEntry& libraryEntry(int index);
// The PRESETS button id of an entry's base preset; a base outside 0..8 counts as WATER.
int libraryBasePresetId(const LibraryEntry& entry);
// What the render material script needs of an entry.
LibraryMaterial libraryMaterial(const LibraryEntry& entry);

// Stores a selection of the library's list; false, and nothing stored, for one outside 0..51.
bool selectLibraryEntry(int index);
// Adds the entry names, in library order, to a combo.
void addLibraryEntries(HWND combo);
