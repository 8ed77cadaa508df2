// Numbers appended to text exactly as printf's "%.Nf", "%d" and "%u" write them in the C locale, without
// parsing a format for each one (the OBJ writers put millions of them in a file), and a float as the
// fewest digits that read back as it.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <concepts>
#include <string>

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
    const auto whole = static_cast<std::uint64_t>(std::nearbyint(scaled));
    if (std::signbit(value)) *out++ = '-';
    out = std::to_chars(out, out + kFixedFloatChars<Decimals>, whole / unit).ptr;
    if constexpr (Decimals > 0) {
        *out = '.';
        std::uint64_t rest = whole % unit;
        for (int d = Decimals; d > 0; --d, rest /= 10)
            out[d] = char('0' + rest % 10);
        out += Decimals + 1;
    }
    return out;
}

// A line "<tag> v1 v2 ...\n" of floats in "%.<Decimals>f", such as an OBJ vertex: the numbers are made in
// one piece and appended at once.
template <int Decimals, class... Values>
void appendFixedLine(std::string& text, const char* tag, Values... values) {
    static_assert((std::same_as<Values, float> && ...));
    constexpr int kNumberChars = 1 + kFixedFloatChars<Decimals>; // a space and the number
    char numbers[sizeof...(Values) * kNumberChars + 1];
    char* out = numbers;
    ((*out++ = ' ', out = writeFixed<Decimals>(out, values)), ...);
    *out++ = '\n';
    text += tag;
    text.append(numbers, out);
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
