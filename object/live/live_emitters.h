// The frame pipeline's emitter pass: every listed emitter node pours its share of the emission rate from
// its shape, placed by its transform in the domain's frame, before each simulated frame.
#pragma once

#include <maxtypes.h>

class KestrineFluidObject;
class Point3;
struct SimSettings;

// What the emitter pass needs of the evaluation, built once per evaluation.
struct EmitterContext {
    KestrineFluidObject* object;
    TimeValue t;
};

// emitRate x 1000 x dt particles (integer part) shared evenly among the listed emitters; emitWanted and
// emitMade say what was asked for and what came. No emitter listed: emitWanted = -2 and nothing happens.
void emitFromEmitterNodes(const EmitterContext& context, SimSettings& settings, float simTime, float dt);

// The first listed emitter's position at t in the domain's frame; false when none is listed or its node is
// gone.
bool firstEmitterPosition(const EmitterContext& context, Point3& position);
