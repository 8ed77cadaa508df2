// Palettes as piecewise-linear tables, the heat ramp and its modes, substance colours and the mapping of
// a colour value to 0..1.
#include "surface/looks/particle_colours.h"

#include "surface/looks/colour_statistics.h"
#include "settings/settings_record.h"
#include "particles/material_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace {

// One knot of a palette: the colour at position `at` in 0..1. lookup walks a table in order, so
// each table must list its stops by rising `at`.
struct Stop {
    float at;
    Color colour;
};

// Clamped to 0..1; the first segment whose upper stop is not below the value; a segment shorter than
// 0.000001 gives its lower colour.
Color lookup(std::span<const Stop> stops, float value) {
    // A NaN value is read as 0, so it gets the first stop's colour.
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Finds the first segment whose upper stop is at or above v. For kWater and v = 0.45, the stop
    // at 0.3 is skipped and the one at 0.6 is reached, giving f = 0.5 and the colour (0.1, 0.46,
    // 0.8).
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].at < v) continue;
        const Stop &lo = stops[i - 1], &hi = stops[i];
        const float span = hi.at - lo.at;
        // Two stops at the same position would divide by zero, so the segment's lower colour is
        // returned instead.
        if (span < 0.000001f) return lo.colour;
        const float f = (v - lo.at) / span;
        return lo.colour + (hi.colour - lo.colour) * f;
    }
    // This is reached only when every stop lies below v. Every table here ends at 1, so clamped
    // values return inside the loop.
    return stops.back().colour;
}

// The stop positions shared by the tables that use them. Each array's length fixes the size of the
// tables built from it.
constexpr float kMaterialStops[5] = {0.0f, 0.3f, 0.6f, 0.85f, 1.0f};
constexpr float kHeatStops[5] = {0.0f, 0.35f, 0.6f, 0.85f, 1.0f};
constexpr float kChannelStops[6] = {0.0f, 0.22f, 0.42f, 0.62f, 0.82f, 1.0f};

// Pairs positions with colours. N makes the two arrays the same length at compile time.
template <std::size_t N>
std::array<Stop, N> table(const float (&at)[N], const std::array<Color, N>& colours) {
    std::array<Stop, N> stops{};
    for (std::size_t i = 0; i < N; ++i)
        stops[i] = {at[i], colours[i]};
    return stops;
}

const std::array<Stop, 5> kWater =
    table(kMaterialStops, {Color(0.02f, 0.09f, 0.35f), Color(0.05f, 0.3f, 0.72f), Color(0.15f, 0.62f, 0.88f),
                           Color(0.62f, 0.88f, 0.97f), Color(1.0f, 1.0f, 1.0f)});
const std::array<Stop, 5> kSnow =
    table(kMaterialStops, {Color(0.38f, 0.45f, 0.6f), Color(0.58f, 0.66f, 0.8f), Color(0.78f, 0.85f, 0.94f),
                           Color(0.92f, 0.96f, 1.0f), Color(1.0f, 1.0f, 1.0f)});
const std::array<Stop, 5> kSand =
    table(kMaterialStops, {Color(0.26f, 0.19f, 0.12f), Color(0.48f, 0.36f, 0.22f), Color(0.7f, 0.56f, 0.36f),
                           Color(0.86f, 0.75f, 0.55f), Color(0.96f, 0.91f, 0.78f)});
const std::array<Stop, 5> kHeat =
    table(kHeatStops, {Color(0.05f, 0.045f, 0.045f), Color(0.42f, 0.055f, 0.02f), Color(1.0f, 0.25f, 0.03f),
                       Color(1.0f, 0.62f, 0.11f), Color(1.0f, 0.96f, 0.72f)});

