// Numbers appended to text exactly as printf's "%.Nf", "%d" and "%u" write them in the C locale, without
// parsing a format for each one (the OBJ writers put millions of them in a file), and a float as the
// fewest digits that read back as it.
#pragma once

#include <charconv>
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

// A line "<tag> v1 v2 ...\n" of values in "%.<Decimals>f", such as an OBJ vertex.
template <int Decimals, class... Values>
void appendFixedLine(std::string& text, const char* tag, Values... values) {
    text += tag;
    ((text += ' ', appendFixed<Decimals>(text, double(values))), ...);
    text += '\n';
}

template <std::integral Integer> void appendInteger(std::string& text, Integer value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, end.ptr);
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
