// Colour statistics of the display sample: the histogram percentile, the rising auto reference, the eased
// rank distribution, and the colour line with its band histogram.
#include "surface/looks/colour_statistics.h"
#include "object/output/frame_output_colours.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the w component carries the value the statistics read; x, y and z stay zero.
std::vector<float4> records(std::initializer_list<float> values) {
    std::vector<float4> out;
    for (float v : values)
        out.push_back(make_float4(0.0f, 0.0f, 0.0f, v));
    return out;
}

// count - 1 values at rest and one at 100.
std::vector<float4> oneFast(int count) {
    // The vector must not be empty, since back() writes the fast value into its last record; every
    // caller here passes 199 or 200.
    std::vector<float4> out(std::size_t(count), make_float4(0.0f, 0.0f, 0.0f, 0.0f));
    out.back().w = 100.0f;
    return out;
}

// Values run i * step, so ramp(100, 1.0f) gives 0..99 and ramp(400, 0.25f) gives 0..99.75.
std::vector<float4> ramp(int count, float step) {
    std::vector<float4> out;
    for (int i = 0; i < count; ++i)
        out.push_back(make_float4(0.0f, 0.0f, 0.0f, float(i) * step));
    return out;
}

TEST(ColourStatistics, PercentileWalksTheHistogram) {
    struct Case {
        const char* name;
        std::vector<float4> values;
        float percentile;
        float expected;
    };
    const std::vector<float4> hundred = ramp(100, 1.0f); // 0..99: bins of 99/512
    // Each expected value is the top edge of the bin the percentile reaches. With 512 bins over
    // 0..99, the median 49 sits at 49 * 512 / 99 = 253.4, so it falls in bin 253, whose top is 254
    // * 99 / 512. An empty or all-zero sample yields 1. For {-5, -5, -5, 8} the bins span 0..8,
    // and three of the four values fall in bin 0.
    const Case cases[] = {
        {"no records", {}, 0.5f, 1.0f},
        {"all zero", records({0, 0, 0}), 0.5f, 1.0f},
        {"one value lands in the top bin", records({4}), 0.9f, 4.0f},
        {"median of 0..99: 49 lies in bin 253", hundred, 0.5f, 254.0f * 99.0f / 512.0f},
        {"percentile 0 still takes one value", hundred, 0.0f, 99.0f / 512.0f},
        {"negative values count in the first bin", records({-5, -5, -5, 8}), 0.5f, 8.0f / 512.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(speedPercentile(c.values.data(), int(c.values.size()), c.percentile), c.expected);
    }
}

TEST(ColourStatistics, TrackedRangeOnlyRises) {
    float tracked = 0.0f;
    // A reference of 0 takes the value outright. After that, a lower value leaves it unchanged,
    // and a higher one moves it a tenth of the gap: 50 + (150 - 50) * 0.1 = 60.
    trackColorRange(tracked, 50.0f);
    EXPECT_EQ(tracked, 50.0f) << "an unset reference takes the first value";
    trackColorRange(tracked, 10.0f);
    EXPECT_EQ(tracked, 50.0f);
    trackColorRange(tracked, 150.0f);
    EXPECT_FLOAT_EQ(tracked, 60.0f) << "a tenth of the way up";
    float unset = 0.0f;
    // A negative value into an unset reference gives the floor 0.0001 rather than 0 or a negative
    // reference.
    trackColorRange(unset, -3.0f);
    EXPECT_FLOAT_EQ(unset, 0.0001f);
}

TEST(ColourStatistics, RankDistributionIsEasedAndRestarts) {
    RankColourState state;
    const std::vector<float4> seven = ramp(7, 1.0f);
    buildRankCdf(state, seven.data(), 7);
    EXPECT_FALSE(state.valid) << "seven values are too few";

    const std::vector<float4> even = ramp(1024, 1.0f); // one value a bin over 0..1023
    buildRankCdf(state, even.data(), 1024);
    ASSERT_TRUE(state.valid);
    EXPECT_EQ(state.lo, 0.0f);
    EXPECT_EQ(state.hi, 1023.0f);
    EXPECT_EQ(state.cdf[0], 0.0f);
    // With one value in each of 1024 bins, half the values lie below bin 512, so the cumulative
    // distribution there is 0.5.
    EXPECT_FLOAT_EQ(state.cdf[512], 0.5f);
    EXPECT_EQ(state.cdf[1024], 1.0f);

    // All values in the lower half: the distribution moves 6 % of the way there.
    std::vector<float4> low = ramp(1024, 0.6f);
    buildRankCdf(state, low.data(), 1024);
    ASSERT_TRUE(state.valid);
    // The new range tops at 1023 * 0.6 = 613.8, so hi eases to about 998.4. The new ramp is again
    // even over its own range, so its value at bin 512 is 0.5 and easing leaves it there.
    EXPECT_NEAR(state.hi, 1023.0f + (613.8f - 1023.0f) * 0.06f, 0.01f);
    EXPECT_NEAR(state.cdf[512], 0.5f + (0.5f - 0.5f) * 0.06f, 1e-6f);

    // A range far beyond the tracked one restarts at once.
    const std::vector<float4> far = ramp(1024, 10.0f);
    buildRankCdf(state, far.data(), 1024);
    EXPECT_TRUE(state.valid);
    // A restart takes the new range and distribution without easing: hi is exactly 10230, and a
    // quarter of the values lie below bin 256.
    EXPECT_EQ(state.hi, 10230.0f);
    EXPECT_FLOAT_EQ(state.cdf[256], 0.25f);

    const std::vector<float4> flat = records({3, 3, 3, 3, 3, 3, 3, 3, 3});
    buildRankCdf(state, flat.data(), 9);
    EXPECT_FALSE(state.valid) << "equal values have no distribution";
}

class SampleColoursTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettingsToDefaults();
        // measureSampleColours keeps the rank distribution and the per-channel auto reference
        // between calls, so both are cleared along with the settings.
        rankColourState() = RankColourState{};
        channelAutoReference() = {};
    }
    static std::string colourLine() { return kfx::os::fieldToUtf8(simSettings().colorText); }
};

