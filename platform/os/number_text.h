// Numbers appended to text exactly as printf's "%.Nf", "%d" and "%u" write them in the C locale, without
// parsing a format for each one (the OBJ writers put millions of them in a file), and a float as the
// fewest digits that read back as it.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <concepts>
#include <string>
#include <string_view>

namespace kfx::os {

// As printf("%.<Decimals>f", value), infinities and NaNs included.
template <int Decimals> void appendFixed(std::string& text, double value) {
    static_assert(Decimals >= 0 && Decimals <= 17);
    char digits[330 + Decimals]; // sign, the largest double's 309 integer digits, point, decimals
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, Decimals);
    text.append(digits, end.ptr);
}

// As printf("%.<Decimals>f", value) for a float, written at `out` (room for kFixedFloatChars<Decimals>),
// returning the end: most of what the OBJ writers print, in integer arithmetic. A float's 24 significant
// bits times 10^Decimals (5^Decimals, at most 21 bits, times a power of two) fit a double's 53, so the
// product is exact, and its rounding to an integer, ties to even, is the rounding printf makes of the
// exact decimal. The sign is the float's own, as printf writes "-0.000000". Values beyond what the integer
// holds, infinities and NaNs go the general way.
template <int Decimals>
inline constexpr int kFixedFloatChars = 48 + Decimals; // sign, a float's 39 integer digits, point, decimals

// The longest tag a fixed-point line starts with ("Kd", "v", "vt").
inline constexpr int kFixedLineTagChars = 8;

// "00" to "99": decimals are written two at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

template <int Decimals> char* writeFixed(char* out, float value) {
    static_assert(Decimals >= 0 && Decimals <= 9);
    constexpr std::uint64_t unit = [] {
        std::uint64_t power = 1;
        for (int d = 0; d < Decimals; ++d)
            power *= 10;
        return power;
    }();
    const double scaled = std::fabs(double(value)) * double(unit);
    if (!(scaled < 9.0e15))
        return std::to_chars(out, out + kFixedFloatChars<Decimals>, double(value), std::chars_format::fixed,
                             Decimals)
            .ptr;
    // Rounded to the nearest integer, ties to even, as nearbyint does, without a call: below 2^52, adding
    // 2^52 leaves no bit below the units, and from 2^52 on every double is whole already.
    constexpr double kNoFraction = 4503599627370496.0; // 2^52
    const auto whole =
        static_cast<std::uint64_t>(scaled < kNoFraction ? (scaled + kNoFraction) - kNoFraction : scaled);
    if (std::signbit(value)) *out++ = '-';
    out = std::to_chars(out, out + kFixedFloatChars<Decimals>, whole / unit).ptr;
    if constexpr (Decimals > 0) {
        *out = '.';
        auto rest = static_cast<std::uint32_t>(whole % unit);
        int d = Decimals;
        for (; d > 1; d -= 2, rest /= 100)
            std::memcpy(out + d - 1, kDigitPairs + 2 * (rest % 100), 2);
        if (d == 1) out[1] = char('0' + rest % 10);
        out += Decimals + 1;
    }
    return out;
}

// The longest line writeFixedLine writes: the tag, then a space and a number for each value, then the
// newline.
template <int Decimals, int Values>
inline constexpr int kFixedLineChars = kFixedLineTagChars + Values*(1 + kFixedFloatChars<Decimals>)+1;

// A line "<tag> v1 v2 ...\n" of floats in "%.<Decimals>f", such as an OBJ vertex, written at `out` (room for
// kFixedLineChars), returning the end. The tag is at most kFixedLineTagChars long.
template <int Decimals, class... Values>
char* writeFixedLine(char* out, std::string_view tag, Values... values) {
    static_assert((std::same_as<Values, float> && ...));
    out = std::copy_n(tag.data(), std::min(tag.size(), std::size_t(kFixedLineTagChars)), out);
    ((*out++ = ' ', out = writeFixed<Decimals>(out, values)), ...);
    *out++ = '\n';
    return out;
}

// The same line appended to text at once.
template <int Decimals, class... Values>
void appendFixedLine(std::string& text, std::string_view tag, Values... values) {
    char line[kFixedLineChars<Decimals, int(sizeof...(Values))>];
    text.append(line, writeFixedLine<Decimals>(line, tag, values...));
}

// As printf's "%d" or "%u", written at `out` (room for kIntegerChars), returning the end.
inline constexpr int kIntegerChars = 24;

template <std::integral Integer> char* writeInteger(char* out, Integer value) {
    return std::to_chars(out, out + kIntegerChars, value).ptr;
}

template <std::integral Integer> void appendInteger(std::string& text, Integer value) {
    char digits[kIntegerChars];
    text.append(digits, writeInteger(digits, value));
}

// The shortest decimal text, without an exponent, that reads back as exactly this float: 0.35f is "0.35",
// not the "0.3499999940" its widening to double would print.
inline std::string shortestFloatText(float value) {
    char digits[64]; // sign, a float's 39 integer digits or 45 decimals of its smallest denormal, point
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    return std::string(digits, end.ptr);
}

} // namespace kfx::os
