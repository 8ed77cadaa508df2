// Launchers of the whitewater emitters and of the foam coverage counts.
#pragma once

#include "solver/core/solver_state.h"
#include "whitewater/emission_params.h"

namespace FluidCuda::whitewater {

// Each emitter hands its births out in particle order through the pool's run arrays and moves the claim
// cursor past them. The whitewater emitter then adds its foam deposits into foamMap.
void launchWhitewaterEmit(const EmitParams& params, WhitewaterPool& ww, float* foamMap);
void launchFoamSeed(const EmitParams& params, WhitewaterPool& ww);
void launchFireEmit(const EmitParams& params, WhitewaterPool& ww);
// Adds the surface columns into counts[0] and the live foam slots of the window into counts[1].
void launchCoverageCounts(const WWGrid& grid, const WhitewaterPool& ww, std::int32_t* counts);

} // namespace FluidCuda::whitewater
