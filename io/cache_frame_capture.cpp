// The live solver's frame as a cache file: read back through the staging copies, then written whole by the
// file writer, so a bake never leaves a partial frame behind.
#include "io/cache_file.h"

#include "particles/staging.h"
#include "solver/solver.h"
#include "solver/solver_config.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

bool fail(std::string* problem, const char* why) {
    if (problem) *problem = why;
    return false;
}

} // namespace

bool writeCacheFrame(const std::string& path, std::string* problem) {
    SolverConfig config{};
    if (!getSolverConfig(config)) return fail(problem, "no solver is set up");
    const int count = getParticleCount();
    if (count < 1) return fail(problem, "the solver holds no particles");
    try {
        const std::size_t particles = static_cast<std::size_t>(count);
        std::vector<float4> positions(particles), velocities(particles);
        if (readParticles(positions.data(), velocities.data(), count) != count)
            return fail(problem, "the particle read-back did not return every particle");

        // The whitewater block is a raw copy of the pool's active slots, free ones included.
        const int slots = std::clamp(getWhitewaterSlots(), 0, std::max(config.whitewaterCapacity, 0));
        std::vector<float4> wwPositions(static_cast<std::size_t>(slots)), wwVelocities(wwPositions.size());
        if (slots > 0 && readWhitewater(wwPositions.data(), wwVelocities.data(), slots) != slots) {
            wwPositions.clear();
            wwVelocities.clear();
        }

        // Ids only when every particle has one; a frame without them is still a complete frame.
        std::vector<uint32_t> ids(particles, 0u);
        if (readParticleIds(ids.data(), count) != count) ids.clear();

        const CacheFrameView frame{config.grid, positions, velocities, wwPositions, wwVelocities, ids};
        return writeCacheFrameFile(path, frame, problem);
    } catch (const std::bad_alloc&) {
        return fail(problem, "not enough memory to read the frame back");
    }
}
