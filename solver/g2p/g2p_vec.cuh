// The few float3 operations of the grid-to-particle update. Kept in their own namespace so they never
// meet another pass's helpers of the same name.
#pragma once

#include "platform/cuda/kfx_cuda.h"

namespace FluidCuda::g2p {

__host__ __device__ __forceinline__ float3 operator+(float3 a, float3 b) {
    return make_float3(a.x + b.x, a.y + b.y, a.z + b.z);
}
__host__ __device__ __forceinline__ float3 operator-(float3 a, float3 b) {
    return make_float3(a.x - b.x, a.y - b.y, a.z - b.z);
}
__host__ __device__ __forceinline__ float3 operator*(float s, float3 a) {
    return make_float3(s * a.x, s * a.y, s * a.z);
}
__host__ __device__ __forceinline__ float dot(float3 a, float3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
__host__ __device__ __forceinline__ float3 cross(float3 a, float3 b) {
    return make_float3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
__host__ __device__ __forceinline__ float length(float3 a) {
    return sqrtf(dot(a, a));
}
__host__ __device__ __forceinline__ float3 xyz(float4 v) {
    return make_float3(v.x, v.y, v.z);
}
// Component a (0 x, 1 y, 2 z) by reference, for the per-axis passes (axisOf reads one).
__host__ __device__ __forceinline__ float& axis(float3& v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}
// |v| capped at limit, direction kept.
__host__ __device__ __forceinline__ float3 capLength(float3 v, float limit) {
    const float speed = length(v);
    return speed > limit ? (limit / speed) * v : v;
}

} // namespace FluidCuda::g2p
