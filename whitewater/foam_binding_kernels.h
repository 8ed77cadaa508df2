// Foam binding's launchers: the pool's foam particles held at a lace-like spacing and drawn toward denser
// foam, and the liquid particles tagged foam or fringe, which also lock to the surface flow, follow an
// animated cellular pattern and lose their tag under shear.
#pragma once

#include "whitewater/foam_bins.h"
#include "whitewater/whitewater_records.h"

namespace FluidCuda::whitewater {

struct PoolBindParams {
    WWGrid grid;            // solid: the collision mask
    const float4* previous; // positions before this pass, read by every thread
    float4* position;       // written: each thread its own slot
    float4* velocity;
    int window;
    float R, foamBind, foamLife, dt, foamClumping;
};

struct TaggedBindParams {
    WWGrid grid; // faces may be null: no surface lock and no erosion
    const float4* position;
    float4* velocity;
    std::uint32_t* flags;
    int live;
    int surfaceOnly;
    float R, cohesion, foamClumping, foamErosion, dt;
    float foamPattern, patternRadius, patternSpeed, patternSizeVariation, patternStringy, surfaceLock,
        simTime;
};

void launchFoamBinClear(const FoamBins& bins);
void launchFoamBinFill(const FoamBins& bins, const float4* positions, const float4* velocities, int window);
void launchFoamBinFillP(const FoamBins& bins, const TaggedBindParams& p);
void launchFoamBind(const FoamBins& bins, const PoolBindParams& p);
void launchFoamBindP(const FoamBins& bins, const TaggedBindParams& p);
// Adds each occupied bin's count to out[0] and counts the bins above 128 in out[1].
void launchFoamBinStat(const FoamBins& bins, std::int32_t* out);

} // namespace FluidCuda::whitewater
