// SimSettings: the one process-wide record of every setting and run-time read-out of the fluid plug-in.
// Saved raw in scenes, so its 5,632 bytes are a file format; fields come from settings_fields.h.
#pragma once

#include "object/settings/settings_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

// Byte flags are uint8_t (never bool: a loaded byte of 2 must stay a defined value), int32 flags int32_t,
// texts NUL-terminated char16_t[N]. Padding and reserved words are members too, so that a copy, a save
// and a load carry every byte. Copy the record with memcpy only.
struct SimSettings {
#define KFX_SETTINGS_MEMBER(tag, type, name, dims, offset, rule, ...) type name dims;
    KFX_SETTINGS_FIELDS(KFX_SETTINGS_MEMBER)
#undef KFX_SETTINGS_MEMBER
};

inline constexpr std::size_t kSimSettingsSize = 5632;
static_assert(sizeof(SimSettings) == kSimSettingsSize, "the settings record is a file format");
static_assert(std::is_standard_layout_v<SimSettings> && std::is_trivially_copyable_v<SimSettings>);

// Writes the default of every field that has one and advances the reset counter. Fields marked kept,
// padding and the unused reserved words are left as they are.
void resetSettingsToDefaults();

// Adds `amount` to a count held in the record, stopping at the ends of its 32-bit range: a count loaded
// from a saved scene may stand anywhere, and the sum of large counts must not wrap to a negative one.
inline void addToCount(int32_t& count, long long amount) {
    count = static_cast<int32_t>(std::clamp<long long>(count + amount, INT32_MIN, INT32_MAX));
}

// Process-wide count outside the record: 1 at module load, +1 per reset and per replacement of the whole
// record (a loaded scene's). The editor polls it and shows the record anew when it moved.
uint32_t settingsResetCounter();
void markSettingsReplaced();

namespace settings_detail {
// Zero-initialised static storage: every byte is 0 until the defaults are applied.
extern SimSettings record;
extern bool initialised;
void initialise();
} // namespace settings_detail

// The single record; the first call applies the defaults (once per process) before it returns. Every
// reader and writer goes through here, so no field is ever read before its default is in place.
inline SimSettings& simSettings() {
    if (!settings_detail::initialised) [[unlikely]]
        settings_detail::initialise();
    return settings_detail::record;
}

// Directory of the record's byte ranges, one entry per row of settings_fields.h, in offset order.
enum class SettingTag : uint8_t { Float, Int32, Int64, ByteFlag, Int32Flag, Text, Reserved, Padding };
enum class SettingRule : uint8_t { Set, Zero, Keep };

struct SettingsField {
    std::string_view name;
    uint32_t offset; // bytes from the start of the record
    uint32_t size;   // bytes
    uint32_t count;  // elements: array length, text capacity in UTF-16 units, else 1
    SettingTag tag;
    SettingRule rule; // what resetSettingsToDefaults does to these bytes
};

std::span<const SettingsField> settingsFields();

// The entry of a named field, or null; padding and reserved rows have names too (pad45, reserved684).
const SettingsField* findSettingsField(std::string_view name);
