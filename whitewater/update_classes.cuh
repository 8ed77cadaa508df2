// The first half of kWWUpdate's per-slot work: where a foam, spray or bubble particle is (on the surface,
// in the air, under water) decides its class, every class has its life, and a slot spreads that life by a
// factor of its own.
#pragma once

#include "whitewater/update_kernel.h"
#include "whitewater/whitewater_grid.cuh"

namespace FluidCuda::whitewater {

enum WhitewaterClassCode { kFoam = 0, kSpray = 1, kBubbles = 2, kEmbers = 3, kSmoke = 4, kMist = 5 };

__device__ __forceinline__ float classLife(const UpdateParams& u, int cls) {
    switch (cls) {
    case kFoam:
        return u.foamLife;
    case kSpray:
        return u.sprayLife;
    case kBubbles:
        return u.bubbleLife;
    case kEmbers:
        return u.emberLife;
    case kSmoke:
        return u.smokeLife;
    default:
        return u.mistLife;
    }
}

// Liquid within foamGrip cells below the particle's cell holds foam to the surface; a solid in between
// does not.
__device__ __forceinline__ bool gripped(const UpdateParams& u, int3 c) {
    if (u.foamGrip < 1 || c.z == 0) return false;
    for (int d = 1; d <= u.foamGrip && c.z - d >= 0; ++d) {
        const long long cell = cellIndex(u.grid.g, c.x, c.y, c.z - d);
        if (solidAt(u.grid, cell)) return false;
        if (u.grid.cellCount[cell] != 0) return true;
    }
    return false;
}

// Liquid in the cell with air straight above it: the top liquid cell of the column.
__device__ __forceinline__ bool topLiquidCell(const WWGrid& w, int3 c) {
    return countAt(w, c.x, c.y, c.z) != 0 && airAbove(w, c);
}

// Under water: in a liquid cell below the column's top liquid cell.
__device__ __forceinline__ bool underWater(const WWGrid& w, int3 c) {
    return countAt(w, c.x, c.y, c.z) != 0 && !airAbove(w, c);
}

// The class foam, spray and bubbles take from where they are. Foam rides the liquid's half-density level,
// which lies in the top liquid cell or, under a top cell the liquid fills only in part, in the cell below
// it: foam there stays foam, or foam held where it belongs would turn to bubbles and back frame after frame.
// Bubbles still turn to foam only in the top cell.
__device__ __forceinline__ int surfaceClass(const UpdateParams& u, int cls, int3 c) {
    const int count = countAt(u.grid, c.x, c.y, c.z);
    const bool air = airAbove(u.grid, c);
    if (count != 0 && air) return kFoam;
    if (cls == kFoam && air && gripped(u, c)) return kFoam;
    if (cls == kFoam && count != 0 && c.z + 1 < u.grid.g.nz &&
        topLiquidCell(u.grid, make_int3(c.x, c.y, c.z + 1)))
        return kFoam;
    if (cls == kBubbles && count == 0) return kFoam;
    if (count != 0) return u.bubbleOn ? kBubbles : kFoam;
    return kSpray;
}

// The slot's own spread of its class life: the same factor every frame.
__device__ __forceinline__ float lifeSpread(long long slot, int cls) {
    const float b = cls == kFoam ? 0.4f : (cls == kBubbles ? 0.25f : 0.5f);
    const float r = hashRandom(static_cast<std::uint32_t>(slot) * kSeedStride + 0x9E3779B9u);
    return b + r * (2.0f - 2.0f * b);
}

struct ClassState {
    int cls;
    float age;
    float life; // unspread
    float3 v;
};

// Re-classification with the age carried over in proportion to the lives; landing spray loses most of
// its speed. Embers burn out into smoke at the end of their unspread life; smoke keeps its age, so it ends
// at the end of its own spread life like every other class.
__device__ __forceinline__ ClassState classify(const UpdateParams& u, int cls, float age, float3 v, int3 c) {
    ClassState st{cls, age, classLife(u, cls), v};
    if (cls <= kBubbles) {
        const int next = surfaceClass(u, cls, c);
        st.life = classLife(u, next);
        if (next != cls) {
            const float oldLife = classLife(u, cls);
            if (oldLife > 1e-4f) st.age = age * st.life / oldLife;
            if (cls == kSpray) st.v = make_float3(v.x * 0.45f, v.y * 0.45f, v.z * 0.05f);
        }
        st.cls = next;
    } else if (cls == kEmbers && age + u.dt >= st.life) {
        st = ClassState{kSmoke, 0.0f, u.smokeLife, v};
    }
    return st;
}

} // namespace FluidCuda::whitewater
