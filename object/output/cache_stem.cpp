// Reducing a picked cache file to its sequence's stem, checked before it reaches the settings.
#include "object/output/cache_stem.h"

#include "io/cache_file.h"
#include "io/file_stem.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"

#include <filesystem>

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

// Whether the stem names any file playback can read: its single frame, or a numbered frame
// ("STEM_" and at least four digits, then ".kes", in any case) in its folder.
bool namesACacheFile(const std::string& stem) {
    std::error_code error;
    if (const std::optional<std::string> single = cacheSinglePath(stem);
        single && std::filesystem::is_regular_file(fileSystemPath(*single), error))
        return true;
    const std::filesystem::path path = fileSystemPath(stem);
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const std::u16string prefix = kfx::os::utf8ToUtf16(path.filename().string() + "_");
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::u16string name = kfx::os::utf8ToUtf16(entries->path().filename().string());
        if (name.size() < prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0 ||
            !endsWithIgnoringCase(name, u".kes"))
            continue;
        const std::u16string_view number(name.data() + prefix.size(), name.size() - prefix.size() - 4);
        if (number.find_first_not_of(u"0123456789") == std::u16string_view::npos) return true;
    }
    return false;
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
    const std::string utf8 = kfx::os::utf16ToUtf8(stem);
    if (!canNameFiles(stem) || !cacheFramePath(utf8, 0)) return false;
    // Playback of a stem without files would run the live simulation at every frame instead.
    if (!namesACacheFile(utf8)) {
        logEvent(kEventError, "cache",
                 "no cache loaded - nothing to play back at %s (no numbered _####.kes frame, no single .kes)",
                 utf8.c_str());
        return false;
    }
    kfx::os::copyCut(s.cacheStem, stem);
    s.playFromCache = 1;
    return true;
}
