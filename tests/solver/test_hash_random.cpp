// The shared hash random: the published triple32 known answers, and uniform draws in [0, 1).
#include "solver/core/hash_random.cuh"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using FluidCuda::hashRandom;
using FluidCuda::triple32;

TEST(HashRandom, Triple32GivesThePublishedAnswers) {
    EXPECT_EQ(triple32(1u), 0x042741D6u);
    EXPECT_EQ(triple32(2u), 0xF1DFE8E9u);
    EXPECT_EQ(triple32(0x9E3779B1u), 0x30E66814u);
}

TEST(HashRandom, DrawsAreTheLow24BitsScaledIntoTheUnitInterval) {
    // The expected draw is triple32(1) with its top byte dropped, 0x2741D6, divided by 2^24, so
    // results stay below 1.
    EXPECT_EQ(hashRandom(1u), static_cast<float>(0x2741D6) / 16777216.0f);
    double sum = 0.0;
    constexpr int kDraws = 100000;
    for (std::uint32_t i = 0; i < kDraws; ++i) {
        // Seeds step by kSeedStride from 17. ASSERT stops the loop at the first draw outside [0,
        // 1).
        const float r = hashRandom(i * FluidCuda::kSeedStride + 17u);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        sum += r;
    }
    // A uniform draw on [0, 1) averages 0.5. Over 100000 draws, a mean more than 0.01 away points
    // to biased output.
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

} // namespace
