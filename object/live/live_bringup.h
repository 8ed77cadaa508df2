// Live bring-up, the start of every live evaluation: a device and a solver for the settings, the domain
// node's frame, the colliders, the reset that refills the domain, and the fill from the fill shapes (when
// asked, and after every reset).
#pragma once

#include "surface/node_voxeliser.h"

#include <maxtypes.h>

#include <cstdint>
#include <span>
#include <vector>

class KestrineFluidObject;
struct GridP;
struct LiveTimeline;
struct SimSettings;

// The bring-up at t. False when there is no device or no solver for the settings (the solver's error text
// says why); the evaluation then shows the blocked output and ends.
bool bringUpLiveSolver(KestrineFluidObject& object, TimeValue t, LiveTimeline& timeline);

// The fill-shape fill: the cells under the shapes, if any, replace the pool (particlesPerVoxel each) and
// restart the timeline; fillShapeEmpty says whether nothing was marked.
void fillFromShapes(SimSettings& settings, const GridP& g, std::span<const ShapeVoxels> shapes,
                    LiveTimeline& timeline);

// The reset: the domain refilled from scratch (liquid layer, fill report, sand bed), the event "reset"
// logged and the timeline restarted.
void resetLiveSimulation(SimSettings& settings, TimeValue t, int colliders, LiveTimeline& timeline);

// The domain's liquid layer up to fillHeight (2 % to the full height), or an empty pool with emitterOnly.
// With collidersDisplaceWater and colliders listed, the top rises (by bisection, at most six tries) until
// the liquid that the colliders' cells displaced is made up; displacedLevel holds the rise as a fraction of
// the height. Returns the particles made.
int fillDomainLiquid(SimSettings& settings, int colliders);
