// The fluid object's side of the avalanche: the terrain rasterised from the collider meshes, the snow pack
// laid on it, one avalanche step per frame the timeline moved, the fields read back, and the snow turned
// into display points. Host main thread; the device state is the avalanche module's.
#pragma once

#include <color.h>
#include <maxtypes.h>
#include <point3.h>
#include <windows.h>

#include <cstdint>
#include <vector>

class KestrineFluidObject;
struct SimSettings;

// The terrain grid over the domain's footprint, centred on the object's pivot.
struct TerrainGeometry {
    int nx = 0, ny = 0;
    float cellSize = 1.0f; // domX / nx
    float ox = 0.0f, oy = 0.0f;
};
// clamp(resolution, 32, 2048) cells along the longer side, the other in proportion, each at least 8.
TerrainGeometry terrainGeometry(int resolution, float domX, float domY);

// A terrain height field being rasterised: each column keeps the highest sample that fell into it.
struct TerrainRaster {
    TerrainGeometry geometry;
    std::vector<float> heights; // nx x ny, row y, column x; kNoTerrain where nothing fell
};
constexpr float kNoTerrain = -1e30f;
// Samples triangle (a, b, c) on a lattice of at most 512 steps per edge, about two samples per cell.
// A triangle with a coordinate that is not finite is skipped; samples outside the grid are dropped.
void rasteriseTriangle(TerrainRaster& raster, const Point3& a, const Point3& b, const Point3& c);

// The settings the terrain and the pack were built from; a change of the first three rebuilds, of the
// last three lays the pack again.
struct AvalancheBuiltFrom {
    int resolution = -1;
    float domX = 0.0f, domY = 0.0f;
    float snowDepth = 0.0f, cohesion = 0.0f, friction = 0.0f;
};

constexpr int kNoAvalancheFrame = -99999;

struct AvalancheHost {
    bool armed = false; // a terrain is built and the device state allocated
    TerrainGeometry geometry;
    std::vector<float> terrain;               // heights in the object's space
    std::vector<std::uint8_t> terrainPresent; // 1 where a collider triangle was rasterised
    int bareColumns = 0;                      // columns left without pack (snowOnlyOnTerrain)
    std::vector<float> pack, cohesion, friction;
    std::vector<float> flowDepth, packDepth, powder; // read back after the last step
    std::vector<Point3> snowPoints;
    std::vector<Color> snowColours;
    bool particlesAreSnow = false; // the main pool was seeded from the pack
    int lastSteppedFrame = kNoAvalancheFrame;
    ULONGLONG lastStepTick = 0;
    int stepCount = 0; // steps since the last build or reset
    AvalancheBuiltFrom builtFrom;
};

// The avalanche stage of a live evaluation at t: with avalancheOn, rebuilds or re-lays as the settings
// ask, then updates; switched off, frees everything and zeroes the read-outs.
void runAvalancheStage(KestrineFluidObject& object, TimeValue t, SimSettings& settings);
// Rasterises the colliders at t, allocates and uploads the terrain, lays the pack and (with
// domainParticlesAsSnow) seeds the pool. Leaves the avalanche disarmed on any failure.
void buildAvalancheTerrain(KestrineFluidObject& object, TimeValue t, SimSettings& settings);
// Pack, weak layer and flow back to the settings on the built terrain.
void resetAvalanche(AvalancheHost& host, SimSettings& settings);
// Steps the avalanche by the frames the timeline moved since the last step (at most the liquid's catch-up
// limit), or once per 15 ms in LIVE RUN; a move back rebuilds. Then the read-backs and read-outs.
void updateAvalanche(KestrineFluidObject& object, TimeValue t, SimSettings& settings);
// While the avalanche drives the pool as snow, the liquid is not stepped.
bool avalancheDrivesParticles(const KestrineFluidObject& object, const SimSettings& settings);

// Terrain height at (x, y) in the object's space: bilinear between column centres, indices clamped.
float sampleTerrainHeight(const AvalancheHost& host, float x, float y);
// Fills the snow points and colours from the read-back fields: about avalancheDrawn points spread by snow
// amount, the pack's top layer (scaled by showSnowOnMountain) first, then the flow. Nothing unless armed,
// nor while the pool itself is the snow.
void sampleSnowParticles(AvalancheHost& host, const SimSettings& settings);
