// The exclusive prefix sum of a device array of counts (solver/core/exclusive_scan.cu).
#pragma once

#include <cstdint>

namespace FluidCuda {

// Exclusive prefix sum of count values into out[0..count], out[count] being the total; scratch holds
// scanScratchCount(count) values.
void scanExclusive(const std::int32_t* in, long long count, std::int32_t* out, std::int32_t* scratch);
long long scanScratchCount(long long count);

} // namespace FluidCuda
