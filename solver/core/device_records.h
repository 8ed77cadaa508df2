// Small fixed records the kernels and the host exchange: a device row of the GPU list, the vent probe, the
// per-collider impact record, the whitewater scan record and the records behind the module's constant tables.
#pragma once

#include <cstdint>

// The vent probe, filled by one thread from the vent cell the vent search found.
struct VentProbe {
    float cell[3];         // i, j, k; -1 in cell[0] when the vent cell lies outside the grid
    float density[2];      // of the vent cell and of the cell below (the cell itself at k = 0)
    float pressure[2];     // the same two cells
    float wallSquashed;    // 1 when k = 0 or the cell below is solid
    float lateralSolids;   // solid neighbours among -x, +x, -y, +y
    float solidNeighbours; // solid neighbours among all six
    float unused[2];
};
static_assert(sizeof(VentProbe) == 48, "VentProbe is read back as 12 floats");

// One CUDA device of the GPU list.
struct CudaDeviceRow {
    char name[128];     // NUL-terminated, cut to 127 characters
    std::int32_t index; // device index
    std::int32_t ccMajor, ccMinor;
    double totalGB;         // of 2^30 bytes
    double freeGB;          // 0 when it could not be read
    std::uint8_t isCurrent; // 1 for the device current when the list was made
};

// Impulse a collider took from particles in this step, indexed by collider index.
struct ImpactRecord {
    float impulse[3];
    float contacts;
};
static_assert(sizeof(ImpactRecord) == 16, "ImpactRecord is read back as four floats");
constexpr int kImpactRecordCount = 4096;

// What the collisions sum per collider on the device, read back as an ImpactRecord: the impulse in fixed
// point and the contacts whole, so that a collider's record is the same in any thread order. An impulse is a
// particle's change of speed, at most 10^7 scene units a second (cm scenes under 981 gravity move some 10^4);
// 2^-16 of a unit keeps a record to float precision, and 2^63 units hold 10^7 impacts at that limit.
struct ImpactSums {
    unsigned long long impulse[3];
    unsigned long long contacts;
};
constexpr float kImpactUnitsPerSpeed = 65536.0f;
constexpr float kImpactSpeedLimit = 1.0e7f;

// What the whitewater free-slot scan found; emitters claim free slots through claimCursor.
struct WhitewaterScan {
    std::int32_t freeCount;
    std::int32_t claimCursor;
    std::int32_t highestLive; // 0 when none is live
    std::int32_t padding;     // the device record is 16 bytes
};
static_assert(sizeof(WhitewaterScan) == 16, "the scan record is allocated as 16 bytes");

// `c_fine`: the supersampled collider bit mask. Empty (no mask) is a null pointer and refinement 1.
struct FineColliderMask {
    const std::uint32_t* bits; // bit ((k * ny + j) * nx + i), 32-bit words, low bit first
    std::int32_t nx, ny, nz;   // fine cells: refinement times the grid's
    float h;                   // fine cell size
    float ox, oy, oz;          // the grid's origin
    std::int32_t refinement;
};
static_assert(sizeof(FineColliderMask) == 40, "c_fine holds 40 bytes of kernel data");

// `c_av`: the avalanche height field's shape.
struct AvalancheConstants {
    std::int32_t a, b; // cells along x and y
    float c;           // cell size
};
static_assert(sizeof(AvalancheConstants) == 12, "c_av is 12 bytes");

// One of the sixteen `c_mat` records; the host mirror uses the same layout.
struct MaterialRecord {
    float density; // relative, water = 1
    float viscosity;
    float yieldStress;
    float cohesion;
    float red, green, blue;
    std::int32_t granular; // 0 or 1
    float initialHeat;     // 0..1
    float heatExchange;    // weight
};
static_assert(sizeof(MaterialRecord) == 40, "MaterialRecord is ten 4-byte values");
constexpr int kMaterialSlots = 16;
