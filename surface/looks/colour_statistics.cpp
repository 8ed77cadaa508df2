// Histogram percentile, auto reference tracking and the eased rank distribution of the colour values.
#include "surface/looks/colour_statistics.h"

#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>

namespace {

// At 0.06 a call keeps 94 % of the old state, so about half of a sudden change has come through
// after 11 calls (0.94^11 ≈ 0.51).
constexpr float kRankEase = 0.06f;

// Bins split [lo, lo + width) evenly; lo + width itself is clamped into the last bin and values
// below lo go to bin 0. With 512 bins over 0..2, 1.0 lands in bin 256 and 2.0 in bin 511.
int binOf(float value, float lo, float width, int bins) {
    const float scaled = std::floor((value - lo) * float(bins) / width);
    // A NaN value lands in the first bin rather than indexing anywhere.
    if (!(scaled >= 0.0f)) return 0;
    return scaled >= float(bins - 1) ? bins - 1 : int(scaled);
}

} // namespace

RankColourState& rankColourState() {
    static RankColourState state;
    return state;
}

std::array<float, kColourChannels>& channelAutoReference() {
    static std::array<float, kColourChannels> reference{};
    return reference;
}

float clampedWhitePoint(const SimSettings& s) {
    return std::clamp(s.rampWhitePoint, 0.05f, 0.999f);
}

// The first pass finds the largest fourth float, which becomes the top of the bin range; the
// second counts each record into one bin.
PercentileHistogram::PercentileHistogram(const float4* records, int count) {
    if (!records || count <= 0) return;
    count_ = count;
    for (int i = 0; i < count; ++i)
        largest_ = std::max(largest_, records[i].w);
    if (largest_ <= 0.000001f) return;
    for (int i = 0; i < count; ++i)
        ++bins_[std::size_t(binOf(records[i].w, 0.0f, largest_, kBins))];
}

float PercentileHistogram::percentile(float percentile) const {
    if (count_ <= 0 || largest_ <= 0.000001f) return 1.0f;
    const long long target = std::max(1LL, static_cast<long long>(std::floor(double(count_) * percentile)));
    long long sum = 0;
    int walked = 0;
    while (walked < kBins && sum < target)
        sum += bins_[std::size_t(walked++)];
    // The answer is the top edge of the last bin walked, so it is up to one bin width above the
    // true value. For example, 1000 records at percentile 0.9 seek 900, and if bin 299 reaches
    // that count the result is 300 × largest / 512.
    return float(walked) * largest_ / float(kBins);
}

float speedPercentile(const float4* records, int count, float percentile) {
    return PercentileHistogram(records, count).percentile(percentile);
}

void trackColorRange(float& tracked, float value) {
    value = std::max(value, 0.0001f);
    if (tracked < 0.0001f)
        tracked = value;
    else if (tracked < value)
        tracked += (value - tracked) * 0.1f;
}

void buildRankCdf(RankColourState& state, const float4* records, int count) {
    if (!records || count <= 7) {
        state.valid = false;
        return;
    }
    float a = records[0].w, b = records[0].w;
    for (int i = 1; i < count; ++i) {
        a = std::min(a, records[i].w);
        b = std::max(b, records[i].w);
    }
    if (!(a < b)) {
        state.valid = false;
        return;
    }
    if (state.valid) {
        const float range = std::max(0.000001f, state.hi - state.lo);
        // With a tracked range of 0..10, a sample above 13, below -3, or spanning less than 2.5
        // restarts the state, which then takes this sample's range and cdf outright.
        if (b > state.hi + 0.3f * range || a < state.lo - 0.3f * range || b - a < 0.25f * range) {
            state.valid = false;
            state.lo = a;
            state.hi = b;
        }
    } else {
        state.lo = a;
        state.hi = b;
    }

    std::array<int, kRankBins> bins{};
    for (int i = 0; i < count; ++i)
        ++bins[std::size_t(binOf(records[i].w, a, b - a, kRankBins))];
    // The bins cover this sample's own [a, b], not the eased range; the last entry is 1, as every
    // record lands in a bin.
    std::array<float, kRankBins + 1> target{};
    long long below = 0;
    for (int k = 0; k < kRankBins; ++k) {
        below += bins[std::size_t(k)];
        target[std::size_t(k) + 1] = float(double(below) / double(count));
    }

    if (state.valid) {
        for (std::size_t k = 0; k < target.size(); ++k)
            state.cdf[k] += (target[k] - state.cdf[k]) * kRankEase;
        state.lo += (a - state.lo) * kRankEase;
        state.hi += (b - state.hi) * kRankEase;
    } else {
        state.cdf = target;
        state.valid = true;
    }
}

float rankColourValue(const RankColourState& rank, float v) {
    const float f = (v - rank.lo) / (rank.hi - rank.lo);
    // A NaN f, as from v equal to lo when hi equals lo, fails the negated test and gives 0.
    if (!(f > 0.0f)) return 0.0f;
    if (f >= 1.0f) return 1.0f;
    // For example, f = 0.50049 scales to 512.5, halfway between cdf[512] and cdf[513]; the min
    // keeps k at 1023 should 1024 f round up to 1024.
    const int k = std::min(int(std::floor(float(kRankBins) * f)), kRankBins - 1);
    const float base = rank.cdf[std::size_t(k)] + (rank.cdf[std::size_t(k) + 1] - rank.cdf[std::size_t(k)]) *
                                                      (float(kRankBins) * f - float(k));
    return std::clamp(base, 0.0f, 1.0f);
}
