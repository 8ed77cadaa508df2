// The avalanche: a depth-averaged snow model on a 2-D height field over the bottom of the domain, apart
// from the liquid grid. A pack lies on the terrain; where its weak layer fails a slab is released into a
// flowing layer that runs downhill with Voellmy friction, erodes and deposits pack and raises powder.
// Every function answers false or 0 while no avalanche state is allocated.
#pragma once

// One frame of the avalanche (stepAvalanche), filled by the host driver from the settings.
struct AvalancheStepParams {
    float dt;  // frame time in seconds
    float g;   // gravity, scene units per second squared
    float rho; // snow density
    bool slabRelease;
    float releaseFraction;
    float fractureThreshold;
    float fractureDecay;
    int fractureReach; // spreading passes, used clamped to 1..64
    float cfl;
    float mu, xi;     // Voellmy dry friction and turbulent friction
    float minDepth;   // flow thinner than this counts as dry
    float depthScale; // depth and speed the substep length is fixed from
    float speedScale;
    bool erosion;
    float erosionRate, depositionRate, depositionSpeed;
    float tanNoErosion; // tan of the slope below which the flow does not erode
    bool powder;
    float powderFromSpeed, powderFromImpact, powderSettling;
};

// Cells along x and y of an avalanche grid: 4..4096 each.
constexpr int kAvalancheMinCells = 4;
constexpr int kAvalancheMaxCells = 4096;

// a x b square cells of size c (1e-4 or less counts as 1) from (ox, oy) in the fluid object's space; cell
// (x, y) is index y a + x. With the allocated a and b only the origin and the cell size change; otherwise
// every field is (re)allocated zeroed. False, with nothing allocated, when a or b is outside 4..4096 or
// an allocation fails.
bool allocAvalanche(int a, int b, float c, float ox, float oy);
void freeAvalanche();
bool isAvalancheAllocated();
// a x b terrain heights (z); the normals and slopes follow. False without state or data.
bool uploadAvalancheTerrain(const float* heights);
// Each non-null array of a x b floats replaces its field; false on the first failed copy.
bool uploadAvalancheFields(const float* pack, const float* cohesion, const float* friction);
// No flow, no powder, no fracture.
void clearAvalancheFlow();
// One frame: slab release, then flow substeps of a length fixed from the depth and speed scales (at most
// 64; time beyond them is dropped). massError is the relative change of the total snow (flow plus pack),
// 0 without state.
void stepAvalanche(const AvalancheStepParams& params, float& massError);
// Copies each non-null field (a x b floats: flow depth, pack depth, powder) to the host. False, with
// nothing written, without state or when a x b exceeds capacity; otherwise whether every copy succeeded.
bool readAvalancheFields(float* flowDepth, float* pack, float* powder, long long capacity);

// Replaces the main pool with min(count, pool capacity) particles laid in the pack, more where it is
// deeper (maxDepth: the deepest pack expected); the ledger and the whitewater pool start again. Returns
// the count, 0 without a solver, state or live request, or when the launch failed.
int seedAvalancheParticles(int count, float maxDepth);
// Moves the live particles with the flow for dt seconds; particles in the pack rest on it. Advances the
// solver's frame seed counter.
void driveAvalancheParticles(float dt, float powderLift, float grainScatter, float minDepth);

// The last step's flow and pack totals (sums of positive depths) and failure statistics (the largest
// failure ratio, -1e30 before the first test, and the cells whose fracture passed the threshold).
float avalancheFlowMass();
float avalanchePackMass();
void avalancheFailureStats(float& maximumRatio, int& failingCells);
