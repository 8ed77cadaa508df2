// The reservation rule of the mesher's triangle and corner-attribute buffers, with the outcome the march
// needs to decide on a re-march. Internal to the surface mesher.
#pragma once

namespace FluidCuda {

constexpr int kMinimumTriangleCapacity = 2000000;
constexpr int kMaximumTriangleCapacity = 120000000;

enum class TriangleReservation {
    kept,    // the buffers were big enough and keep their content
    created, // both buffers were (re-)created empty; bufferCapacity says how big
    failed,  // not even the minimum could be allocated; no buffer is left
};

TriangleReservation reserveTriangleStorage(int triangles);

} // namespace FluidCuda
