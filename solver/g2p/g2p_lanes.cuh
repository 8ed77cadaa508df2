// The grid-to-particle update in lanes, the CPU layer's shape of kG2P: kStencilLanes particles a thread,
// their grid samples gathered side by side, each particle's update (g2p.cuh) then alone in index order.
#pragma once

#include "solver/g2p/g2p.cuh"

namespace FluidCuda::g2p {

// The particles from first on, up to kStencilLanes of them: without the gradient their grid samples are
// gathered in lanes, each particle's new velocity follows alone in index order, the samples at their
// midpoints are gathered in lanes, then each particle moves alone in index order. A particle's update reads
// and writes only its own slots besides the grid, so splitting it changes nothing.
__device__ __forceinline__ void updateParticles(const G2PParams& p, long long first) {
    const int count = p.live - first < kStencilLanes ? static_cast<int>(p.live - first) : kStencilLanes;
    if (p.deformation || p.apic) {
        for (int lane = 0; lane < count; ++lane)
            updateParticle(p, first + lane);
        return;
    }
    // Lanes past count repeat the first particle; their samples go unused.
    float coordinate[3][kStencilLanes];
    for (int lane = 0; lane < kStencilLanes; ++lane) {
        const float4 position = p.position[first + (lane < count ? lane : 0)];
        coordinate[0][lane] = position.x;
        coordinate[1][lane] = position.y;
        coordinate[2][lane] = position.z;
    }
    float value[3][kStencilLanes], saved[3][kStencilLanes];
    sampleLanesOfComponent<0>(p.faceU, p.savedU, p.grid, coordinate, value[0], saved[0]);
    sampleLanesOfComponent<1>(p.faceV, p.savedV, p.grid, coordinate, value[1], saved[1]);
    sampleLanesOfComponent<2>(p.faceW, p.savedW, p.grid, coordinate, value[2], saved[2]);
    BlendedParticle blended[kStencilLanes];
    for (int lane = 0; lane < count; ++lane) {
        VelocitySample grid{};
        grid.velocity = make_float3(value[0][lane], value[1][lane], value[2][lane]);
        blended[lane] =
            blendParticle(p, first + lane, grid, make_float3(saved[0][lane], saved[1][lane], saved[2][lane]));
    }
    // The midpoints' samples in lanes too, each with the bits of sampleVelocity at its point.
    float midpoint[3][kStencilLanes], midpointValue[3][kStencilLanes];
    if (p.rk2) {
        for (int lane = 0; lane < kStencilLanes; ++lane) {
            const float3 at = midpointOf(p, blended[lane < count ? lane : 0]);
            midpoint[0][lane] = at.x;
            midpoint[1][lane] = at.y;
            midpoint[2][lane] = at.z;
        }
        sampleLanesOfComponent<0>(p.faceU, nullptr, p.grid, midpoint, midpointValue[0], saved[0]);
        sampleLanesOfComponent<1>(p.faceV, nullptr, p.grid, midpoint, midpointValue[1], saved[1]);
        sampleLanesOfComponent<2>(p.faceW, nullptr, p.grid, midpoint, midpointValue[2], saved[2]);
    }
    for (int lane = 0; lane < count; ++lane)
        if (!blended[lane].done)
            moveParticle(
                p, first + lane, blended[lane],
                p.rk2 ? make_float3(midpointValue[0][lane], midpointValue[1][lane], midpointValue[2][lane])
                      : blended[lane].velocity);
}

} // namespace FluidCuda::g2p
