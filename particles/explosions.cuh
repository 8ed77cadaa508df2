// Per-particle work of the explosion (kExplode): the radial impulse that falls off linearly to the radius.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda {

// Below this distance from the centre a particle has no direction of its own and is pushed up.
constexpr float kExplosionCore = 1e-4f;

__host__ __device__ __forceinline__ float3 explosionImpulse(float3 p, float3 centre, float radius,
                                                            float strength) {
    const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
    const float d = sqrtf(dx * dx + dy * dy + dz * dz);
    if (!(d < radius)) return make_float3(0.0f, 0.0f, 0.0f);
    const float s = (1.0f - d / radius) * strength;
    if (d <= kExplosionCore) return make_float3(0.0f, 0.0f, s);
    return make_float3(s * dx / d, s * dy / d, s * dz / d);
}

} // namespace FluidCuda
