// Output names: a path split into stem and extension at the file name's last dot, and names formed from a
// stem that must fit a Windows path whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Names are formed in 260-unit UTF-16 buffers (the Windows path limit, terminator included).
inline constexpr std::size_t kPathUnits = 260;

struct StemAndExtension {
    std::string stem;      // the path up to its extension's dot
    std::string extension; // from the dot on ("" when the file name has no dot)
};

// Splits at the last '.' of the file name (after the last '/' or '\'): a dot in a folder name is no
// extension, so "C:\shots.v2\water" is all stem.
StemAndExtension splitExtension(std::string_view path);

// The file part of a path: what follows its last '/' or '\'.
std::string_view fileNameOf(std::string_view path);

// stem + suffix; nothing when the stem is empty or the name would not fit kPathUnits: a name is never cut.
std::optional<std::string> boundedPath(std::string_view stem, std::string_view suffix);

// A UTF-8 path as the file system takes it.
std::filesystem::path fileSystemPath(const std::string& utf8);
