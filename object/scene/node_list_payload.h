// The scene node lists as the word payload a scene stores them in: five sections (colliders, emitters with
// their type, strength and link, fill shapes, node kinds, floaters), each a tag, a count and its entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The payload of the current lists. Empty when memory runs out.
std::vector<std::int32_t> nodeListPayload();

// Replaces the lists by those of a stored payload of `count` words. A payload with another version or a
// section count outside 1..63 changes nothing and gives false. Otherwise the lists are emptied and refilled
// from the sections up to the first that is malformed (a negative count, entries past the end), with
// zero handles skipped, duplicates merged and every value brought into its range.
bool loadNodeListPayload(const std::int32_t* words, std::size_t count);
