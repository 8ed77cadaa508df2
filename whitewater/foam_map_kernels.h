// The ocean foam map's launcher: column tops, then the advected, sharpened and faded map into mapNext.
#pragma once

#include "whitewater/whitewater_records.h"

#include <cstdint>

namespace FluidCuda::whitewater {

void launchFoamMap(const WWGrid& w, float* map, float* mapNext, std::int32_t* columnTop,
                   std::int32_t* mapTiles, float dt, float decay, float sharpen);

} // namespace FluidCuda::whitewater
