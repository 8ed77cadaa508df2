// Grid sizing: from the domain, the resolution (or a fixed cell size) and the particle budget to the grid
// and capacities of a SolverConfig, under hard caps, optionally balancing particles against free VRAM.
#pragma once

#include "solver/core/solver_config.h"

struct SimSettings;

// Hard limits of a grid: cells along any axis and cells in all. kHeavyGridCaps hold only after the user
// agreed to a heavy grid.
struct GridCaps {
    int cellsPerAxis;
    long long cells;
};
inline constexpr GridCaps kGridCaps{640, 40'000'000};
inline constexpr GridCaps kHeavyGridCaps{1024, 120'000'000};

// The grid the settings ask for: cells along the longest side (16..1024) and the cell size.
struct GridRequest {
    int resolution;
    float cellSize; // scene units
    int asked;      // the cells along the longest side the settings asked for, before the 16..1024 hold
};
inline constexpr int kMinResolution = 16;
inline constexpr int kMaxResolution = 1024;
// The particles a pool holds at least and at most, whatever maxParticles asks.
inline constexpr int kMinPoolParticles = 1000;
inline constexpr int kMaxPoolParticles = 100'000'000;

// All sizes are computed in float, the arithmetic of the settings, so that a cell size of 200 / 96 gives
// exactly 96 cells over 200 units. A side takes the nearest whole number of cells (at least 1): the grid
// ends within half a cell of the side, and every cell's centre lies inside the domain, so a fill of the
// domain fills every cell of it.
int axisCells(float side, float cellSize);
bool exceedsCaps(const SimSettings& s, float cellSize, GridCaps caps);

// The effective resolution from `resolution`, or from `cellSize` with GRID BY CELL SIZE; written to the
// settings' read-out (cellSizeCells).
GridRequest requestedGrid(SimSettings& s);

// The rest of the sizing once the caps are decided: coarsen the cell by 6 % steps until the grid fits the
// caps, note the particles a full fill makes, balance the particle budget (PARTICLES FOLLOW RESOLUTION,
// which may change resolution, maxParticles, wwMax and cellSize in the settings, with "fill" events) and
// build the config.
SolverConfig sizeSolverGrid(SimSettings& s, GridRequest request, GridCaps caps);

// Particles a full box fill makes at the last sizing, before any balancing; 0 before the first.
double expectedFillParticles();
