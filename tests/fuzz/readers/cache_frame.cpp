// The cache frame reader: grid, particles, whitewater slots and stable ids.
#include "io/cache_file.h"
#include "tests/fuzz/fuzz_reader.h"

KFX_FUZZ_READER(cache_frame) {
    std::vector<float4> positions, velocities, wwPositions, wwVelocities;
    std::vector<uint32_t> ids;
    int wwCount = 0;
    CacheGridRecord grid{};
    std::string problem;
    readCacheFrame(fuzzInputFile(data, size, ".kes"), positions, velocities, wwPositions, wwVelocities,
                   wwCount, &grid, &ids, &problem);
    return 0;
}
