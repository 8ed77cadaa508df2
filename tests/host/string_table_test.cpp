// String tables: what a module registers, LoadStringW finds again by module and id, copied and cut as
// Windows copies resource strings.
#include "kfx_win32_resources.h"
#include "platform/os/text.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using kfx::win32::StringResource;

// Id 3802 is registered with an empty string, which still counts as present.
const StringResource kStrings[] = {
    {3801, TEXT("Foam / Whitewater")},
    {3802, TEXT("")},
    {3803, TEXT("Lava / Molten")},
};
// Registration happens during static initialization, so the table exists before any test runs.
const bool kRegistered = kfx::win32::registerStringTable(kStrings);

TEST(StringTable, LoadStringCopiesCutsOrPointsAtTheModulesString) {
    ASSERT_TRUE(kRegistered);
    struct Case {
        const char* name;
        HINSTANCE module;
        UINT id;
        int capacity;
        int expectedLength;
        const char* expectedText;
    };
    const HINSTANCE program = nullptr; // the table is this program's own
    const HINSTANCE otherModule = reinterpret_cast<HINSTANCE>(std::uintptr_t(0x5000));
    // Capacity counts UTF-16 units including the terminator. Capacity 5 copies "Foam" plus the
    // terminator and returns 4, and capacity 1 holds only the terminator. An unknown id or module
    // returns 0 with an empty string.
    const Case cases[] = {
        {"whole string", program, 3801, 64, 17, "Foam / Whitewater"},
        {"cut to the buffer with its terminator", program, 3801, 5, 4, "Foam"},
        {"a one-unit buffer holds the terminator only", program, 3803, 1, 0, ""},
        {"an empty string", program, 3802, 64, 0, ""},
        {"an id the table lacks", program, 3899, 64, 0, ""},
        {"another module's table", otherModule, 3801, 64, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR buffer[64];
        // The buffer is pre-filled with '#' so a missing terminator would show in the compared
        // text.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(LoadStringW(c.module, c.id, buffer, c.capacity), c.expectedLength);
        EXPECT_EQ(kfx::os::utf16ToUtf8(buffer), c.expectedText);
    }
}

// With capacity 0, the buffer argument instead receives a pointer to the stored string, which need
// not be terminated. It is therefore read by the returned length, 13.
TEST(StringTable, AZeroCapacityHandsOutTheStringItself) {
    const WCHAR* text = nullptr;
    EXPECT_EQ(LoadStringW(nullptr, 3803, reinterpret_cast<LPWSTR>(&text), 0), 13);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string_view(text, 13), u"Lava / Molten");
}

// Registration is all or nothing: each table's first id is new, yet it stays unfindable. The cases
// are an id already taken, an id repeated within the table, and 70000, which lies beyond the
// 16-bit range of resource ids.
TEST(StringTable, ARegistrationWithAnIdTakenOrOutOfRangeAddsNothing) {
    static const StringResource taken[] = {{3804, TEXT("new")}, {3801, TEXT("again")}};
    static const StringResource twice[] = {{3805, TEXT("a")}, {3805, TEXT("b")}};
    static const StringResource tooLarge[] = {{3806, TEXT("a")}, {70000, TEXT("b")}};
    for (const auto& table : {std::span<const StringResource>(taken), std::span<const StringResource>(twice),
                              std::span<const StringResource>(tooLarge)}) {
        EXPECT_FALSE(kfx::win32::registerStringTable(table));
        WCHAR buffer[8];
        EXPECT_EQ(LoadStringW(nullptr, UINT(table[0].id), buffer, 8), 0) << table[0].id;
    }
    // The rejected "again" entry did not replace the string already held for 3801.
    WCHAR buffer[32];
    LoadStringW(nullptr, 3801, buffer, 32);
    EXPECT_EQ(kfx::os::utf16ToUtf8(buffer), "Foam / Whitewater");
}

} // namespace
