// float3 arithmetic for the mesher's device code (CUDA's vector types come without operators).
// Component-wise helpers shared by the splat, field-shaping and march kernels.
#pragma once

#include "platform/cuda/kfx_cuda.h"

__host__ __device__ __forceinline__ float3 add3(float3 a, float3 b) {
    return make_float3(a.x + b.x, a.y + b.y, a.z + b.z);
}
__host__ __device__ __forceinline__ float3 sub3(float3 a, float3 b) {
    return make_float3(a.x - b.x, a.y - b.y, a.z - b.z);
}
__host__ __device__ __forceinline__ float3 scale3(float3 a, float s) {
    return make_float3(a.x * s, a.y * s, a.z * s);
}
__host__ __device__ __forceinline__ float dot3(float3 a, float3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
__host__ __device__ __forceinline__ float3 cross3(float3 a, float3 b) {
    return make_float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// v where keep holds, +0 where it does not: a selection of bits. A compiler may turn a float selection into a
// branch and move a product needed on one side only behind it; a loop keeping that branch does not run in
// vector lanes on units without masked arithmetic (AVX2 among them).
__device__ __forceinline__ float keptOrZero(float v, bool keep) {
    return __int_as_float(__float_as_int(v) & -static_cast<int>(keep));
}
// a + t (b - a)
__host__ __device__ __forceinline__ float3 lerp3(float3 a, float3 b, float t) {
    return add3(a, scale3(sub3(b, a), t));
}
