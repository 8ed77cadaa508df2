// The fluid domain's size as the grid sizing and every display of it read it: its longest side, in scene
// units, with no floor, so a domain drawn in metres (a fraction of a unit) is gridded as drawn.
#pragma once

#include "settings/settings_record.h"

#include <algorithm>
#include <cmath>

inline float longestDomainSide(const SimSettings& s) {
    return std::max({s.domX, s.domY, s.domZ});
}

// Every side a finite size above 0: a domain that can hold a grid.
inline bool domainHasSize(const SimSettings& s) {
    const auto side = [](float v) { return v > 0.0f && std::isfinite(v); };
    return side(s.domX) && side(s.domY) && side(s.domZ);
}
