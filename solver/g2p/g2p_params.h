// G2PParams: everything the grid-to-particle update reads, placed where kG2P reads it. The host wrapper
// fills it from the solver state, the step parameters and the stored tunables; a null array turns its
// feature off.
#pragma once

#include "platform/cuda/kfx_cuda.h"
#include "solver/core/device_records.h"
#include "solver/core/grid.h"

#include <cmath>
#include <cstdint>

namespace FluidCuda {

// The Drucker-Prager cone's alpha for a friction angle in degrees: sqrt(2/3) 2 sin / (3 - sin), with the
// sine kept in [0, 0.999] (a NaN sine gives 0). Plain maths, so the host setters use it too.
__host__ __device__ __forceinline__ float druckerPragerAlpha(float angleDegrees) {
    const float s = fminf(fmaxf(sinf(angleDegrees * 0.017453292f), 0.0f), 0.999f);
    return s * 1.6329931f / (3.0f - s);
}

struct G2PParams {
    // Particles 0..live-1.
    float4* position; // w = temperature 0..1
    float4* velocity; // w = birth random, negative while resting
    float* wetness;
    float* deformation; // 12 floats per particle: F row by row, plastic strain, grain size, stress
    float* apic;        // 9 floats per particle: the velocity gradient, row = velocity component
    long long live;

    GridP grid;
    const float* faceU; // this substep's grid velocity
    const float* faceV;
    const float* faceW;
    const float* savedU; // the reference velocity of the FLIP increment
    const float* savedV;
    const float* savedW;
    const std::int32_t* cellCount;
    const float* density;         // smoothed particles per cell
    const float* temperatureGrid; // null until written: no conduction
    const float* wetSource;       // water particles per cell; null until written: no wet grip

    const std::uint8_t* solidMask;
    int anySolid; // 0 when no cell of solidMask is solid
    const float* solidVelocity; // 3 floats per cell
    const std::int16_t* colliderIds;
    ImpactSums* impacts;
    int impactCapacity;

    float flipRatio;
    float dt;         // seconds of this substep
    float cellTime;   // seconds a gravity wave takes to cross a cell (liquid_scales.h)
    float bodyKickDt; // seconds the body accelerations acted for in this substep's force step
    // The substep's body accelerations, which the force step added to the saved faces as well: gravity and
    // the domain's acceleration, and the rotating-frame terms (zero spin and spin rate when off).
    float3 bodyAcceleration;
    float3 frameSpin, frameSpinRate, framePivot;
    int rk2;
    float damping;
    float friction; // colliders, 0..1
    float bounce;   // colliders and closed walls, 0..1
    int openSides;  // bits 0-5: -x +x -y +y -z +z
    float settleSpeed;
    float sleepSpeed; // 0: nothing falls asleep
    float wakeSpeed;
    int restCalm;

    int temperatureOn;
    float surfaceCooling, coreCooling, heatConduction;
    int crustAllFaces;
    float coldRigidity;
    float meltPoint, meltRange; // normalised
    float holdLevel;
    int holdOn;

    int granular;
    float yieldStress;
    float compactionHardening;
    float internalFriction;      // degrees
    float internalFrictionAlpha; // its Drucker-Prager alpha, 0 when the angle is 1e-4 or less
    float particlesPerCell;      // of the last fill, at least 1
    float wettingRate, dryingRate, wetGrip;

    float plasticFlow; // the projection runs above 1e-5
    float frictionAngle;
    float dpAlpha;      // of frictionAngle, used while hardening is off
    float dpMu;         // shear modulus
    float dpDilation;   // (3 lambda + 2 mu) / (2 mu)
    float hardening[3]; // h1, h2, h3
};

} // namespace FluidCuda
