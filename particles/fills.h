// Fills of the particle pool: every cell of a box or of a host voxel mask gets a lattice of new particles,
// replacing the whole pool; the sand bed's fill; and the statistics of the last fill for the read-outs.
#pragma once

#include <cstdint>

// The most candidates one fill launches (0x18000000).
constexpr long long kFillLatticeCap = 402653184;

enum FillStatus : std::int32_t {
    kFillFitted = 0,
    kFillLimitedByPool = 1,    // more asked for than the pool's maximum particles
    kFillLimitedByLattice = 2, // more asked for than the lattice cap
};

// What a fill asks for, worked out before anything is launched.
struct FillPlan {
    long long requested;  // cells x particles per cell, before any lowering
    long long candidates; // lattice slots launched per cell x cells
    int perCell;          // the clamped request 1..16 (what the statistics record)
    int launchedPerCell;  // perCell, lowered for a mask that would exceed the lattice cap
    FillStatus status;
    long long cap; // the limit that applied: maxParticles, the lattice cap, or 0
};

// The plan of a box of `cells` cells and of a mask of `markedCells` marked cells (which lowers the
// particles per cell until the candidates fit the lattice cap; a box launches at most the cap instead).
FillPlan planBoxFill(long long cells, int particlesPerCell, int maxParticles);
FillPlan planMaskFill(long long markedCells, int particlesPerCell, int maxParticles);

// Replaces the pool with particlesPerCell (1..16) particles in every non-solid cell of the box between the
// two world corners (the cells whose centres the box covers, or on an axis where it covers none the cell
// under its middle); returns the particles made. A box with no cell inside the grid empties the pool and the
// whitewater pool and leaves the statistics as they were. 0 without a solver.
int fillBox(float x0, float y0, float z0, float x1, float y1, float z1, std::uint32_t seed,
            int particlesPerCell);
// The same for the cells marked (nonzero) in mask, one byte per grid cell in cell order, each particle at a
// random place in its cell. 0, with the pool as it was, without a solver or mask or when the mask cannot be
// taken to the device; 0 and an empty pool when no cell is marked.
int fillMask(const std::uint8_t* mask, int particlesPerCell, std::uint32_t seed);

// The statistics of the last fill that made a lattice (all 0 before the first).
void getFillStats(long long& requested, long long& made, int& status);
long long getFillCap();
void getFillLattice(int (&counts)[3], int& particlesPerCell);

// Replaces the sand bed with up to four grains in every non-solid cell whose centre lies at or below
// origin z + clamp(level, 0.02, 0.3) x heightFraction x the grid's height, at most 2,000,000; returns the
// grain count. A level of 0.001 or less empties the bed. 0 without a solver.
int fillSand(float level, float heightFraction, std::uint32_t seed);
