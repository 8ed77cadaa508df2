// Reducing a picked cache file to its sequence's stem, checked before it reaches the settings.
#include "object/output/cache_stem.h"

#include "io/cache_file.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

namespace {

bool endsWithIgnoringCase(std::u16string_view text, std::u16string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::u16string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char16_t c = tail[i] >= u'A' && tail[i] <= u'Z' ? char16_t(tail[i] - u'A' + u'a') : tail[i];
        if (c != ending[i]) return false;
    }
    return true;
}

bool endsWithFrameNumber(std::u16string_view text) {
    if (text.size() < 5 || text[text.size() - 5] != u'_') return false;
    for (std::size_t i = text.size() - 4; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

// Characters no Windows path holds, and UTF-16 that does not decode: such a stem names no cache file.
bool canNameFiles(std::u16string_view stem) {
    for (std::size_t i = 0; i < stem.size();) {
        const char16_t unit = stem[i];
        if (unit < 0x20 || std::u16string_view(u"\"*<>?|").find(unit) != std::u16string_view::npos)
            return false;
        if (kfx::os::decodeUtf16(stem, i) == kfx::os::kReplacementChar && unit != 0xFFFD) return false;
    }
    return true;
}

} // namespace

bool loadCacheStem(std::u16string_view pathOrStem) {
    std::u16string_view stem = pathOrStem;
    if (stem.empty()) return false;
    SimSettings& s = simSettings();
    if (stem.size() > 4 && endsWithIgnoringCase(stem, u".kes")) {
        stem.remove_suffix(4);
        if (stem.size() > 5 && endsWithFrameNumber(stem)) stem.remove_suffix(5);
    }
    if (!canNameFiles(stem) || !cacheFramePath(kfx::os::utf16ToUtf8(stem), 0)) return false;
    kfx::os::copyCut(s.cacheStem, stem);
    s.playFromCache = 1;
    return true;
}