// One six-stop table per colour channel. overridePaletteColor picks the row by channel number.
const std::array<std::array<Stop, 6>, 5> kChannelTables = {
    table(kChannelStops, {Color(0.05f, 0.02f, 0.35f), Color(0.05f, 0.35f, 0.85f), Color(0.05f, 0.8f, 0.75f),
                          Color(0.35f, 0.9f, 0.2f), Color(0.98f, 0.85f, 0.1f), Color(1.0f, 0.15f, 0.05f)}),
    table(kChannelStops, {Color(0.04f, 0.03f, 0.05f), Color(0.35f, 0.04f, 0.02f), Color(0.85f, 0.15f, 0.02f),
                          Color(1.0f, 0.45f, 0.05f), Color(1.0f, 0.8f, 0.3f), Color(1.0f, 1.0f, 0.92f)}),
    table(kChannelStops, {Color(0.1f, 0.2f, 0.75f), Color(0.35f, 0.6f, 0.9f), Color(0.85f, 0.87f, 0.88f),
                          Color(0.9f, 0.62f, 0.35f), Color(0.85f, 0.3f, 0.1f), Color(0.5f, 0.05f, 0.02f)}),
    table(kChannelStops, {Color(0.02f, 0.1f, 0.06f), Color(0.04f, 0.28f, 0.14f), Color(0.08f, 0.48f, 0.22f),
                          Color(0.25f, 0.7f, 0.3f), Color(0.6f, 0.88f, 0.45f), Color(0.92f, 1.0f, 0.8f)}),
    table(kChannelStops, {Color(0.18f, 0.2f, 0.26f), Color(0.25f, 0.3f, 0.45f), Color(0.45f, 0.32f, 0.62f),
                          Color(0.72f, 0.25f, 0.72f), Color(0.95f, 0.2f, 0.6f), Color(1.0f, 0.3f, 0.3f)}),
};

