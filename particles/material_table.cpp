// The material table's host mirror, setters, upload into `c_mat` and the substance presets.
// Process-wide like the rest of the solver state: it survives solver teardown and set-up.
#include "particles/material_table.h"

#include "solver/core/constant_tables.h"
#include "solver/core/event_log.h"

#include <algorithm>
#include <cstddef>

// These asserts pin the record's field order, which the positional initialiser of kDefaultMaterial
// and the MaterialRecord built in setMaterial both rely on: four physical values, the colour,
// granular, the initial heat, then the exchange weight.
static_assert(offsetof(MaterialRecord, granular) == 7 * 4, "the granular flag is the record's eighth value");
static_assert(offsetof(MaterialRecord, heatExchange) == 9 * 4,
              "the exchange weight is the record's last value");

// clang-format off
const SubstancePreset substanceTable[kSubstanceKinds] = {
    // name                density viscosity yield cohesion granular red   green blue  heat  weight
    {TEXT("WATER"),    1.0f,   0.6f,   0.0f,  0.15f, 0, 0.15f, 0.45f, 0.95f, 0.0f, 1.0f},
    {TEXT("LAVA"),     2.7f,   25.0f,  0.0f,  0.5f,  0, 1.0f,  0.35f, 0.05f, 1.0f, 0.25f},
    {TEXT("SAND"),     1.6f,   1.0f,   8.0f,  0.6f,  1, 0.82f, 0.7f,  0.48f, 0.0f, 0.3f},
    {TEXT("EARTH"),    1.8f,   4.0f,   14.0f, 0.75f, 1, 0.42f, 0.3f,  0.2f,  0.0f, 0.18f},
    {TEXT("OIL"),      0.87f,  12.0f,  0.0f,  0.35f, 0, 0.25f, 0.2f,  0.1f,  0.0f, 0.55f},
    {TEXT("HONEY"),    1.42f,  45.0f,  0.0f,  0.55f, 0, 0.94f, 0.66f, 0.16f, 0.0f, 0.4f},
    {TEXT("SNOW"),     0.3f,   2.0f,   6.0f,  0.45f, 1, 0.94f, 0.96f, 1.0f,  0.0f, 0.55f},
    {TEXT("SLURRY"),   1.3f,   8.0f,   3.0f,  0.5f,  1, 0.45f, 0.4f,  0.32f, 0.0f, 0.75f},
    {TEXT("MUD"),      1.75f,  18.0f,  6.0f,  0.7f,  1, 0.34f, 0.26f, 0.18f, 0.0f, 0.6f},
    {TEXT("CONCRETE"), 2.4f,   70.0f,  18.0f, 0.8f,  1, 0.62f, 0.61f, 0.58f, 0.0f, 0.35f},
    {TEXT("BLOOD"),    1.06f,  3.5f,   0.0f,  0.4f,  0, 0.43f, 0.04f, 0.05f, 0.0f, 0.9f},
    {TEXT("MERCURY"),  13.55f, 0.15f,  0.0f,  0.05f, 0, 0.78f, 0.79f, 0.82f, 0.0f, 3.5f},
    {TEXT("MILK"),     1.03f,  1.3f,   0.0f,  0.28f, 0, 0.98f, 0.97f, 0.95f, 0.0f, 0.95f},
    {TEXT("TAR"),      1.15f,  140.0f, 30.0f, 0.75f, 0, 0.07f, 0.06f, 0.06f, 0.0f, 0.3f},
    {TEXT("GRAVEL"),   1.68f,  1.0f,   16.0f, 0.25f, 1, 0.55f, 0.52f, 0.48f, 0.0f, 0.28f},
};
// clang-format on

