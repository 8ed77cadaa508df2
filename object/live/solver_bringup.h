// ensureSolverGrid: the one path by which the solver is set up and rebuilt for the current settings.
// Runs on the main thread inside a frame evaluation; may ask the user once before a very heavy grid.
#pragma once

class KestrineFluidObject;

// True when a solver matching the settings is set up, already or after a rebuild. A rebuild sizes the
// grid, sets the solver up, records the config (builtGrid) and the settings it came from (builtFrom) in the
// object, shows the grid size in the settings and raises resetRequest so that the next live evaluation
// refills the new domain. False when setupSolver refused or failed: getSolverErrorText() says why, the
// object keeps its last build and the next call tries again.
bool ensureSolverGrid(KestrineFluidObject& object);
