// printf-style formatting into a UTF-8 std::string of exactly the formatted length.
#pragma once

#include "platform/os/printf_format.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace kfx::os {

KFX_PRINTF_FORMAT(1, 2) inline std::string formatText(const char* format, ...) {
    std::va_list args, measure;
    va_start(args, format);
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

} // namespace kfx::os
