// Storage of the settings record, its lazy first-use initialisation, the reset counter and the defaults.
// The defaults are generated from the field list, so a field cannot be forgotten or given a second value.
#include "object/settings/settings_record.h"

#include <cstring>

namespace settings_detail {
SimSettings record{};
bool initialised = false;

void initialise() {
    // Marked first, so that anything the reset reaches that reads settings does not recurse.
    initialised = true;
    resetSettingsToDefaults();
}
} // namespace settings_detail

namespace {
uint32_t resetCounter = 1;
} // namespace

uint32_t settingsResetCounter() {
    return resetCounter;
}

void markSettingsReplaced() {
    ++resetCounter;
}

void resetSettingsToDefaults() {
    markSettingsReplaced();
    SimSettings& s = settings_detail::record;
#define KFX_DEFAULT_SET(type, name, ...)                                                                     \
    {                                                                                                        \
        static constexpr type values[] = {__VA_ARGS__};                                                      \
        static_assert(sizeof values == sizeof s.name, "one default per element of " #name);                  \
        std::memcpy(&s.name, values, sizeof values);                                                         \
    }
#define KFX_DEFAULT_ZERO(type, name, ...) std::memset(&s.name, 0, sizeof s.name);
#define KFX_DEFAULT_KEEP(type, name, ...)
#define KFX_DEFAULT(tag, type, name, dims, offset, rule, ...) KFX_DEFAULT_##rule(type, name, __VA_ARGS__)
    KFX_SETTINGS_FIELDS(KFX_DEFAULT)
#undef KFX_DEFAULT
#undef KFX_DEFAULT_KEEP
#undef KFX_DEFAULT_ZERO
#undef KFX_DEFAULT_SET
}