namespace {

// The default record has density 1, no viscosity, yield stress or cohesion, and the blue colour
// (0.15, 0.45, 0.95). It is not granular, has initial heat 0 and exchange weight 1.
constexpr MaterialRecord kDefaultMaterial = {1.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.45f, 0.95f, 0, 0.0f, 1.0f};

struct MaterialTable {
    MaterialRecord mirror[kMaterialSlots];
    int inUse;
};

// Because this is constexpr, g_materials is constant-initialised and holds the defaults before any
// dynamic initialiser could call a setter. The in-use count starts at 1 because slot 0 always
// counts.
constexpr MaterialTable defaultTable() {
    MaterialTable table{};
    for (MaterialRecord& record : table.mirror)
        record = kDefaultMaterial;
    table.inUse = 1;
    return table;
}

// Every setter changes only this mirror and then uploads all of it, so the device table is always
// a whole copy of the mirror.
MaterialTable g_materials = defaultTable();

// A failed upload leaves the device on its previous table, so the step would run with materials other
// than the ones the mirror shows: say so in the log.
bool uploadMirror() {
    const cudaError_t status = FluidCuda::uploadMaterialRecords(g_materials.mirror);
    if (status != cudaSuccess)
        logEventFolded(kEventWarn, "material", "material table upload failed: %s",
                       cudaGetErrorString(status));
    return status == cudaSuccess;
}

} // namespace

bool setMaterialDefaults() {
    // The reset discards every earlier setMaterial and preset, along with the in-use count, before
    // the upload.
    g_materials = defaultTable();
    return uploadMirror();
}

void setMaterial(int index, float density, float viscosity, float yieldStress, float cohesion, int granular,
                 float red, float green, float blue, float initialHeat, float heatExchange) {
    // The unsigned cast turns a negative index into a huge value, so one comparison rejects both
    // negative indices and those of 16 or more.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kMaterialSlots)) return;
    // Density is kept at 0.001 or more. Viscosity, yield stress, cohesion and exchange weight are
    // kept at 0 or more, and heat is clamped into 0..1. Granular becomes exactly 0 or 1, and the
    // colour passes through unclamped.
    g_materials.mirror[index] = MaterialRecord{std::max(density, 0.001f),
                                               std::max(viscosity, 0.0f),
                                               std::max(yieldStress, 0.0f),
                                               std::max(cohesion, 0.0f),
                                               red,
                                               green,
                                               blue,
                                               granular != 0 ? 1 : 0,
                                               std::clamp(initialHeat, 0.0f, 1.0f),
                                               std::max(heatExchange, 0.0f)};
    // The in-use count rises and the mirror keeps the new values even when the upload fails;
    // uploadMirror's result is discarded here.
    noteMaterialInUse(index);
    uploadMirror();
}

void setDomainMaterial(float viscosity, float yieldStress, float cohesion, int granular) {
    // Only the colour comes from the default record. Density 1, heat 0 and weight 1 are fixed,
    // whatever slot 0 held before.
    const MaterialRecord& base = kDefaultMaterial;
    setMaterial(0, 1.0f, viscosity, yieldStress, cohesion, granular, base.red, base.green, base.blue, 0.0f,
                1.0f);
}

void applySubstancePreset(int kind) {
    // Kinds 0..14 map to slots 1..15, so a preset never overwrites slot 0, the domain's liquid.
    if (static_cast<unsigned>(kind) >= static_cast<unsigned>(kSubstanceKinds)) return;
    const SubstancePreset& row = substanceTable[kind];
    setMaterial(kind + 1, row.density, row.viscosity, row.yieldStress, row.cohesion, row.granular, row.red,
                row.green, row.blue, row.initialHeat, row.heatExchange);
}

int getMaterialsInUse() {
    return g_materials.inUse;
}

void noteMaterialInUse(int index) {
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(kMaterialSlots)) return;
    // Taking the max means a lower slot never lowers the count. With 5 in use, noting slot 2
    // leaves 5, while noting slot 9 gives 10.
    g_materials.inUse = std::max(g_materials.inUse, index + 1);
}

// The pointer refers to static storage, so it stays valid across solver teardown and set-up.
const MaterialRecord* materialMirror() {
    return g_materials.mirror;
}
