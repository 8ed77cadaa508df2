// Colour statistics of the live display sample and the colour line with its eight-band histogram: how
// much of the ramp the sample actually uses, so a user sees at once when the window is too wide or narrow.
#include "object/output/frame_output_colours.h"

#include "surface/looks/colour_statistics.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The histogram in the colour line has this many equal-width bands across the colour window, and
// the format string prints exactly eight of them.
constexpr int kBands = 8;
// Set while the colour values come from the live sample (not from a served frame).
constexpr int kPathLiveSample = 16;

struct Window {
    float bottom, top;
};

// A manual ramp uses the user's min and max velocities; otherwise the window runs from 0 to the
// white-point percentile. A width under 0.0001, including an inverted or NaN window, is widened to
// bottom + 0.0001. For example, a manual 5..3 becomes 5..5.0001, so bandCounts never divides by
// zero or by a negative width.
Window colourWindow(const SimSettings& s, float whitePointValue) {
    Window window =
        s.rampManual ? Window{s.rampMinVelocity, s.rampMaxVelocity} : Window{0.0f, whitePointValue};
    if (!(window.top - window.bottom >= 0.0001f)) window.top = window.bottom + 0.0001f;
    return window;
}

std::array<int, kBands> bandCounts(const float4* records, int count, Window window) {
    std::array<int, kBands> bands{};
    const float width = window.top - window.bottom;
    for (int i = 0; i < count; ++i) {
        float f = (records[i].w - window.bottom) / width;
        f = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 0.999f);
        ++bands[std::size_t(std::floor(f * kBands))];
    }
    return bands;
}

} // namespace

void measureSampleColours(SimSettings& s, const float4* records, int count) {
    if (count < 1 || !records) {
        s.colorText[0] = u'\0';
        return;
    }
    float lo = records[0].w, hi = records[0].w;
    for (int i = 1; i < count; ++i) {
        lo = std::min(lo, records[i].w);
        hi = std::max(hi, records[i].w);
    }
    // The median and the white-point value both come from one histogram of the records.
    // channelDataMean below receives the 95th percentile of that histogram.
    const PercentileHistogram histogram(records, count);
    const float median = histogram.percentile(0.5f);
    const float whitePointValue = histogram.percentile(clampedWhitePoint(s));
    buildRankCdf(rankColourState(), records, count);
    const int channel = s.colorChannel;
    // The channel index is clamped here so the auto reference is always updated, while the
    // per-channel measured range below is written only for a channel in range.
    trackColorRange(channelAutoReference()[std::size_t(std::clamp(channel, 0, kColourChannels - 1))],
                    whitePointValue);
    s.displayPathFlags = kPathLiveSample;
    s.channelDataMin = lo;
    s.channelDataMax = hi;
    s.channelDataMean = histogram.percentile(0.95f);
    if (channel >= 0 && channel < kColourChannels) {
        s.channelMeasuredMin[channel] = lo;
        s.channelMeasuredMax[channel] = hi;
        s.channelMeasured[channel] = 1;
    }

    const Window window = colourWindow(s, whitePointValue);
    const std::array<int, kBands> bands = bandCounts(records, count, window);
    int used = 0;
    std::array<int, kBands> percent{};
    for (int b = 0; b < kBands; ++b) {
        // A band counts as used when it holds more than count / 200 records, which is 0.5%. With
        // integer division, count 150 gives a threshold of 0, so any non-empty band counts. The
        // percentages are computed in long long because count * 100 overflows int past about 21
        // million records.
        used += bands[std::size_t(b)] > count / 200 ? 1 : 0;
        percent[std::size_t(b)] = int(static_cast<long long>(bands[std::size_t(b)]) * 100 / count);
    }
    // The line can exceed what colorText holds; copyCut truncates it.
    char text[256];
    std::snprintf(
        text, sizeof text,
        "color: spd %.1f..%.1f med %.1f | window %s %.0f..%.0f | bands %d/8 [%d %d %d %d %d %d %d %d]", lo,
        hi, median, s.rampManual ? "MANUAL" : "auto", window.bottom, window.top, used, percent[0], percent[1],
        percent[2], percent[3], percent[4], percent[5], percent[6], percent[7]);
    kfx::os::copyCut(s.colorText, std::string_view(text));
}
