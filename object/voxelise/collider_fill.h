// How much of the shown liquid sits inside the colliders: a census of the display particles inside each
// collider's own bounding box, for the status read-outs.
#pragma once

#include <maxtypes.h>

class KestrineFluidObject;

// Publishes occupancyInside (-1 without colliders or particles), occupancyColliders, occupancyFraction
// (the fullest box, percent), occupancyStride and boxVolumeCells. Above 120,000 display particles it
// samples every stride-th one and scales the counts up.
void measureColliderFill(KestrineFluidObject& object, TimeValue t);
