// CPU execution layer: the qualifiers, vector types and index variables nvcc gives every kernel.
// Layouts and alignments match CUDA's so structs holding them have the same size in both builds.
#pragma once

// Kernels have internal linkage: a kernel is launched from the file that defines it (as host wrappers
// are written), which lets each file keep its own index variables (below). Launching a kernel defined
// elsewhere fails to link rather than reading another file's indices. They are always inlined into the
// block loops the launch instantiates, which compile them for each instruction-set level.
#define __global__ static inline __attribute__((always_inline))
#define __device__
#define __host__
#define __constant__
#define __forceinline__ inline __attribute__((always_inline))
#define __launch_bounds__(...)
#define __maxnreg__(...)

#define KFX_VECTOR2(type, scalar, align)                                                                     \
    struct alignas(align) type {                                                                             \
        scalar x, y;                                                                                         \
    };                                                                                                       \
    __host__ __device__ __forceinline__ type make_##type(scalar x, scalar y) {                               \
        return type{x, y};                                                                                   \
    }
#define KFX_VECTOR3(type, scalar)                                                                            \
    struct type {                                                                                            \
        scalar x, y, z;                                                                                      \
    };                                                                                                       \
    __host__ __device__ __forceinline__ type make_##type(scalar x, scalar y, scalar z) {                     \
        return type{x, y, z};                                                                                \
    }
#define KFX_VECTOR4(type, scalar, align)                                                                     \
    struct alignas(align) type {                                                                             \
        scalar x, y, z, w;                                                                                   \
    };                                                                                                       \
    __host__ __device__ __forceinline__ type make_##type(scalar x, scalar y, scalar z, scalar w) {           \
        return type{x, y, z, w};                                                                             \
    }

KFX_VECTOR2(int2, int, 8)
KFX_VECTOR3(int3, int)
KFX_VECTOR4(int4, int, 16)
KFX_VECTOR2(uint2, unsigned int, 8)
KFX_VECTOR3(uint3, unsigned int)
KFX_VECTOR4(uint4, unsigned int, 16)
KFX_VECTOR2(float2, float, 8)
KFX_VECTOR3(float3, float)
KFX_VECTOR4(float4, float, 16)
KFX_VECTOR2(double2, double, 16)
KFX_VECTOR3(double3, double)
KFX_VECTOR4(uchar4, unsigned char, 4)

#undef KFX_VECTOR2
#undef KFX_VECTOR3
#undef KFX_VECTOR4

struct dim3 {
    unsigned int x, y, z;
    constexpr dim3(unsigned int vx = 1, unsigned int vy = 1, unsigned int vz = 1) : x(vx), y(vy), z(vz) {}
    constexpr dim3(uint3 v) : x(v.x), y(v.y), z(v.z) {}
    constexpr operator uint3() const { return uint3{x, y, z}; }
};

// The index variables are per worker thread: a worker runs the threads of one block one after another
// and rewrites them before each. They are private to each file, so the compiler sees that no kernel
// pointer can reach them; it keeps threadIdx in a register across a block and can vectorise kernels.
[[maybe_unused]] static __thread uint3 threadIdx;
[[maybe_unused]] static __thread uint3 blockIdx;
[[maybe_unused]] static __thread dim3 blockDim;
[[maybe_unused]] static __thread dim3 gridDim;
