// Stems, extensions and bounded names of output files.
#include "io/file_stem.h"

#include "platform/os/text.h"

// A path with no separator is a bare file name, so the file part starts at index 0.
StemAndExtension splitExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // The dot must lie in the file name. For "shots.v2\water" the last dot comes before the
    // backslash, so the whole path is the stem. For ".cfg" the dot is at 0, which gives an empty
    // stem and the extension ".cfg".
    if (dot == std::string_view::npos || dot < fileStart) return {std::string(path), std::string()};
    return {std::string(path.substr(0, dot)), std::string(path.substr(dot))};
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> boundedPath(std::string_view stem, std::string_view suffix) {
    if (stem.empty()) return std::nullopt;
    std::string path(stem);
    path += suffix;
    // The limit counts UTF-16 units plus one for the terminator, so a 259-unit name fits and a
    // 260-unit one is refused.
    if (kfx::os::utf8ToUtf16(path).size() + 1 > kPathUnits) return std::nullopt;
    return path;
}

std::filesystem::path fileSystemPath(const std::string& utf8) {
    // Going through char8_t makes the path read as UTF-8 rather than in the narrow code page.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
