// Launchers of the whitewater emitters and of the foam coverage counts.
#pragma once

#include "solver/core/solver_state.h"
#include "whitewater/emission_params.h"

namespace FluidCuda::whitewater {

void launchWhitewaterEmit(const EmitParams& params);
void launchFoamSeed(const EmitParams& params);
void launchFireEmit(const EmitParams& params);
// Adds the surface columns into counts[0] and the live foam slots of the window into counts[1].
void launchCoverageCounts(const WWGrid& grid, const WhitewaterPool& ww, std::int32_t* counts);

} // namespace FluidCuda::whitewater
