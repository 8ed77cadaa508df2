// A single pass over valid JSON text that records the line where each value starts, keyed by its JSON
// pointer; keys are escaped as RFC 6901 requires (~0, ~1).
#include "json_locations.h"

#include <vector>

namespace kfx::host {

namespace {

struct Container {
    bool object;
    std::string path;
    int index = 0;
    std::string key;
    bool expectKey = true;
};

std::string escapePointer(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

// Reads a string token starting at the opening quote; returns its raw contents (escapes resolved only for
// quotes and backslashes, which is enough for keys used as pointers).
std::string readString(const std::string& text, std::size_t& i) {
    std::string value;
    for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
    }
    ++i;
    return value;
}

} // namespace

std::map<std::string, int> jsonValueLines(const std::string& text) {
    std::map<std::string, int> lines;
    std::vector<Container> stack;
    int line = 1;
    const auto valuePath = [&]() {
        if (stack.empty()) return std::string();
        const Container& c = stack.back();
        return c.path + "/" + (c.object ? escapePointer(c.key) : std::to_string(c.index));
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\n') {
            ++line, ++i;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == ':') {
            ++i;
        } else if (c == ',') {
            if (!stack.empty()) {
                if (stack.back().object) {
                    stack.back().expectKey = true;
                } else {
                    ++stack.back().index;
                }
            }
            ++i;
        } else if (c == '}' || c == ']') {
            // The text is valid JSON, so every bracket closes one that opened; a stray one ends nothing.
            if (!stack.empty()) stack.pop_back();
            ++i;
        } else if (c == '"' && !stack.empty() && stack.back().object && stack.back().expectKey) {
            stack.back().key = readString(text, i);
            stack.back().expectKey = false;
        } else {
            const std::string path = valuePath();
            lines.emplace(path, line);
            if (c == '{' || c == '[') {
                stack.push_back(Container{c == '{', path, 0, std::string(), true});
                ++i;
            } else if (c == '"') {
                readString(text, i);
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
                       text[i] != '\n')
                    ++i;
            }
        }
    }
    return lines;
}

} // namespace kfx::host
