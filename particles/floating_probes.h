// What the liquid tells a floating body: how much of a body's voxel mask lies below the water line, where
// the submerged part and the whole body are centred, the water level around it and the mean liquid flow
// near it; and the centroid and mean velocity of the whole liquid.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <cstddef>
#include <cstdint>

// The ring of columns (and cells) around a body's box that is searched for water and ambient flow:
// clamp((max(bx, by) + 3) / 4, 3, 24) cells, in integer arithmetic.
int probeMargin(int bx, int by);

// A body given as a byte mask over the box of grid cells at (i0, j0, k0) of size (bx, by, bz), x fastest,
// then y, then z; nonzero marks the body. The water level is a grid z index: the mean column top of the
// ring around the body's footprint, else of every column under and around it, else -1. A voxel is
// submerged when its grid cell lies inside the grid at or below the water surface over its column: the
// plane through the tops of the ring's columns outside the footprint (the flat level when they cannot
// tell a slope), so a wave's rise and slope reach the body, not only whole cells of a flat level. Centres are
// world positions of cell centres (a voxel outside the grid counts towards the body voxels, not towards
// either centre). Every output is zeroed first (water level -1, centres untouched when null); false, with
// them so, without a solver, with a missing mask, a size of 0 or less, a mask shorter than bx x by x bz
// bytes, or a device buffer that cannot be allocated.
// The water surface found around a body, in world units: the plane z = height + slopeX (x - at.x) +
// slopeY (y - at.y); found is false (and the rest 0) when the ring held no water.
struct WaterSurface {
    bool found;
    float2 at;
    float height, slopeX, slopeY;
};
bool probeImmersedBody(const std::uint8_t* mask, std::size_t maskBytes, int i0, int j0, int k0, int bx,
                       int by, int bz, int& submergedVoxels, int& bodyVoxels, float3& ambientVelocity,
                       int& waterLevel, float3* submergedCentre, float3* bodyCentre,
                       WaterSurface* surface = nullptr);

// The mean position and mean velocity of the live particles and their count; false (all zero) without a
// solver or live particles.
bool probeFluidCentroid(float3& centroid, float3& meanVelocity, int& count);
