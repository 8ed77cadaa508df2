// The reservation rule of the mesher's triangle and corner-attribute buffers, with the outcome the march
// needs to decide on a re-march. Internal to the surface mesher.
#pragma once

#include <functional>

namespace FluidCuda {

constexpr int kMinimumTriangleCapacity = 2000000;
constexpr int kMaximumTriangleCapacity = 120000000;

enum class TriangleReservation {
    kept,    // the buffers were big enough and keep their content
    created, // both buffers were (re-)created empty; bufferCapacity says how big
    failed,  // not even the minimum could be allocated; no buffer is left
};

TriangleReservation reserveTriangleStorage(int triangles);

// The device's memory cut the running pass short: a buffer it needs was refused even at its smallest, so
// the pass lost some or all of its surface. Cleared as every pass begins; meshShortOfMemory reads it.
void noteMesherShortOfMemory();
void clearMesherShortOfMemory();

// The reservation for `triangles` plus an eighth of headroom.
int withHeadroom(long long triangles);

// Runs march (which returns every triangle the surface has, fitting or not) into the reserved buffer, and
// once more after an overflow: into a larger buffer, or, when none was obtained and the old one is gone,
// into one of the old size. Sets lastTriangleCount, droppedTriangles and readableTriangles; returns the
// readable triangles (0 when not even the old size could be reserved again).
int marchWithOneRegrow(const std::function<int()>& march);

} // namespace FluidCuda
