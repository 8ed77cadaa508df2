// The surface foam field's kernel launchers: the potential on the simulation grid (occupancy phi, crest,
// churn and speed, two blurs), the source and the seeding by foam particles on the foam grid, and the
// advection (corrected with three buffers, single-step with two).
#pragma once

#include "solver/core/device_records.h"
#include "whitewater/whitewater_records.h"

namespace FluidCuda::whitewater {

struct FoamStepInputs {
    WWGrid sim;  // cell counts, solid mask, faces, density of the simulation grid
    GridP foam;  // the foam grid: scale x the simulation grid, same origin
    float dt;    // seconds
    float decay; // fade per second
    float sharpen;
};

// phi (occupancy), the potential of where foam forms, and its two blurs (phi's buffer is the scratch).
void launchFoamPotential(const FoamStepInputs& in, float* phi, float* potential, float curlMin);
// Foam from the potential: amount per second at potential 1 (12 x surfaceFoam).
void launchFoamSource(const FoamStepInputs& in, float* field, const float* potential, float amount);
// Each live foam particle of the window adds `amount` to its foam cell.
void launchFoamSeed(const FoamStepInputs& in, float* field, const float4* positions, const float4* velocities,
                    int window, float amount);
// Advects A with the flow: into C through B (forward, backward, corrected) when C exists, else one step
// into B. Returns the buffer that now holds the field.
float* advectFoamField(const FoamStepInputs& in, float* a, float* b, float* c);

} // namespace FluidCuda::whitewater