// The HSL-to-RGB helper. t is wrapped into [0, 1), then the channel rises from p to q over the
// first sixth, holds q until one half, and falls back to p by two thirds.
float hueToChannel(float p, float q, float t) {
    t -= std::floor(t);
    if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
    if (t < 0.5f) return q;
    if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

// Linear mix of two colours. A `by` outside 0..1 extrapolates past either end.
Color blend(const Color& from, const Color& to, float by) {
    return from + (to - from) * by;
}

// The manual window's last refit to the data.
struct WindowRefit {
    bool tracked = false;
    float low = 0.0f, high = 0.0f;
};
// Process-wide state kept between calls. forgetColourWindowRefit clears it.
WindowRefit windowRefit;

// The manual window [bottom, top], refitted (eased 8 % towards the last refit) when the tracked range of
// the values lies well outside it or fills less than a quarter of it.
void manualWindow(SimSettings& s, float& bottom, float& top) {
    bottom = s.rampMinVelocity;
    // top is kept at least 0.0001 above bottom, so the window's width, and the division in
    // mapColorValue, never reach zero.
    top = std::max(s.rampMaxVelocity, bottom + 0.0001f);
    const RankColourState& rank = rankColourState();
    // Without a valid rank range of positive width, the window stays as the settings give it.
    if (!rank.valid || !(rank.hi > rank.lo)) return;
    const float width = top - bottom;
    // With bottom 0 and top 10, the window is missed when rank.hi is above 10.2, when rank.lo is
    // below -0.5, or when the rank range is narrower than 2.5.
    const bool missed =
        rank.hi > 1.02f * top || rank.lo < bottom - 0.05f * width || width > 4.0f * (rank.hi - rank.lo);
    if (!missed) return;
    float low = rank.lo, high = rank.hi;
    // The first refit takes the rank range outright. Later refits move 8 % of the way from the
    // previous refit: a previous low of 0 and a rank low of 10 give 0.8. Over repeated calls the
    // window approaches the data.
    if (windowRefit.tracked) {
        low = windowRefit.low + (low - windowRefit.low) * 0.08f;
        high = windowRefit.high + (high - windowRefit.high) * 0.08f;
    }
    high = std::max(high, low + 0.0001f);
    windowRefit = {true, low, high};
    s.colorWindowMin = low;
    s.colorWindowMax = high;
    // The refitted window is written back into the settings, along with a flag.
    s.colorWindowRefitted = 1;
    bottom = low;
    top = high;
}

// Clamps to 0..1 and maps NaN to 0.
float unit(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace

int paletteTypeFor(const SimSettings& s) {
    // Granular material is snow when temperature is on, sand otherwise. Granular is checked before
    // the heat case.
    if (s.granularOn) return s.temperatureOn ? kPaletteSnow : kPaletteSand;
    // Only a thick liquid shown as hot glows: honey keeps temperature on for its cooling strands, and its
    // slow top read through the heat ramp turned black as if burnt.
    if (s.temperatureOn && s.viscosity > 200.0f && s.colorByTemperature) return kPaletteHeat;
    return kPaletteWater;
}

Color overridePaletteColor(float value, int channel) {
    // A channel out of range falls back to row 0.
    const std::size_t row = channel >= 0 && channel < kColourChannels ? std::size_t(channel) : 0;
    return lookup(kChannelTables[row], value);
}

Color paletteColor(float value, int paletteType) {
    const SimSettings& s = simSettings();
    // channelRamp overrides the palette type entirely.
    if (s.channelRamp) return overridePaletteColor(value, s.colorChannel);
    switch (paletteType) {
    case kPaletteHeat:
        return heatRampColor(value);
    case kPaletteSnow:
        return lookup(kSnow, value);
    case kPaletteSand:
        return lookup(kSand, value);
    default:
        return lookup(kWater, value);
    }
}

Color heatRampColor(float value) {
    const SimSettings& s = simSettings();
    float v = unit(value);
    // Stretches the ramp so it tops out at the white-hot point. With a point of 0.5, v = 0.3
    // becomes 0.6. Points at or below 0.05, or at or above 0.999, leave v as it is.
    if (s.whiteHotPoint > 0.05f && s.whiteHotPoint < 0.999f) v = std::min(1.0f, v / s.whiteHotPoint);
    if (s.heatColorMode == 2) {
        // A smoothstep curve: v = 0.25 gives 0.15625 and v = 0.5 gives 0.5.
        const float m = (3.0f - 2.0f * v) * v * v;
        return blend(Color(s.heatCustomColdR, s.heatCustomColdG, s.heatCustomColdB),
                     Color(s.heatCustomHotR, s.heatCustomHotG, s.heatCustomHotB), m);
    }
    const Color colour = lookup(kHeat, v);
    return s.heatColorMode == 1 ? adjustHueSaturation(colour, s.heatHueRotate, s.heatSaturation) : colour;
}

Color temperatureRampColor(float value) {
    const float v = unit(value);
    // Three linear pieces that meet without a jump: both sides of 0.25 give (0.8, 0.08, 0.03), and
    // both sides of 0.6 give (1, 0.55, 0.05).
    if (v < 0.25f) {
        const float s = 4.0f * v;
        return Color(0.75f * s + 0.05f, 0.06f * s + 0.02f, 0.03f);
    }
    if (v < 0.6f) {
        const float s = (v - 0.25f) / 0.35f;
        return Color(0.2f * s + 0.8f, 0.47f * s + 0.08f, 0.02f * s + 0.03f);
    }
    const float s = (v - 0.6f) / 0.4f;
    return Color(1.0f, 0.4f * s + 0.55f, 0.75f * s + 0.05f);
}

Color towardWhite(const Color& colour, std::uint8_t tag) {
    constexpr float kAmount[] = {0.0f, 1.0f, 0.7f, 0.3f, 0.45f};
    // Tag 0, and any tag from 5 up, gives an amount of 0, which returns the colour unchanged.
    const float amount = tag < std::size(kAmount) ? kAmount[tag] : 0.0f;
    return Color(colour.r + (1.0f - colour.r) * amount, colour.g + (1.0f - colour.g) * amount,
                 colour.b + (1.0f - colour.b) * amount);
}

Color adjustHueSaturation(const Color& c, float shift, float scale) {
    if (shift <= 0.0001f && scale >= 0.9999f) return c;
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const float l = 0.5f * (hi + lo);
    float h = 0.0f, sat = 0.0f;
    const float d = hi - lo;
    if (d > 0.0f) {
        sat = l > 0.5f ? d / (2.0f - hi - lo) : d / (hi + lo);
        // The hue in sixths, found from which channel is largest. The +6 keeps hues in the red
        // sector non-negative before the division turns sixths into turns.
        if (hi == c.r)
            h = (c.g - c.b) / d + (c.g < c.b ? 6.0f : 0.0f);
        else if (hi == c.g)
            h = (c.b - c.r) / d + 2.0f;
        else
            h = (c.r - c.g) / d + 4.0f;
        h /= 6.0f;
    }
    h += shift;
    // Wraps the shifted hue back into [0, 1).
    h -= std::floor(h);
    sat = std::min(1.0f, sat * scale);
    // With no saturation left, every channel equals the lightness.
    if (sat <= 0.000001f) return Color(l, l, l);
    const float q = l < 0.5f ? l * (1.0f + sat) : l + sat - l * sat;
    const float p = 2.0f * l - q;
    // Pure red (1, 0, 0) shifted by 1/3 gives l = 0.5, sat = 1, q = 1 and p = 0, so the channels
    // come out as (0, 1, 0).
    return Color(hueToChannel(p, q, h + 1.0f / 3.0f), hueToChannel(p, q, h),
                 hueToChannel(p, q, h - 1.0f / 3.0f));
}

Color sandColor(float shade, float earthyTint) {
    const float d = unit(shade);
    // The earth colour runs from (0.36, 0.27, 0.17) at shade 0 to (0.82, 0.70, 0.48) at shade 1.
    const Color earth(0.36f + d * 0.46f, 0.27f + d * 0.43f, 0.17f + d * 0.31f);
    const float tint = unit(earthyTint);
    if (tint >= 0.999f) return earth;
    const Color neutral(0.55f, 0.5f, 0.42f);
    // A tint of 0 gives the neutral colour; a tint of 0.5 gives the midpoint between neutral and
    // earth.
    return Color(neutral.r + tint * (earth.r - neutral.r), neutral.g + tint * (earth.g - neutral.g),
                 neutral.b + tint * (earth.b - neutral.b));
}

Color substanceColor(int materialId, float heat, bool tint) {
    const SubstancePreset& row =
        substanceTable[materialId >= 1 && materialId <= kSubstanceKinds ? materialId - 1 : 0];
    const Color base(row.red, row.green, row.blue);
    // The negated comparison also treats a NaN initial heat as not hot.
    if (!tint || !(row.initialHeat > 0.001f)) return base;
    const float h = unit(heat);
    const Color dark = base * 0.35f;
    // Below 0.25 the colour runs from near black to 35 % of the base; up to 0.6 it runs to the
    // base; above that it runs towards warm white. At h = 0.8 it is halfway between base and warm
    // white.
    if (h < 0.25f) return blend(Color(0.055f, 0.045f, 0.045f), dark, 4.0f * h);
    if (h < 0.6f) return blend(dark, base, (h - 0.25f) / 0.35f);
    return blend(base, Color(1.0f, 0.96f, 0.88f), (h - 0.6f) / 0.4f);
}

float mapColorValue(float v, float reference, SimSettings& s) {
    const RankColourState& rank = rankColourState();
    float base;
    // Channels 1, 3 and 4 are used as given unless the manual window is on.
    if ((s.colorChannel == 1 || s.colorChannel == 3 || s.colorChannel == 4) && !s.rampManual) {
        base = unit(v);
    } else if (s.rankColour && rank.valid) {
        base = rankColourValue(rank, v);
    } else if (s.rampManual) {
        float bottom = 0.0f, top = 0.0f;
        manualWindow(s, bottom, top);
        // manualWindow keeps top above bottom, so this division is defined.
        base = unit((v - bottom) / (top - bottom));
    } else {
        // The reference is floored at 0.0001, so a zero or negative reference cannot divide by
        // zero.
        base = unit(v / std::max(reference, 0.0001f));
    }
    const float p = std::clamp(s.rampBias, 0.05f, 8.0f);
    // The power is skipped for a bias near 1. With a bias of 2, a base of 0.5 maps to 0.25.
    return p > 0.999f && p < 1.001f ? base : std::pow(base, p);
}

float colorJitter(const float* velocities, long long length, int index, float amount) {
    // Velocities hold four floats per particle, and the fourth is read. A NaN amount fails the
    // negated test.
    if (!(amount > 0.000001f) || !velocities || index < 0 || 4LL * index + 3 >= length) return 0.0f;
    return (std::fabs(velocities[4LL * index + 3]) - 0.5f) * amount;
}

std::uint32_t packColour(const Color& c) {
    const auto channel = [](float v) {
        // Rounds to the nearest step: 0.5 gives 128, and NaN gives 0.
        const float scaled = std::floor((std::isnan(v) ? 0.0f : v) * 255.0f + 0.5f);
        return std::uint32_t(std::clamp(scaled, 0.0f, 255.0f));
    };
    // Color(1, 0.5, 0) packs to 0xffff8000.
    return 0xff000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

void forgetColourWindowRefit() {
    // After this, the next refit takes the rank range directly instead of easing towards it.
    windowRefit = {};
}
