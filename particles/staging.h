// Copies of the solver's particles, whitewater, sand and grids for the host: a decimated display sample,
// whole arrays, a slice image and cell-centred velocities. Synchronous: the host arrays are complete on
// return. The staging buffers are shared, so calls come from the main thread only (a caller on another
// thread, such as the foam mask texture, serialises its calls under its own lock).
#pragma once

#include "solver/core/grid.h"

#include <cstdint>

// The value in w of a staged particle: the caller's colour mode; any other mode stages the speed.
enum StageDisplayMode : int {
    kDisplaySpeed = 0,
    kDisplayHeat = 1,       // position w
    kDisplayVorticity = 2,  // |curl u| at the particle
    kDisplayDensity = 3,    // cell density / 8
    kDisplaySparseness = 4, // clamp(1 - cell density / 2.4, 0, 1)
};

// Stages at most min(n, live) particles as (x, y, z, display value), keeping those whose key |velocity w|
// is within n x 0.96 / live (all when n >= live), so the same particles stay in the sample from frame to
// frame. Optionally the stored velocity and a tag byte per staged particle (the whitewater tag, else a
// density class). Returns the number staged; the order is not the pool's.
int readParticleSample(float4* staged, int n, int mode, float4* velocities, std::uint8_t* tags);
// The first min(live, capacity) positions and velocities; returns that count, 0 on failure.
int readParticles(float4* positions, float4* velocities, int capacity);
// The first min(live, capacity) stable ids; 0 when ids are not kept.
int readParticleIds(std::uint32_t* ids, int capacity);
// The material index of particles 0, s, 2s, ... (s = max(1, stride)) while below live and fewer than n are
// written; returns the number written.
int readParticleMaterials(std::uint8_t* bytes, int n, int stride);
// The first min(whitewater capacity, n) slots, free ones included; returns that count.
int readWhitewater(float4* positions, float4* velocities, int n);
// The first min(grains, capacity) sand grains; returns that count.
int readSand(float4* positions, float4* velocities, int capacity);
int getSandCount(); // grains of the sand bed, 0 without a solver
// Stages at most n grains as (x, y, z, shade), keeping those whose index hashes within n x 0.96 / grains
// (all when n >= grains), so the same grains are shown every frame. The shade is the grain's key, darkened
// by its wetness times the wet-sand darkening. Returns the number staged.
int readSandSample(float4* staged, int n);
// A byte image of one grid slice across axis (0 x, 1 y, 2 z): width = ny for axis 0, else nx; height = ny
// for axis 2, else nz; row-major. 200 for a solid cell, else the cell's particle count clamped to 255; all 0
// for a slice outside the grid. Writes min(width x height, capacity) bytes and returns that count.
long long readGridSlice(int axis, int slice, std::uint8_t* bytes, long long capacity, int& width,
                        int& height);
// The grid record (zeros and h = 1 without a solver) and, for each array given, the cell-centred velocity
// component of every cell. False, with no array written, when the cells exceed capacity or a device call
// fails; true with the record alone when no array is given.
bool readCellVelocities(GridP& grid, float* u, float* v, float* w, long long capacity);

namespace FluidCuda {

// The display staging buffer, grown to at least count float4s for a staging pass of another pool; null
// when it cannot be (the next call tries again).
float4* stagingBuffer(long long count);

} // namespace FluidCuda
