// Force kernels of the substep: gravity and axis accelerations (which the saved faces take too, so the
// FLIP increment does not carry them), the force map, rotating-frame terms, driven flows and the wave beach.
#include "solver/forces/forces.h"

#include "solver/core/step_params.h"
#include "solver/forces/forces.cuh"
#include "solver/core/launch.h"

#include <algorithm>
#include <cmath>

namespace FluidCuda {

__global__ void kGravity(float* face, float* saved, long long count, float delta) {
    const long long t = threadIndex();
    if (t < count) addToFaceAndSaved(face, saved, t, delta);
}

__global__ void kAxisForce(float* face, float* saved, long long count, float delta) {
    const long long t = threadIndex();
    if (t < count) addToFaceAndSaved(face, saved, t, delta);
}

__global__ void kForceMapU(float* face, GridP grid, const float* map, int side, float strength) {
    const long long t = threadIndex();
    if (t < uFaceCountOf(grid)) face[t] += forceMapSlope(grid, 0, t, map, side) * strength;
}

__global__ void kForceMapV(float* face, GridP grid, const float* map, int side, float strength) {
    const long long t = threadIndex();
    if (t < vFaceCountOf(grid)) face[t] += forceMapSlope(grid, 1, t, map, side) * strength;
}

// Mode 1: the map value itself lifts w.
__global__ void kForceMapW(float* face, GridP grid, const float* map, int side, float strength) {
    const long long t = threadIndex();
    if (t >= wFaceCountOf(grid)) return;
    const int3 f = coordsIn(faceDims(grid, 2), t);
    face[t] += sampleForceMap(map, side, (f.x + 0.5f) / grid.nx, (f.y + 0.5f) / grid.ny) * strength;
}

// Each thread reads its own face and samples the other two components, which this launch does not write.
__global__ void kRotFrame(float* face, float* saved, long long count, GridP grid, int component, float wx,
                          float wy, float wz, float ax, float ay, float az, float px, float py, float pz,
                          float dt, const float* faceU, const float* faceV, const float* faceW) {
    const long long t = threadIndex();
    if (t >= count) return;
    const int3 f = coordsIn(faceDims(grid, component), t);
    const float3 p = facePosition(grid, component, f.x, f.y, f.z);
    const float3 v = make_float3(component == 0 ? face[t] : sampleFace(faceU, grid, 0, p),
                                 component == 1 ? face[t] : sampleFace(faceV, grid, 1, p),
                                 component == 2 ? face[t] : sampleFace(faceW, grid, 2, p));
    const float3 r = make_float3(p.x - px, p.y - py, p.z - pz);
    const float delta =
        axisOf(rotatingFrameAcceleration(make_float3(wx, wy, wz), make_float3(ax, ay, az), r, v), component) *
        dt;
    face[t] += delta;
    if (saved) saved[t] += delta;
}

// One thread per element of the largest face array; each takes the u, v and w face of its index.
__global__ void kForces(float* faceU, float* faceV, float* faceW, GridP grid, const std::int32_t* cellCount,
                        float windX, float windY, float vortex, float turbulence, float time, float dt,
                        int waveMode, float waveAmp, float waveSpacing, float waveFreq, float waveDirection,
                        int seaDetail, float smallWaveStrength, float directionSpread, float crestSharpness,
                        float gustStrength, float gustPatchSize, float audioPulse, float audioRadius,
                        float audioFocus, float paddle) {
    const long long t = threadIndex();
    const DrivenFlow d{windX,
                       windY,
                       vortex,
                       turbulence,
                       time,
                       dt,
                       waveMode,
                       waveAmp,
                       waveSpacing,
                       waveFreq,
                       waveDirection,
                       seaDetail,
                       smallWaveStrength,
                       directionSpread,
                       crestSharpness,
                       gustStrength,
                       gustPatchSize,
                       audioPulse,
                       audioRadius,
                       audioFocus,
                       paddle};
    const FlowFrame frame = flowFrame(grid);
    if (t < uFaceCountOf(grid)) driveFace(faceU, grid, cellCount, 0, t, d, frame);
    if (t < vFaceCountOf(grid)) driveFace(faceV, grid, cellCount, 1, t, d, frame);
    if (t < wFaceCountOf(grid)) driveFace(faceW, grid, cellCount, 2, t, d, frame);
}

__global__ void kWaveBeach(float* faceU, float* faceV, float* faceW, GridP grid, float fade, float dt) {
    const long long t = threadIndex();
    const FlowFrame frame = flowFrame(grid);
    dampBeachFace(faceU, grid, 0, t, frame, fade, dt);
    dampBeachFace(faceV, grid, 1, t, frame, fade, dt);
    dampBeachFace(faceW, grid, 2, t, frame, fade, dt);
}

namespace {

long long largestFaceCount(const GridP& g) {
    return std::max({uFaceCountOf(g), vFaceCountOf(g), wFaceCountOf(g)});
}

} // namespace

void addAxisAcceleration(const MacGrid& m, const GridP& g, int component, float delta) {
    const long long count = countOf(faceDims(g, component));
    if (component == 2) {
        KFX_LAUNCH(kGravity, blocksFor(count), kBlockThreads)(m.faceW, m.savedW, count, delta);
        return;
    }
    float* face = component == 0 ? m.faceU : m.faceV;
    float* saved = component == 0 ? m.savedU : m.savedV;
    KFX_LAUNCH(kAxisForce, blocksFor(count), kBlockThreads)(face, saved, count, delta);
}

void applyForceMap(const MacGrid& m, const GridP& g, const ForceMap& map, float strength) {
    if (map.mode == 1) {
        KFX_LAUNCH(kForceMapW, blocksFor(wFaceCountOf(g)), kBlockThreads)
        (m.faceW, g, map.map, map.side, strength);
        return;
    }
    KFX_LAUNCH(kForceMapU, blocksFor(uFaceCountOf(g)), kBlockThreads)
    (m.faceU, g, map.map, map.side, strength);
    KFX_LAUNCH(kForceMapV, blocksFor(vFaceCountOf(g)), kBlockThreads)
    (m.faceV, g, map.map, map.side, strength);
}

void applyRotatingFrame(const MacGrid& m, const GridP& g, const float spin[3], const float spinRate[3],
                        const float pivot[3], float dt) {
    float* faces[3] = {m.faceU, m.faceV, m.faceW};
    float* saved[3] = {m.savedU, m.savedV, m.savedW};
    for (int c = 0; c < 3; ++c) {
        const long long count = countOf(faceDims(g, c));
        KFX_LAUNCH(kRotFrame, blocksFor(count), kBlockThreads)
        (faces[c], saved[c], count, g, c, spin[0], spin[1], spin[2], spinRate[0], spinRate[1], spinRate[2],
         pivot[0], pivot[1], pivot[2], dt, m.faceU, m.faceV, m.faceW);
    }
}

void applyDrivenFlows(const MacGrid& m, const GridP& g, const StepParams& p, float t, float dt) {
    KFX_LAUNCH(kForces, blocksFor(largestFaceCount(g)), kBlockThreads)
    (m.faceU, m.faceV, m.faceW, g, m.cellCount, p.windX, p.windY, p.vortex, p.turbulence, t, dt, p.waveMode,
     p.waveAmp, p.waveSpacing, p.waveFreq, p.waveDirection, p.seaDetail, p.smallWaveStrength,
     p.waveDirectionSpread, p.crestSharpness, p.gustContrast, p.gustPatchSize, p.audioPulse, p.audioRadius,
     p.audioSurfaceFocus, p.wavePaddle);
}

void absorbWaveBeach(const MacGrid& m, const GridP& g, float fade, float dt) {
    KFX_LAUNCH(kWaveBeach, blocksFor(largestFaceCount(g)), kBlockThreads)
    (m.faceU, m.faceV, m.faceW, g, fade, dt);
}

void applySubstepForces(const MacGrid& m, const GridP& g, const ForceMap& map, const StepParams& p, float t,
                        float dt, float bodyKickDt) {
    addAxisAcceleration(m, g, 2, (p.gravityVector[2] + p.frameAcceleration[2]) * bodyKickDt);
    for (int axis = 0; axis < 2; ++axis) {
        const float acceleration = p.gravityVector[axis] + p.frameAcceleration[axis];
        if (std::fabs(acceleration) > 1e-6f) addAxisAcceleration(m, g, axis, acceleration * bodyKickDt);
    }
    if (map.map && map.side >= 2 && std::fabs(map.force) > 1e-6f) applyForceMap(m, g, map, map.force * dt);
    float spinSum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
        spinSum += std::fabs(p.frameSpin[axis]) + std::fabs(p.frameSpinRate[axis]);
    if (spinSum > 1e-7f) applyRotatingFrame(m, g, p.frameSpin, p.frameSpinRate, p.framePivot, dt);
    if (p.windX != 0.0f || p.windY != 0.0f || p.vortex != 0.0f || p.turbulence != 0.0f || p.waveAmp != 0.0f ||
        p.audioPulse != 0.0f)
        applyDrivenFlows(m, g, p, t, dt);
    if (p.waveWallFade > 1e-4f) absorbWaveBeach(m, g, std::min(p.waveWallFade, 0.5f), dt);
}

} // namespace FluidCuda
