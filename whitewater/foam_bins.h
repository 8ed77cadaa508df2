// The top-view bin grid of foam binding as its kernels receive it: 512 x 512 bins from the simulation
// origin, a count and up to 128 particle indices per bin.
#pragma once

#include <cstdint>

namespace FluidCuda::whitewater {

constexpr int kBinSide = 512;
constexpr int kBinEntries = 128;
constexpr int kBinNeighbours = 24;
constexpr long long kBinCount = static_cast<long long>(kBinSide) * kBinSide;

struct FoamBins {
    std::int32_t* counts;  // kBinCount
    std::int32_t* entries; // kBinCount x kBinEntries particle indices
    float binSize;
    float ox, oy; // the simulation origin
};

} // namespace FluidCuda::whitewater
