// The whitewater tag of a liquid particle from the smoothed density around it: spray in thin air, foam
// and fringe toward the liquid, water inside. A tag sticks until the density leaves its band by more than
// the margin; spray lands as a bubble, and a bubble leaves only through foam.
#pragma once

#include "solver/pool/particle_flags.h"

namespace FluidCuda::whitewater {

enum WW2Tag : unsigned { kTagWater = 0, kTagSpray = 1, kTagFoam = 2, kTagFringe = 3, kTagBubble = 4 };

struct TagThresholds {
    float t1, t2, t3; // particles per cell
    float margin;     // H
};

__host__ __device__ __forceinline__ unsigned nextTag(unsigned cur, float f, const TagThresholds& t) {
    if (cur == kTagBubble) return f < t.t2 ? kTagFoam : kTagBubble;
    if (cur == kTagSpray && f >= t.t3) return kTagBubble;
    float lo = t.t3, hi = 1e30f;
    if (cur == kTagSpray) {
        lo = -1e30f;
        hi = t.t1;
    } else if (cur == kTagFoam) {
        lo = t.t1;
        hi = t.t2;
    } else if (cur == kTagFringe) {
        lo = t.t2;
        hi = t.t3;
    }
    if (lo - t.margin <= f && f <= hi + t.margin) return cur;
    return f < t.t1 ? kTagSpray : (f < t.t2 ? kTagFoam : (f < t.t3 ? kTagFringe : kTagWater));
}

// The new flags word: tag replaced, its age counted up (saturating at 255) or restarted on a change.
__host__ __device__ __forceinline__ ParticleFlags retagged(ParticleFlags flags, unsigned tag) {
    const unsigned cur = flagsTag(flags);
    const unsigned age = tag == cur ? (flagsTagAge(flags) < 255u ? flagsTagAge(flags) + 1u : 255u) : 0u;
    return withTagAge(withTag(flags, tag), age);
}

// A freshly tagged bubble rises with the full buoyancy, losing the push over 255 frames.
__host__ __device__ __forceinline__ float bubbleLift(ParticleFlags flags, float buoyancy, float dt) {
    if (flagsTag(flags) != kTagBubble) return 0.0f;
    const float k = 1.0f - static_cast<float>(flagsTagAge(flags)) / 255.0f;
    return k > 0.0f ? k * buoyancy * dt : 0.0f;
}

} // namespace FluidCuda::whitewater
