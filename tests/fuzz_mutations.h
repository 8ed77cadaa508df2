// Seeded byte mutations for the readers' fuzz cases: flips, cuts, repeats and truncations of a seed file,
// the same on every run, so a failure found once is found again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

inline std::string mutated(const std::string& seed, std::mt19937& random) {
    std::string bytes = seed;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const std::size_t at = random() % bytes.size();
        const std::size_t span = std::min<std::size_t>(bytes.size() - at, 1 + random() % 16);
        switch (random() % 5) {
        case 0:
            bytes[at] = char(random());
            break; // a flipped byte
        case 1:
            bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
            break; // a flipped bit
        case 2:
            bytes.erase(at, span);
            break; // a cut
        case 3:
            bytes.insert(at, bytes.substr(at, span));
            break; // a repeat
        default:
            bytes.resize(at);
            break; // a truncation
        }
    }
    return bytes;
}
