// What a launch of an ordered append to the main pool is given (solver/pool/ordered_append.cuh for the
// candidates' side, ordered_append.h for the host's).
#pragma once

#include <cstdint>

namespace FluidCuda {

// Which launch of an ordered append a pass is in. Counting (wanted set, zeroed beforehand): each candidate
// records how many particles it would add and changes nothing else. Writing (start set, the exclusive scan
// of wanted): candidate t's k-th particle goes to slot base + start[t] + k, with the id that follows from it.
// With neither (the arrays could not be had) the append counter, preset to base, hands out the slots.
struct AppendOrder {
    std::int32_t* wanted;
    const std::int32_t* start;
    int base; // the live count the appended particles follow
};

} // namespace FluidCuda
