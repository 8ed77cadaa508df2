// BuiltFrom: the eight settings a solver was built from. A fluid object keeps the record of its last build,
// and ensureSolverGrid rebuilds exactly when the current settings differ from it.
#pragma once

#include <cstdint>

struct BuiltFrom {
    float domX = 0.0f, domY = 0.0f, domZ = 0.0f;
    std::int32_t resolution = 0;
    std::int32_t maxParticles = 0;
    std::int32_t wwMax = 0;
    std::uint8_t gridByCell = 0;
    float cellSize = 0.0f;

    // Floats compare exactly: any edit of a size rebuilds.
    bool operator==(const BuiltFrom&) const = default;
};
