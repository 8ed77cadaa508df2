// The material table: the host mirror of the sixteen `c_mat` records with its clamped setters and upload,
// the count of slots in use, and the fifteen substance presets. Slot 0 is the domain's own liquid.
#pragma once

#include "solver/core/device_records.h"

#include <windef.h>

#include <cstdint>

// One substance preset. The columns keep the preset table's order (granular before the colour), which
// differs from MaterialRecord's; applySubstancePreset does the reordering.
struct SubstancePreset {
    const WCHAR* name;
    float density;
    float viscosity;
    float yieldStress;
    float cohesion;
    std::int32_t granular;
    float red, green, blue;
    float initialHeat;
    float heatExchange;
};

constexpr int kSubstanceKinds = 15;
// Row = substance kind; the material slot it fills is kind + 1. The editor's substance list, the material
// script and the particle colouring read the same rows.
extern const SubstancePreset substanceTable[kSubstanceKinds];

// The default record (blue water) into all sixteen slots, the in-use count back to 1, and the upload.
// Needs no set-up solver. False when the upload failed; the device then keeps its previous table.
bool setMaterialDefaults();

// Stores the clamped values in slot index of the mirror, raises the in-use count to index + 1 and uploads
// the whole table. An index outside 0..15 does nothing. Argument order as the preset table's columns.
void setMaterial(int index, float density, float viscosity, float yieldStress, float cohesion, int granular,
                 float red, float green, float blue, float initialHeat, float heatExchange);

// Slot 0 from the domain's settings: density 1, its viscosity, yield stress, cohesion and granular switch,
// the default colour, initial heat 0 and exchange weight 1.
void setDomainMaterial(float viscosity, float yieldStress, float cohesion, int granular);

// Slot kind + 1 from row kind of substanceTable; a kind outside 0..14 does nothing.
void applySubstancePreset(int kind);

// The highest slot written since the last setMaterialDefaults, plus 1. The passes that mix materials run
// only from 2 on.
int getMaterialsInUse();
// Raises the in-use count to index + 1 after particles of that material were made (index 0..15).
void noteMaterialInUse(int index);

// The host mirror, kMaterialSlots records; the only source of every upload.
const MaterialRecord* materialMirror();
