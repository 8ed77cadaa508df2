// Statistics of the colour values of the display sample: the histogram percentile, the slowly rising auto
// reference per colour channel and the eased rank distribution. Histograms replace sorting, so a sample
// of millions costs two passes; the eased states keep colours from flickering between frames.
#pragma once

#include "platform/cuda/kfx_cuda.h"

#include <array>

struct SimSettings;

inline constexpr int kColourChannels = 5; // 0 speed, 1 temperature, 2 vorticity, 3 density, 4 tear
inline constexpr int kRankBins = 1024;

// The tracked range of colour values and its cumulative distribution: cdf[0] = 0, cdf[k] the fraction of
// values in the first k of kRankBins bins over [lo, hi].
struct RankColourState {
    float lo = 0.0f;
    float hi = 0.0f;
    std::array<float, kRankBins + 1> cdf{};
    bool valid = false;
};

// Process-wide, for the whole session: the frame evaluation updates them, the colour mapping reads them.
RankColourState& rankColourState();
std::array<float, kColourChannels>& channelAutoReference();

// rampWhitePoint clamped to 0.05..0.999.
float clampedWhitePoint(const SimSettings& settings);

// The records' fourth floats counted once into 512 bins from 0 to the largest value, so that several
// percentiles of one sample cost one pass over it.
class PercentileHistogram {
public:
    static constexpr int kBins = 512;
    PercentileHistogram(const float4* records, int count);
    // The value below which `percentile` of the values lie; 1 when there are no records or the largest
    // value is not above 0.000001.
    float percentile(float percentile) const;

private:
    std::array<int, kBins> bins_{};
    int count_ = 0;
    float largest_ = 0.0f;
};

// PercentileHistogram(records, count).percentile(percentile).
float speedPercentile(const float4* records, int count, float percentile);

// Raises `tracked` 10 % of the way towards `value` (at least 0.0001); an unset tracked value takes it
// outright. It never falls.
void trackColorRange(float& tracked, float value);

// Eases the state 6 % a call towards the distribution of the records' fourth floats; a distribution that
// left the tracked range, or shrank to a quarter of it, restarts it. Fewer than 8 records, or values all
// equal, make the state invalid.
void buildRankCdf(RankColourState& state, const float4* records, int count);

// The value's rank in the state's distribution: 0 at or below lo, 1 at or above hi, else the cdf
// interpolated linearly between the bins around it.
float rankColourValue(const RankColourState& state, float value);
