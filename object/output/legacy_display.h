// The legacy viewport's drawing of a fluid object: particles in eight colour buckets, whitewater by class
// and age, and the domain cage with its ticks and cell grid, through the viewport's graphics window.
#pragma once

class GraphicsWindow;
struct SimSettings;

// The cage in the window's current transform: box edges, with gizmoTicks the cell ticks along the three
// edges at the low corner, with domainGridCage the cell grid; writes tickCellSize, cellsPerTick and the
// cage read-outs.
void drawDomainCage(GraphicsWindow& gw, SimSettings& settings);
