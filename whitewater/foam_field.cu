// The surface foam field's kernels. The potential marks where the liquid surface curls over (curvature of
// the surface normal under outward flow) or is churned (strain), scaled by speed; the field on the finer
// foam grid grows from it and from foam particles, is carried by the flow (MacCormack with a min/max
// limiter when the third buffer exists), sharpened into lace, gathered where the flow converges and faded.
// Every kernel writes only its own element (the seeding adds atomically), so order does not matter.
#include "solver/core/launch.h"
#include "whitewater/foam_field.cuh"
#include "whitewater/foam_field_kernels.h"

namespace FluidCuda {

using whitewater::FoamStepInputs;
using whitewater::WWGrid;

namespace {

constexpr float kParticlesPerCell = 8.0f;
constexpr float kCrestWeight = 1.0f;
constexpr float kChurnWeight = 0.65f;

__device__ __forceinline__ float occupancy(const WWGrid& w, int i, int j, int k) {
    if (i < 0 || j < 0 || k < 0 || i >= w.g.nx || j >= w.g.ny || k >= w.g.nz) return 1.0f;
    const long long cell = cellIndex(w.g, i, j, k);
    if (whitewater::solidAt(w, cell)) return 1.0f;
    const float amount = w.density ? w.density[cell] : static_cast<float>(w.cellCount[cell]);
    return fminf(1.0f, amount / kParticlesPerCell);
}

// -grad phi / |grad phi| by central differences at cell c; false when the gradient is below 1e-5.
__device__ __forceinline__ bool surfaceNormal(const float* phi, const GridP& g, int3 c, float3& n) {
    const float gx = 0.5f * (phi[cellIndex(g, c.x + 1, c.y, c.z)] - phi[cellIndex(g, c.x - 1, c.y, c.z)]);
    const float gy = 0.5f * (phi[cellIndex(g, c.x, c.y + 1, c.z)] - phi[cellIndex(g, c.x, c.y - 1, c.z)]);
    const float gz = 0.5f * (phi[cellIndex(g, c.x, c.y, c.z + 1)] - phi[cellIndex(g, c.x, c.y, c.z - 1)]);
    const float len = sqrtf(gx * gx + gy * gy + gz * gz);
    if (len < 1e-5f) return false;
    n = make_float3(-gx / len, -gy / len, -gz / len);
    return true;
}

__device__ __forceinline__ float3 centreVelocity(const WWGrid& w, int3 c) {
    return cellCentreVelocity(w.g, w.faceU, w.faceV, w.faceW, c);
}

__device__ __forceinline__ bool airCell(const WWGrid& w, long long cell) {
    return w.cellCount[cell] == 0 && !whitewater::solidAt(w, cell);
}

} // namespace

__global__ void kFoamPhi(float* phi, WWGrid w) {
    const long long cell = threadIndex();
    if (cell >= cellCountOf(w.g)) return;
    const int3 c = coordsIn(make_int3(w.g.nx, w.g.ny, w.g.nz), cell);
    const float self = occupancy(w, c.x, c.y, c.z);
    phi[cell] = (2.0f * self + occupancy(w, c.x - 1, c.y, c.z) + occupancy(w, c.x + 1, c.y, c.z) +
                 occupancy(w, c.x, c.y - 1, c.z) + occupancy(w, c.x, c.y + 1, c.z) +
                 occupancy(w, c.x, c.y, c.z - 1) + occupancy(w, c.x, c.y, c.z + 1)) *
                (1.0f / 8.0f);
}

__global__ void kFoamPotential(float* potential, const float* phi, WWGrid w, float dt, float C) {
    const long long cell = threadIndex();
    const GridP& g = w.g;
    if (cell >= cellCountOf(g)) return;
    potential[cell] = 0.0f;
    const int3 c = coordsIn(make_int3(g.nx, g.ny, g.nz), cell);
    if (w.cellCount[cell] == 0 || whitewater::solidAt(w, cell)) return;
    if (c.x < 2 || c.y < 2 || c.z < 2 || c.x > g.nx - 3 || c.y > g.ny - 3 || c.z > g.nz - 3) return;
    const int3 offsets[6] = {make_int3(-1, 0, 0), make_int3(1, 0, 0),  make_int3(0, -1, 0),
                             make_int3(0, 1, 0),  make_int3(0, 0, -1), make_int3(0, 0, 1)};
    bool airNext = false;
    for (const int3& o : offsets)
        airNext = airNext || airCell(w, cellIndex(g, c.x + o.x, c.y + o.y, c.z + o.z));
    if (!airNext) return;
    float3 n, nb[6];
    if (!surfaceNormal(phi, g, c, n)) return;
    for (int i = 0; i < 6; ++i)
        if (!surfaceNormal(phi, g, make_int3(c.x + offsets[i].x, c.y + offsets[i].y, c.z + offsets[i].z),
                           nb[i]))
            return;
    const float kappa = 0.5f * (nb[1].x - nb[0].x + nb[3].y - nb[2].y + nb[5].z - nb[4].z);

    const float3 U = centreVelocity(w, c);
    const float speed = sqrtf(U.x * U.x + U.y * U.y + U.z * U.z);
    const float outward = speed > 1e-4f && (n.x * U.x + n.y * U.y + n.z * U.z) / speed >= 0.6f ? 1.0f : 0.0f;
    const float crest = outward * whitewater::foamRamp(0.1f * C, 0.9f * C, kappa);

    float3 grad[3]; // grad[a] = d U / d axis a, central differences over 2h
    for (int a = 0; a < 3; ++a) {
        const int3 lo = offsets[2 * a], hi = offsets[2 * a + 1];
        const float3 ul = centreVelocity(w, make_int3(c.x + lo.x, c.y + lo.y, c.z + lo.z));
        const float3 uh = centreVelocity(w, make_int3(c.x + hi.x, c.y + hi.y, c.z + hi.z));
        grad[a] = make_float3((uh.x - ul.x) / (2.0f * g.h), (uh.y - ul.y) / (2.0f * g.h),
                              (uh.z - ul.z) / (2.0f * g.h));
    }
    const float sxx = grad[0].x, syy = grad[1].y, szz = grad[2].z;
    const float sxy = 0.5f * (grad[1].x + grad[0].y), sxz = 0.5f * (grad[2].x + grad[0].z),
                syz = 0.5f * (grad[2].y + grad[1].z);
    const float S =
        sqrtf(2.0f * (sxx * sxx + syy * syy + szz * szz + 2.0f * (sxy * sxy + sxz * sxz + syz * syz)));
    const float churn = whitewater::foamRamp(0.04f * C, 0.5f * C, S * dt);
    const float speedRamp = whitewater::foamRamp(0.02f * C, 0.6f * C, speed * dt / g.h);
    potential[cell] = (crest * kCrestWeight + churn * kChurnWeight) * speedRamp;
}

__global__ void kFoamPotBlur(float* out, const float* in, GridP g) {
    const long long cell = threadIndex();
    if (cell >= cellCountOf(g)) return;
    const int3 c = coordsIn(make_int3(g.nx, g.ny, g.nz), cell);
    if (c.x == 0 || c.y == 0 || c.z == 0 || c.x == g.nx - 1 || c.y == g.ny - 1 || c.z == g.nz - 1) {
        out[cell] = in[cell];
        return;
    }
    out[cell] = (2.0f * in[cell] + in[cellIndex(g, c.x - 1, c.y, c.z)] + in[cellIndex(g, c.x + 1, c.y, c.z)] +
                 in[cellIndex(g, c.x, c.y - 1, c.z)] + in[cellIndex(g, c.x, c.y + 1, c.z)] +
                 in[cellIndex(g, c.x, c.y, c.z - 1)] + in[cellIndex(g, c.x, c.y, c.z + 1)]) *
                (1.0f / 8.0f);
}

__global__ void kFoam3Source(float* field, FoamStepInputs in, const float* potential, float amount) {
    const long long cell = threadIndex();
    const GridP& f = in.foam;
    if (cell >= cellCountOf(f)) return;
    const float3 p = whitewater::cellCentre(f, coordsIn(make_int3(f.nx, f.ny, f.nz), cell));
    const GridP& g = in.sim.g;
    const int3 s = whitewater::cellCoordsOf(g, p);
    if (s.x < 1 || s.y < 1 || s.z < 1 || s.x > g.nx - 2 || s.y > g.ny - 2 || s.z > g.nz - 2) return;
    const long long simCell = cellIndex(g, s.x, s.y, s.z);
    if (in.sim.cellCount[simCell] == 0 || whitewater::solidAt(in.sim, simCell)) return;
    const float P = whitewater::densityAt(potential, g, p);
    if (!(P > 1e-5f)) return;
    const float jitter =
        0.25f + 1.5f * hashRandom((static_cast<std::uint32_t>(cell) * kSeedStride) ^ 0x9E3779B9u);
    field[cell] = whitewater::foamClamp(field[cell] + jitter * P * amount * in.dt);
}

__global__ void kFoam3Seed(const float4* positions, const float4* velocities, int window, float* field,
                           GridP f, float amount) {
    const long long slot = threadIndex();
    if (slot >= window) return;
    const float4 p = positions[slot];
    if (!(p.w >= 0.0f) || !(fabsf(velocities[slot].w) < 1.0f)) return;
    const int3 c = whitewater::cellCoordsOf(f, make_float3(p.x, p.y, p.z));
    if (!whitewater::insideGrid(f, c)) return;
    atomicAdd(&field[cellIndex(f, c.x, c.y, c.z)], amount);
}

__global__ void kFoam3Adv(const float* in, float* out, FoamStepInputs inputs, float direction) {
    const long long cell = threadIndex();
    const GridP& f = inputs.foam;
    if (cell >= cellCountOf(f)) return;
    const float3 p = whitewater::cellCentre(f, coordsIn(make_int3(f.nx, f.ny, f.nz), cell));
    if (inputs.sim.cellCount[whitewater::simCellOf(inputs.sim.g, p)] == 0) {
        out[cell] = 0.0f;
        return;
    }
    const float3 U = whitewater::gridVelocityAt(inputs.sim, p);
    const float back = direction * inputs.dt;
    out[cell] =
        whitewater::densityAt(in, f, make_float3(p.x - back * U.x, p.y - back * U.y, p.z - back * U.z));
}

// The smallest and largest of the eight values around q (cell-centred, clamped).
__device__ __forceinline__ float2 stencilRange(const float* a, const GridP& f, float3 q) {
    const float s[3] = {(q.x - f.ox) / f.h - 0.5f, (q.y - f.oy) / f.h - 0.5f, (q.z - f.oz) / f.h - 0.5f};
    const int n[3] = {f.nx, f.ny, f.nz};
    int lo[3], hi[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float b = floorf(s[axis]);
        const int base = b != b ? 0 : static_cast<int>(fminf(fmaxf(b, -1.0f), static_cast<float>(n[axis])));
        lo[axis] = base < 0 ? 0 : (base > n[axis] - 1 ? n[axis] - 1 : base);
        hi[axis] = base + 1 < 0 ? 0 : (base + 1 > n[axis] - 1 ? n[axis] - 1 : base + 1);
    }
    float smallest = 1e30f, largest = -1e30f;
    for (int corner = 0; corner < 8; ++corner) {
        const float v = a[cellIndex(f, (corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1],
                                    (corner & 4) ? hi[2] : lo[2])];
        smallest = fminf(smallest, v);
        largest = fmaxf(largest, v);
    }
    return make_float2(smallest, largest);
}

__global__ void kFoam3Correct(const float* A, const float* B, const float* C, float* out, FoamStepInputs in) {
    const long long cell = threadIndex();
    const GridP& f = in.foam;
    if (cell >= cellCountOf(f)) return;
    const int3 fc = coordsIn(make_int3(f.nx, f.ny, f.nz), cell);
    const float3 p = whitewater::cellCentre(f, fc);
    const long long simCell = whitewater::simCellOf(in.sim.g, p);
    if (in.sim.cellCount[simCell] == 0) {
        out[cell] = 0.0f;
        return;
    }
    const float3 U = whitewater::gridVelocityAt(in.sim, p);
    const float2 range =
        stencilRange(A, f, make_float3(p.x - in.dt * U.x, p.y - in.dt * U.y, p.z - in.dt * U.z));
    float v = fminf(fmaxf(B[cell] + 0.5f * (A[cell] - C[cell]), range.x), range.y);
    v = whitewater::sharpenedFoam(v, B, f, fc, in.sharpen);
    out[cell] = whitewater::foamFade(v, whitewater::cellDivergence(in.sim, clampedCellCoordsOf(in.sim.g, p)),
                                     in.dt, in.decay);
}

__global__ void kFoam3Step(const float* in, float* out, FoamStepInputs inputs) {
    const long long cell = threadIndex();
    const GridP& f = inputs.foam;
    if (cell >= cellCountOf(f)) return;
    const int3 fc = coordsIn(make_int3(f.nx, f.ny, f.nz), cell);
    const float3 p = whitewater::cellCentre(f, fc);
    if (inputs.sim.cellCount[whitewater::simCellOf(inputs.sim.g, p)] == 0) {
        out[cell] = 0.0f;
        return;
    }
    const float3 U = whitewater::gridVelocityAt(inputs.sim, p);
    float v = whitewater::densityAt(
        in, f, make_float3(p.x - inputs.dt * U.x, p.y - inputs.dt * U.y, p.z - inputs.dt * U.z));
    v = whitewater::sharpenedFoam(v, in, f, fc, inputs.sharpen);
    out[cell] =
        whitewater::foamFade(v, whitewater::cellDivergence(inputs.sim, clampedCellCoordsOf(inputs.sim.g, p)),
                             inputs.dt, inputs.decay);
}

namespace whitewater {

void launchFoamPotential(const FoamStepInputs& in, float* phi, float* potential, float curlMin) {
    const long long cells = cellCountOf(in.sim.g);
    const float C = curlMin > 0.001f ? curlMin : 1.0f;
    KFX_LAUNCH(kFoamPhi, blocksFor(cells), kBlockThreads)(phi, in.sim);
    KFX_LAUNCH(kFoamPotential, blocksFor(cells), kBlockThreads)(potential, phi, in.sim, in.dt, C);
    KFX_LAUNCH(kFoamPotBlur, blocksFor(cells), kBlockThreads)(phi, potential, in.sim.g);
    KFX_LAUNCH(kFoamPotBlur, blocksFor(cells), kBlockThreads)(potential, phi, in.sim.g);
}

void launchFoamSource(const FoamStepInputs& in, float* field, const float* potential, float amount) {
    KFX_LAUNCH(kFoam3Source, blocksFor(cellCountOf(in.foam)), kBlockThreads)(field, in, potential, amount);
}

void launchFoamSeed(const FoamStepInputs& in, float* field, const float4* positions, const float4* velocities,
                    int window, float amount) {
    if (!positions || !velocities || window <= 0) return;
    KFX_LAUNCH(kFoam3Seed, blocksFor(window), kBlockThreads)
    (positions, velocities, window, field, in.foam, amount);
}

float* advectFoamField(const FoamStepInputs& in, float* a, float* b, float* c) {
    const unsigned blocks = blocksFor(cellCountOf(in.foam));
    if (c) {
        KFX_LAUNCH(kFoam3Adv, blocks, kBlockThreads)(a, b, in, 1.0f);
        KFX_LAUNCH(kFoam3Adv, blocks, kBlockThreads)(b, c, in, -1.0f);
        KFX_LAUNCH(kFoam3Correct, blocks, kBlockThreads)(a, b, c, c, in);
        return c;
    }
    KFX_LAUNCH(kFoam3Step, blocks, kBlockThreads)(a, b, in);
    return b;
}

} // namespace whitewater
} // namespace FluidCuda
