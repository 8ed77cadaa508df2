// Writes an RGBA image (8 bits per channel, rows top to bottom) as a PNG file, for snapshots of windows
// and preview pictures. A failed write leaves any earlier file at the path untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kfx::host {

// False with `error` set when the image is malformed or the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

} // namespace kfx::host
