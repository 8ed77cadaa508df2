// The per-user folders of this machine: application data, temporary files and the desktop.
// Header-only; every call reads the environment afresh, so a test can point a folder elsewhere.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kfx::os {

namespace detail {

// The value of an environment variable, empty when it is missing or empty.
inline std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace detail

// Per-user application data: LOCALAPPDATA (as Windows names it), else $XDG_DATA_HOME, else ~/.local/share.
// Empty when none of them is known. UTF-8, no trailing separator.
inline std::string applicationDataFolder() {
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME"}) {
        std::string value = detail::environmentText(name);
        if (!value.empty()) return value;
    }
    std::string home = detail::environmentText("HOME");
    return home.empty() ? std::string() : home + "/.local/share";
}

// Folder for temporary files: TEMP, TMP or TMPDIR (in that order), else /tmp. No trailing separator.
inline std::string temporaryFolder() {
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        std::string value = detail::environmentText(name);
        if (!value.empty()) return value;
    }
    return "/tmp";
}

// The user's desktop, ~/Desktop, only when that folder exists; empty otherwise.
inline std::string desktopFolder() {
    std::string home = detail::environmentText("HOME");
    if (home.empty()) return std::string();
    std::string desktop = home + "/Desktop";
    std::error_code error;
    return std::filesystem::is_directory(desktop, error) ? desktop : std::string();
}

} // namespace kfx::os
