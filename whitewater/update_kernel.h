// UpdateParams, what kWWUpdate reads besides the pool, and its host side: the parameters as the host hands
// them over (froth-scaled gravity, buoyancy eased by viscosity) and the launch over the active window.
#pragma once

#include "solver/core/device_records.h"
#include "solver/core/solver_state.h"
#include "whitewater/whitewater_records.h"

struct StepParams;

namespace FluidCuda::whitewater {

struct UpdateParams {
    WWGrid grid; // solid: the collision mask (exclusionMask when it exists, else solidMask)
    float4* position;
    float4* velocity;
    float4* shape; // may be null
    int window;
    float dt;
    float g;   // froth x gravity, signed
    float3 gv; // froth x gravityVector
    float B;   // buoyancy / (viscosity x 0.004 + 1)
    float foamLife, sprayLife, bubbleLife, emberLife, smokeLife, mistLife;
    float airDrag, sprayAirTurb, mistAirTurbulence, mistDrag;
    float foamStreakSpacing, foamStreakLength, foamErosion, foamFilamentTear, foamClimbsLace;
    int foamGrip;
    int bubbleOn;
    int openSides;
    const float* foamMap; // only with oceanFoamField
};

UpdateParams updateParamsOf(const SolverState& s, const StepParams& p);
void launchWhitewaterUpdate(const UpdateParams& params);

} // namespace FluidCuda::whitewater
