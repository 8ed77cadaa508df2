// The tunables the frame pipeline hands over before each step: cluster, ice, grain-crush, plasticity,
// sand-bed, material and display settings, and the force map. Each value is stored already clamped.
#include "solver/core/exchange_copy.h"
#include "solver/g2p/g2p_params.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <cmath>

namespace {

// No setter here checks set-up; values are stored even before a solver exists.
FluidCuda::Tunables& tunables() {
    return FluidCuda::g_solver.tunables;
}

// The clamps treat a NaN as the lower bound, so no setter can store one.
float atLeast(float value, float low) {
    // For example, atLeast(-2, 0) gives 0 and atLeast(3, 0) gives 3.
    return value >= low ? value : low;
}

float within(float value, float low, float high) {
    // For example, within(5, 0, 4) gives 4 and within(-1, 0, 4) gives 0.
    return value >= low ? (value <= high ? value : high) : low;
}

} // namespace

void setClusterResistBreak(float resistRange, float breakForce) {
    tunables().clusterResistRange = atLeast(resistRange, 0.0f);
    tunables().clusterBreakForce = atLeast(breakForce, 0.0f);
}

void setClusterCount(int cells) {
    // The edge nearest the cube root; fewer than eight cells cannot make a 2 x 2 x 2 grid.
    tunables().clusterEdge =
        cells > 7 ? std::clamp(static_cast<int>(std::cbrt(static_cast<double>(cells)) + 0.5), 2, 31) : 0;
}

void setIceParams(float hardness, bool smallerClustersOnBreak, int breakSubdivision) {
    tunables().iceHardness = within(hardness, 0.0f, 1.0f);
    tunables().smallerClustersOnBreak = smallerClustersOnBreak;
    // The subdivision is kept between 2 and 8.
    tunables().breakSubdivision = std::clamp(breakSubdivision, 2, 8);
}

void setClusterNoise(float amplitude, float noiseSize, float boundaryThickness) {
    tunables().clusterNoiseAmplitude = within(amplitude, 0.0f, 4.0f);
    tunables().clusterNoiseSize = within(noiseSize, 0.05f, 32.0f);
    tunables().clusterBoundaryThickness = within(boundaryThickness, 0.0f, 0.5f);
}

void setClusterCellsInWorld(bool on) {
    tunables().clusterCellsInWorld = on;
}

void setClusterStiffness(float stiffness) {
    tunables().clusterStiffness = atLeast(stiffness, 0.0f);
}

void setShowClusters(bool on) {
    tunables().showClusters = on;
}

void setClusterCellWalls(bool on, float wallGap) {
    tunables().clusterCellWalls = on;
    tunables().clusterWallGap = atLeast(wallGap, 0.0f);
}

bool setForceMap(const float* map, int side, float force, int mode) {
    using namespace FluidCuda;
    ForceMap& fm = g_solver.forceMap;
    // The device copy belongs to the solver (teardown frees it), so without one the map stays off.
    if (!g_solver.setUp || !map || side < 2 || !(std::fabs(force) >= 1e-6f)) {
        fm.side = 0;
        return false;
    }
    const long long texels = static_cast<long long>(side) * side;
    // The map is reallocated only when side changes. On failure allocatedSide becomes 0, so the
    // next call retries. For example, side 256 needs 65,536 texels.
    if (fm.allocatedSide != side) fm.allocatedSide = reallocateDevice(fm.map, texels) ? side : 0;
    // A failed copy turns the map off. The force and mode fields change only on success.
    if (fm.allocatedSide != side || !copyToDevice(fm.map, map, bytesOf<float>(texels))) {
        fm.side = 0;
        return false;
    }
    fm.side = side;
    fm.force = force;
    fm.mode = mode;
    return true;
}

void setFrictionHardening(float h1, float h2, float h3) {
    tunables().frictionHardening[0] = atLeast(h1, 0.0f);
    tunables().frictionHardening[1] = atLeast(h2, 0.0f);
    tunables().frictionHardening[2] = atLeast(h3, 0.0f);
}

void setGrainCrush(float strength, float weibullModulus, float sizeEffect, float rate,
                   float fragmentsPerOverstress, int maxPieces, float stopSize, float scatterSpeed) {
    FluidCuda::Tunables& t = tunables();
    t.crushStrength = atLeast(strength, 0.001f);
    t.crushWeibull = atLeast(weibullModulus, 0.5f);
    t.crushSizeEffect = atLeast(sizeEffect, 0.0f);
    t.crushRate = atLeast(rate, 0.0f);
    t.crushFragmentsPerOverstress = atLeast(fragmentsPerOverstress, 0.0f);
    t.crushMaxPieces = std::clamp(maxPieces, 2, 12);
    t.crushStopSize = atLeast(stopSize, 0.02f);
    t.crushScatterSpeed = atLeast(scatterSpeed, 0.0f);
}

void setHideSlowerThan(float speed) {
    tunables().hideSlowerThan = atLeast(speed, 0.0f);
}

void setMaterialSeparation(float strength) {
    tunables().materialSeparation = within(strength, 0.0f, 4.0f);
}

void setHeatExchange(bool on, float rate) {
    tunables().heatExchangeOn = on;
    tunables().heatExchangeRate = within(rate, 0.0f, 40.0f);
}

void setDruckerPrager(float frictionAngleDegrees, float youngModulus, float poissonRatio, float plasticFlow) {
    FluidCuda::Tunables& t = tunables();
    const float e = atLeast(youngModulus, 1.0f);
    const float nu = within(poissonRatio, 0.0f, 0.45f);
    // The friction angle is stored unclamped.
    t.frictionAngle = frictionAngleDegrees;
    t.youngModulus = e;
    t.poissonRatio = nu;
    t.plasticFlow = atLeast(plasticFlow, 0.0f);
    t.dpAlpha = FluidCuda::druckerPragerAlpha(frictionAngleDegrees);
    // These are the Lamé parameters. With E = 1000 and ν = 0.3, μ = 1000/2.6 ≈ 384.6 and λ =
    // 300/0.52 ≈ 576.9. Capping ν at 0.45 keeps 1 − 2ν at or above 0.1, so λ stays finite, at no
    // more than about 3.1·E.
    t.dpMu = e / (2.0f * (1.0f + nu));
    t.dpLambda = nu * e / ((1.0f - 2.0f * nu) * (1.0f + nu));
}

void setSandBedParams(float bedDrag, float wettingRate, float dryingRate, float wetGrip, float wetDarkening) {
    FluidCuda::Tunables& t = tunables();
    // All five sand-bed values are kept non-negative.
    t.sandBedDrag = atLeast(bedDrag, 0.0f);
    t.sandWettingRate = atLeast(wettingRate, 0.0f);
    t.sandDryingRate = atLeast(dryingRate, 0.0f);
    t.wetSandGrip = atLeast(wetGrip, 0.0f);
    t.wetSandDarkening = atLeast(wetDarkening, 0.0f);
}

void setShowWetMap(bool on) {
    tunables().showWetMap = on;
}
