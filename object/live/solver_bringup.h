// ensureSolverGrid: the one path by which the solver is set up and rebuilt for the current settings.
// Runs on the main thread inside a frame evaluation; may ask the user once before a very heavy grid.
#pragma once

#include "solver/grid.h"

class KestrineFluidObject;
struct SimSettings;

// True when a solver matching the settings is set up, already or after a rebuild. A rebuild sizes the
// grid, sets the solver up, records the config (builtGrid) and the settings it came from (builtFrom) in the
// object, shows the grid size in the settings and raises resetRequest so that the next live evaluation
// refills the new domain. False when setupSolver refused or failed: getSolverErrorText() says why, the
// object keeps its last build and the next call tries again.
bool ensureSolverGrid(KestrineFluidObject& object);

// Hands the solver the cells of `grid` inside the domain box, so that the cells a side shorter than the
// grid's 8-cell minimum leaves past the domain are walls; on an open side they stay open, a way out.
void wallOffGridBeyondDomain(const SimSettings& s, const GridP& grid);
