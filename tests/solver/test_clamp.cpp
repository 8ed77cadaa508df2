// The inline clamps stand in for fminf/fmaxf in the particle passes, so they must give the same answer,
// NaN included: a NaN position held to the grid has to land on the low side, not stay NaN.
#include "solver/core/clamp.cuh"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using FluidCuda::atLeast;
using FluidCuda::atMost;
using FluidCuda::clampTo;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(InlineClamps, MatchTheLibraryMinAndMaxForEveryKindOfValue) {
    const float values[] = {-kInf, -3.5f, -1.0f, -0.0f, 0.0f, 0.25f, 1.0f, 2.0f, 7.0f, kInf, kNaN};
    const float bounds[][2] = {{0.0f, 1.0f}, {-2.0f, 2.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-kInf, kInf}};
    for (const float x : values) {
        for (const auto& b : bounds) {
            SCOPED_TRACE(testing::Message() << "x " << x << ", bounds " << b[0] << ' ' << b[1]);
            // Signed zeros compare equal either way, as they may from the library.
            EXPECT_EQ(atLeast(x, b[0]), std::fmax(x, b[0]));
            EXPECT_EQ(atMost(x, b[1]), std::fmin(x, b[1]));
            EXPECT_EQ(clampTo(x, b[0], b[1]), std::fmin(std::fmax(x, b[0]), b[1]));
        }
    }
}

} // namespace