TEST_F(SampleColoursTest, ColourLineShowsRangeWindowAndBands) {
    SimSettings& s = simSettings();
    s.rampManual = 1;
    s.rampMinVelocity = 0.0f;
    s.rampMaxVelocity = 200.0f;
    s.colorChannel = 0;
    const std::vector<float4> sample = ramp(400, 0.25f); // 0..99.75: the lower half of the window
    measureSampleColours(s, sample.data(), int(sample.size()));
    // 400 values in a 0..200 window of eight bands 25 wide fill the first four bands with 100
    // values each, 25 % apiece. The median 49.875 prints as 49.9.
    EXPECT_EQ(colourLine(),
              "color: spd 0.0..99.8 med 49.9 | window MANUAL 0..200 | bands 4/8 [25 25 25 25 0 0 0 0]");
    EXPECT_EQ(s.displayPathFlags, 16);
    EXPECT_EQ(s.channelDataMin, 0.0f);
    EXPECT_EQ(s.channelDataMax, 99.75f);
    EXPECT_EQ(s.channelMeasured[0], 1);
    EXPECT_EQ(s.channelMeasuredMax[0], 99.75f);
    EXPECT_GT(channelAutoReference()[0], 90.0f);
    EXPECT_TRUE(rankColourState().valid);

    // A count of 0 empties the colour line but leaves the data range from the previous call
    // untouched.
    measureSampleColours(s, sample.data(), 0);
    EXPECT_EQ(colourLine(), "") << "no sample, no colour line";
    EXPECT_EQ(s.channelDataMax, 99.75f) << "the statistics are kept";
}

TEST_F(SampleColoursTest, BandsOfANarrowOrSmallSample) {
    struct Case {
        const char* name;
        int manual;
        float bottom, top;
        std::vector<float4> values;
        const char* line;
    };
    // Band percentages are truncated: 7 of 8 shows 87 and 198 of 199 shows 99. The fast value 100
    // lands in band 4 (100 / 25), which shows 0 % yet can still count as used.
    const Case cases[] = {
        // Widened to 5..5.0001: 4 and 5 fall in the first band, 6 in the last.
        {"a window from 5 to 5 is widened at its top", 1, 5.0f, 5.0f, records({4, 5, 6, 5, 5, 5, 5, 5}),
         "color: spd 4.0..6.0 med 5.0 | window MANUAL 5..5 | bands 2/8 [87 0 0 0 0 0 0 12]"},
        // A band counts as used above count / 200 values: 0 for 199 values, 1 for 200.
        {"199 values: one value makes a band count", 1, 0.0f, 200.0f, oneFast(199),
         "color: spd 0.0..100.0 med 0.2 | window MANUAL 0..200 | bands 2/8 [99 0 0 0 0 0 0 0]"},
        {"200 values: one value is not enough", 1, 0.0f, 200.0f, oneFast(200),
         "color: spd 0.0..100.0 med 0.2 | window MANUAL 0..200 | bands 1/8 [99 0 0 0 0 0 0 0]"},
    };
    // The rank distribution and auto reference carry over from one case to the next, since SetUp
    // runs once for the whole loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimSettings& s = simSettings();
        s.rampManual = c.manual;
        s.rampMinVelocity = c.bottom;
        s.rampMaxVelocity = c.top;
        measureSampleColours(s, c.values.data(), int(c.values.size()));
        EXPECT_EQ(colourLine(), c.line);
    }
}

} // namespace
