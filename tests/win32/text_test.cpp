// UTF-8 <-> UTF-16 conversion and copy-with-cut into fixed fields.
#include "platform/os/text.h"

#include <gtest/gtest.h>

using namespace kfx::os;

TEST(Text, RoundTripsEveryPlane) {
    const std::string text = "Wasser \xC3\xA4 \xE2\x97\x8F \xF0\x9F\x8C\x8A"; // a-umlaut, U+25CF, U+1F30A
    const std::u16string wide = utf8ToUtf16(text);
    EXPECT_EQ(wide, u"Wasser \u00E4 \u25CF \U0001F30A");
    EXPECT_EQ(utf16ToUtf8(wide), text);
}

TEST(Text, MalformedInputBecomesReplacementAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string expected;
    } cases[] = {
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence at end", "ab\xE2\x97", u"ab\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF!", u"\uFFFD\uFFFD!"},
        {"encoded surrogate", "\xED\xA0\x80x", u"\uFFFD\uFFFD\uFFFDx"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.expected) << c.name;
    const char16_t loneHigh[] = {u'a', 0xD83C, u'b', 0};
    EXPECT_EQ(utf16ToUtf8(loneHigh), "a\xEF\xBF\xBD"
                                     "b");
}

TEST(Text, CopyCutTerminatesAndNeverSplitsAPair) {
    char16_t field[4];
    EXPECT_EQ(copyCut(field, std::string("abcdef")), 3u);
    EXPECT_EQ(std::u16string(field), u"abc");
    // "ab" + one character outside the BMP: the pair would straddle the cut, so it is left out whole.
    EXPECT_EQ(copyCut(field, std::u16string_view(u"ab\U0001F30A")), 2u);
    EXPECT_EQ(std::u16string(field), u"ab");
    EXPECT_EQ(copyCut(field, std::string()), 0u);
    EXPECT_EQ(field[0], u'\0');
}

TEST(Text, FieldWithoutTerminatorReadsToItsEnd) {
    const char16_t field[3] = {u'x', u'y', u'z'};
    EXPECT_EQ(fieldToUtf8(field), "xyz");
}

// Platform text (WCHAR, MCHAR) is wchar_t on Windows and char16_t here; the same calls serve both.
TEST(Text, PlatformTextConvertsWithoutCasts) {
    const std::string text = "Sch\xC3\xA4um \xF0\x9F\x8C\x8A";
    const WideString wide = utf8ToWide(text);
    EXPECT_EQ(wide.size(), 9u); // the character outside the BMP is a surrogate pair
    EXPECT_EQ(utf16ToUtf8(wide.c_str()), text);
    EXPECT_EQ(utf16View(wide.c_str()).size(), wide.size());
    const WideChar* none = nullptr;
    EXPECT_TRUE(utf16View(none).empty());
    EXPECT_EQ(utf16ToUtf8(none), "");
}
