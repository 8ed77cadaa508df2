// The foam streaks' noise for any length, spacing and place: a length typed or loaded near 0, a spacing
// at its floor and a particle far out or lost put the lattice beyond an int, yet the noise stays a value
// of its range (0.15 to 1) that the emission and the update can use.
#include "whitewater/whitewater_grid.cuh"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(StreakNoise, StaysInItsRangeForAnyLengthSpacingOrPlace) {
    struct Case {
        const char* name;
        float3 p;
        float spacing, length;
    };
    const Case cases[] = {
        {"an ordinary streak", make_float3(3.2f, -1.7f, 0.5f), 2.5f, 2.0f},
        {"a length of 0", make_float3(3.2f, -1.7f, 0.5f), 2.5f, 0.0f},
        {"a length of 0 at the origin", make_float3(0.0f, 0.0f, 0.5f), 2.5f, 0.0f},
        {"the smallest spacing far out", make_float3(6000.0f, 6000.0f, 0.0f), 0.0011f, 0.001f},
        {"a particle 1e30 away", make_float3(1e30f, -1e30f, 0.0f), 2.5f, 2.0f},
        {"a particle that is no number", make_float3(NAN, 1.0f, 0.0f), 2.5f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float value =
            FluidCuda::whitewater::streakValue(c.p, make_float2(0.6f, 0.8f), c.spacing, c.length);
        EXPECT_GE(value, 0.15f);
        EXPECT_LE(value, 1.0f);
    }
}

} // namespace
