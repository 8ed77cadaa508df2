// UTF-8 <-> UTF-16 conversion and copy-with-cut into fixed char16_t fields.
// Text lives as UTF-8 std::string; UTF-16 only where a file format or a platform call fixes the bytes.
// Platform text (WCHAR, MCHAR) is wchar_t on Windows and char16_t elsewhere: callers pass it as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kfx::os {

// The 16-bit unit of platform text: wchar_t on Windows, char16_t elsewhere (wchar_t is 32-bit there).
#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
using WideString = std::basic_string<WideChar>;
static_assert(sizeof(WideChar) == sizeof(char16_t) && alignof(WideChar) == alignof(char16_t),
              "platform text is UTF-16");

// Malformed input (bad UTF-8 sequences, lone surrogates) becomes U+FFFD, so a conversion never fails and
// never drops the text around the fault.
inline constexpr char32_t kReplacementChar = 0xFFFD;

inline std::size_t utf16Length(const char16_t* text) {
    return text ? std::char_traits<char16_t>::length(text) : 0;
}

inline void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

inline void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one code point at `pos` and advances it; overlong forms, surrogates and values above U+10FFFF
// are malformed and consume one byte.
inline char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacementChar;
    }
    if (pos + extra >= text.size()) {
        ++pos;
        return kReplacementChar;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacementChar;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementChar;
    }
    pos += extra + 1;
    return cp;
}

// Decodes one code point at `pos` and advances it; a lone surrogate is malformed.
inline char32_t decodeUtf16(std::u16string_view text, std::size_t& pos) {
    const char16_t unit = text[pos++];
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
        const char32_t low = text[pos++];
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return kReplacementChar;
}

inline std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        appendUtf16(out, decodeUtf8(text, pos));
    return out;
}

inline std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        appendUtf8(out, decodeUtf16(text, pos));
    return out;
}

// Platform text as UTF-16 units, without a copy; a null pointer is empty text. The one place platform
// text changes type: a 16-bit wchar_t holds the same UTF-16 units as char16_t.
inline std::u16string_view utf16View(const WideChar* text) {
    if (!text) return {};
    return {reinterpret_cast<const char16_t*>(text), std::char_traits<WideChar>::length(text)};
}

inline std::string utf16ToUtf8(const WideChar* text) {
    return utf16ToUtf8(utf16View(text));
}

// Text for a platform call that takes WCHAR or MCHAR.
inline WideString utf8ToWide(std::string_view text) {
    const std::u16string units = utf8ToUtf16(text);
    return WideString(units.begin(), units.end());
}

// Copies into a fixed field of `capacity` units, always NUL-terminated, cut to capacity - 1 units; a cut
// never splits a surrogate pair. Returns the number of units written before the NUL.
inline std::size_t copyCut(char16_t* field, std::size_t capacity, std::u16string_view text) {
    if (capacity == 0) return 0;
    std::size_t count = text.size() < capacity - 1 ? text.size() : capacity - 1;
    if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
    text.copy(field, count);
    field[count] = u'\0';
    return count;
}

template <std::size_t N> std::size_t copyCut(char16_t (&field)[N], std::u16string_view text) {
    return copyCut(field, N, text);
}

template <std::size_t N> std::size_t copyCut(char16_t (&field)[N], std::string_view utf8) {
    return copyCut(field, N, utf8ToUtf16(utf8));
}

// Reads a fixed field that may lack its NUL (a field read from a file): stops at the NUL or at N.
template <std::size_t N> std::string fieldToUtf8(const char16_t (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != u'\0')
        ++length;
    return utf16ToUtf8(std::u16string_view(field, length));
}

} // namespace kfx::os
