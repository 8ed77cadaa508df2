// The registry's keys and values in memory, and the text file HKEY_CURRENT_USER lives in between runs.
// Internal to the library.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace kfx::win32::detail {

struct RegistryValue {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct RegistryKey {
    std::u16string path;                            // as first created
    std::map<std::u16string, RegistryValue> values; // key: folded name
};

// All keys of one root, by folded path ("" is the root itself).
using RegistryHive = std::map<std::u16string, RegistryKey>;

// Reads a saved hive; false (and `problem` set) when the file is not one this writer made.
bool parseRegistryFile(const std::string& text, RegistryHive& hive, std::string& problem);
std::string formatRegistryFile(const RegistryHive& hive);

} // namespace kfx::win32::detail
