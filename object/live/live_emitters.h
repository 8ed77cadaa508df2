// The frame pipeline's emitter pass: every listed emitter node pours its share of the emission rate from
// its shape, placed by its transform in the domain's frame, before each simulated frame.
#pragma once

#include <maxtypes.h>

#include <vector>

class KestrineFluidObject;
class Point3;
struct SimSettings;

// What the emitter pass needs of the evaluation, built once per evaluation.
struct EmitterContext {
    KestrineFluidObject* object;
    TimeValue t;
};

// emitRate x 1000 x dt particles shared evenly among the listed emitters, each making the whole particles
// of its share and what it still owes (owed, one entry per emitter, carried from frame to frame) and owing
// the rest; emitWanted and emitMade say what was asked for this frame and what came. No emitter listed:
// emitWanted = -2 and nothing happens.
void emitFromEmitterNodes(const EmitterContext& context, SimSettings& settings, float simTime, float dt,
                          std::vector<double>& owed);

// The first listed emitter's position at t in the domain's frame; false when none is listed or its node is
// gone.
bool firstEmitterPosition(const EmitterContext& context, Point3& position);
