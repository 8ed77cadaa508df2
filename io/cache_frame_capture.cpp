// The live solver's frame as a cache file: read back through the staging copies, then written whole by the
// file writer, so a bake never leaves a partial frame behind.
#include "io/cache_file.h"

#include "particles/staging.h"
#include "solver/solver.h"
#include "solver/core/solver_config.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

bool fail(std::string* problem, const char* why) {
    if (problem) *problem = why;
    return false;
}

// The whitewater block: a raw copy of the pool's active slot window (free slots included), capped at the
// pool's capacity; empty when there is none or its read-back comes up short.
void readPoolWhitewater(const SolverConfig& config, std::vector<float4>& positions,
                        std::vector<float4>& velocities) {
    const int slots = std::clamp(getWhitewaterSlots(), 0, std::max(config.whitewaterCapacity, 0));
    positions.resize(static_cast<std::size_t>(slots));
    velocities.resize(positions.size());
    if (slots > 0 && readWhitewater(positions.data(), velocities.data(), slots) != slots) {
        positions.clear();
        velocities.clear();
    }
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
        std::vector<float4> wwPositions, wwVelocities;
        readPoolWhitewater(config, wwPositions, wwVelocities);

        // Ids only when every particle has one; a frame without them is still a complete frame.
        std::vector<uint32_t> ids(particles, 0u);
        if (readParticleIds(ids.data(), count) != count) ids.clear();

        const CacheFrameView frame{config.grid, positions, velocities, wwPositions, wwVelocities, ids};
        return writeCacheFrameFile(path, frame, problem);
    } catch (const std::bad_alloc&) {
        return fail(problem, "not enough memory to read the frame back");
    }
}

bool writeCacheFrameWithPoolWhitewater(const std::string& path, const CacheFrameView& liquid,
                                       std::string* problem) {
    SolverConfig config{};
    if (!getSolverConfig(config)) return fail(problem, "no solver is set up");
    try {
        std::vector<float4> wwPositions, wwVelocities;
        readPoolWhitewater(config, wwPositions, wwVelocities);
        const CacheFrameView frame{liquid.grid, liquid.positions, liquid.velocities,
                                   wwPositions, wwVelocities,     liquid.ids};
        return writeCacheFrameFile(path, frame, problem);
    } catch (const std::bad_alloc&) {
        return fail(problem, "not enough memory to read the whitewater back");
    }
}
