// The settings record's field directory and the compile-time check of every field's byte offset.
// Both are generated from settings_fields.h, the one list of the record's layout.
#include "settings/settings_record.h"

#include <algorithm>

// The offsets are part of the scene file format.
#define KFX_CHECK_OFFSET(tag, type, name, dims, offset, rule, ...)                                           \
    static_assert(offsetof(SimSettings, name) == (offset), "offset of " #name);
KFX_SETTINGS_FIELDS(KFX_CHECK_OFFSET)
#undef KFX_CHECK_OFFSET

namespace {

#define KFX_RULE_SET SettingRule::Set
#define KFX_RULE_ZERO SettingRule::Zero
#define KFX_RULE_KEEP SettingRule::Keep

constexpr SettingsField fieldTable[] = {
#define KFX_FIELD_ENTRY(tag, type, name, dims, offset, rule, ...)                                            \
    {#name,           offset,         sizeof(SimSettings::name), sizeof(SimSettings::name) / sizeof(type),   \
     SettingTag::tag, KFX_RULE_##rule},
    KFX_SETTINGS_FIELDS(KFX_FIELD_ENTRY)
#undef KFX_FIELD_ENTRY
};
#undef KFX_RULE_KEEP
#undef KFX_RULE_ZERO
#undef KFX_RULE_SET

constexpr bool coversRecordExactly() {
    uint32_t next = 0;
    for (const SettingsField& field : fieldTable) {
        if (field.offset != next) return false;
        next += field.size;
    }
    return next == sizeof(SimSettings);
}
static_assert(coversRecordExactly(), "the field list must cover every byte of the record once, in order");

} // namespace

std::span<const SettingsField> settingsFields() {
    return fieldTable;
}

const SettingsField* findSettingsField(std::string_view name) {
    const auto it = std::find_if(std::begin(fieldTable), std::end(fieldTable),
                                 [&](const SettingsField& field) { return field.name == name; });
    return it == std::end(fieldTable) ? nullptr : &*it;
}
