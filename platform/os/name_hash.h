// A short hash of a text that is the same on every machine and run (32-bit FNV-1a), for the marks that keep
// file names apart: a writer's mark in its temporary names, a shortened node name's tail.
#pragma once

#include <cstdint>
#include <string_view>

namespace kfx::os {

inline std::uint32_t nameHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char c : text)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash;
}

} // namespace kfx::os
