// Host side of the substep's forces: gravity and axis accelerations, the force map, the rotating frame,
// the driven flows and the wave beach, launched in the substep's order under their switches.
#pragma once

#include "solver/core/solver_state.h"

struct StepParams;

namespace FluidCuda {

// kGravity (component 2) or kAxisForce (0, 1): delta added to the faces and the saved faces alike.
void addAxisAcceleration(const MacGrid& m, const GridP& g, int component, float delta);
// kForceMapU and kForceMapV (mode other than 1) or kForceMapW (mode 1), strength = force x dt.
void applyForceMap(const MacGrid& m, const GridP& g, const ForceMap& map, float strength);
// kRotFrame on u, v and w; the saved faces take the acceleration too.
void applyRotatingFrame(const MacGrid& m, const GridP& g, const float spin[3], const float spinRate[3],
                        const float pivot[3], float dt);
// kForces: wind, waves, vortex, turbulence and the audio pulse at time t.
void applyDrivenFlows(const MacGrid& m, const GridP& g, const StepParams& params, float t, float dt);
// kWaveBeach with fade (at most 0.5 of the domain on each side).
void absorbWaveBeach(const MacGrid& m, const GridP& g, float fade, float dt);

// Every force of substep t in order: gravity (always), the axis forces, the force map, the rotating frame,
// the driven flows and the wave beach, each when its inputs are not negligible. The body accelerations
// (gravity and the domain's own) give the kick bodyKickDt; the rest act for dt.
void applySubstepForces(const MacGrid& m, const GridP& g, const ForceMap& map, const StepParams& params,
                        float t, float dt, float bodyKickDt);

} // namespace FluidCuda
