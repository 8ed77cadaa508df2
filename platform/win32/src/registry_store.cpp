// The HKEY_CURRENT_USER file format: a header line, then "[key path]" lines each followed by its values
// as `"name" type hex-bytes`. Names and paths are UTF-8 with \\, \" and \xHH escapes, so any value
// (unterminated strings included) survives byte for byte.
#include "registry_store.h"

#include "window_system.h"

#include "platform/os/text.h"

#include <charconv>
#include <cstdio>
#include <sstream>

namespace kfx::win32::detail {
namespace {

constexpr const char* kHeader = "kfx-win32 registry 1";

std::string escape(const std::u16string& text) {
    std::string out;
    for (unsigned char c : kfx::os::utf16ToUtf8(text)) {
        if (c == '\\' || c == '"' || c == ']' || c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\x%02X", c);
            out += code;
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads an escaped text up to `end` starting at `pos`; false on a malformed escape or a missing end.
bool unescape(const std::string& line, std::size_t& pos, char end, std::u16string& out) {
    std::string bytes;
    while (pos < line.size() && line[pos] != end) {
        if (line[pos] != '\\') {
            bytes += line[pos++];
            continue;
        }
        if (pos + 3 >= line.size() || line[pos + 1] != 'x') return false;
        const int high = hexDigit(line[pos + 2]), low = hexDigit(line[pos + 3]);
        if (high < 0 || low < 0) return false;
        bytes += char(high * 16 + low);
        pos += 4;
    }
    if (pos >= line.size()) return false;
    ++pos;
    out = kfx::os::utf8ToUtf16(bytes);
    return true;
}

bool parseValue(const std::string& line, RegistryValue& value) {
    std::size_t pos = 1;
    if (!unescape(line, pos, '"', value.name) || pos >= line.size() || line[pos] != ' ') return false;
    const std::size_t typeEnd = line.find(' ', ++pos);
    if (typeEnd == std::string::npos || typeEnd == pos) return false;
    // A type is a 32-bit number: more digits, or a larger value, is a damaged line, not a type cut short.
    std::uint32_t type = 0;
    const auto [typeStop, typeError] = std::from_chars(line.data() + pos, line.data() + typeEnd, type);
    if (typeError != std::errc() || typeStop != line.data() + typeEnd) return false;
    value.type = DWORD(type);
    const std::string hex = line.substr(typeEnd + 1);
    if (hex.size() % 2) return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        value.data.push_back(BYTE(high * 16 + low));
    }
    return true;
}

} // namespace

std::string formatRegistryFile(const RegistryHive& hive) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [folded, key] : hive) {
        // Appended piece by piece: a literal put before a temporary string trips a false alarm of GCC 12's
        // overlap check (-Wrestrict).
        out.append("[").append(escape(key.path)).append("]\n");
        for (const auto& [name, value] : key.values) {
            out.append("\"")
                .append(escape(value.name))
                .append("\" ")
                .append(std::to_string(value.type))
                .append(" ");
            for (BYTE byte : value.data) {
                char pair[3];
                std::snprintf(pair, sizeof(pair), "%02X", byte);
                out += pair;
            }
            out += "\n";
        }
    }
    return out;
}

bool parseRegistryFile(const std::string& text, RegistryHive& hive, std::string& problem) {
    std::istringstream in(text);
    std::string line;
    int number = 1;
    if (!std::getline(in, line) || line != kHeader) {
        problem = "not a registry file (bad first line)";
        return false;
    }
    RegistryKey* current = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        const auto fail = [&](const char* what) {
            problem = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (line[0] == '[') {
            std::size_t pos = 1;
            std::u16string path;
            if (!unescape(line, pos, ']', path) || pos != line.size()) return fail("bad key line");
            current = &hive[foldCase(path)];
            current->path = path;
        } else if (line[0] == '"') {
            RegistryValue value;
            if (!current) return fail("value before any key");
            if (!parseValue(line, value)) return fail("bad value line");
            current->values[foldCase(value.name)] = std::move(value);
        } else {
            return fail("unexpected text");
        }
    }
    return true;
}

} // namespace kfx::win32::detail
