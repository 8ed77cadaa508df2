// Whether a path names an ordinary file of bounded size, asked before a reader opens it: a device
// (/dev/zero), a pipe or a folder would be read for ever or block the open itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace kfx::os {

// What readers and writers say of a path that names something other than an ordinary file.
inline constexpr const char* kNotOrdinaryFile = "not an ordinary file (a folder, device or pipe)";

// A UTF-8 path as the file system takes it (on Windows the wide-character path).
inline std::filesystem::path pathFromUtf8(const std::string& path) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

// True when `path` (UTF-8) is a regular file no larger than `limit` bytes; else false with the reason in
// `error`, which stays empty when nothing is there (the caller says it cannot open it).
inline bool isOrdinaryFile(const std::string& path, std::uintmax_t limit, std::string& error) {
    const std::filesystem::path file = pathFromUtf8(path);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        error.clear();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = kNotOrdinaryFile;
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read its size: " + ec.message();
        return false;
    }
    if (size > limit) {
        error = "larger than the " + std::to_string(limit >> 20) + " MB this reader takes";
        return false;
    }
    return true;
}

} // namespace kfx::os
