// ColliderGrid: the host's picture of the scene's colliders on the simulation grid (solid, owner, velocity,
// the supersampled fine mask) and what the next build needs to tell motion and change from the last one.
#pragma once

#include <matrix3.h>
#include <maxtypes.h>

#include <cstdint>
#include <vector>

// A collider node's object transform (world) at the build that last voxelised it.
struct ColliderTransform {
    ULONG handle = 0;
    Matrix3 objectTM;
};

// The six settings a collider grid is built from: a change to any of them rebuilds it.
struct ColliderBuildSettings {
    std::uint8_t solidInteriors = 0;
    std::int32_t colOffset = 0, colliderQuality = 0, colSub = 0, colGridFill = 0, impactExportOn = 0;
    bool operator==(const ColliderBuildSettings&) const = default;
};

// Per-cell arrays hold nx x ny x nz entries in cell order (k ny + j) nx + i; velocity three floats a cell.
struct ColliderGrid {
    std::vector<std::uint8_t> solid;
    std::vector<std::uint8_t> staticMask; // touched by a collider that is not also a floating body
    std::vector<std::int16_t> ownerIds;   // index in the collider list, -1 none
    std::vector<float> velocity;          // scene units per second
    int supersample = 1;                  // d: fine cells per cell and axis, 1..4
    // d^3 bits per cell over the (d nx) x (d ny) x (d nz) fine grid, bit fx + d nx (fy + d ny fz), low bit
    // first; with coverage (fine bits set per cell) empty when d < 2.
    std::vector<std::uint32_t> fineMask;
    std::vector<std::uint8_t> coverage;

    std::vector<ColliderTransform> previousTransforms;
    TimeValue lastBuildTime = 0; // scene time of the last build; motion is measured over the time since
    bool builtOnce = false;
    ColliderBuildSettings builtSettings;
    std::uint8_t colliderVoxelFlag = 0; // 1 when the last call rebuilt the grid
    long long trianglesSampled = 0;
    float fastestColliderSpeed = 0.0f; // largest sample speed of the last build, scene units per second
};
