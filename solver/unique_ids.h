// Stable particle ids for an upload: every particle ends with an id of its own, and the next id handed out
// lies above them all. Host side; linear in the count unless the ids are spread far wider than it.
#pragma once

#include <cstdint>
#include <vector>

// The ids `count` uploaded particles keep: a given id where it is the first of its value, a fresh id
// counted on from the highest for every repeat (a cache written without ids holds only zeros) and for every
// particle when none are given (null). `next` receives the id to hand out next. When the fresh ids would
// pass what the solver's next-id word can count to, the particles are numbered 0 to count - 1 instead.
std::vector<std::uint32_t> uniqueParticleIds(const std::uint32_t* given, int count, std::uint32_t& next);
