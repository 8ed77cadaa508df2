// Line numbers of the values in a JSON text, by JSON pointer ("/nodes/2/mesh"), so that errors found
// after parsing still name the line. The text must already be valid JSON.
#pragma once

#include <map>
#include <string>

namespace kfx::host {

std::map<std::string, int> jsonValueLines(const std::string& text);

} // namespace kfx::host
