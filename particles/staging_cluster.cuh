// The cluster colour of a display particle: one hue per cluster cell (cluster_cells.cuh), -1 on cluster
// borders.
#pragma once

#include "solver/pool/cluster_cells.cuh"
#include "solver/core/clamp.cuh"
#include "solver/core/grid.h"
#include "solver/core/hash_random.cuh"

#include <cstdint>

namespace FluidCuda {

// What display staging needs of the cluster settings.
struct ClusterDisplay {
    bool on;  // edge 2 or more, clusters shown and a flags channel
    int edge; // the cluster grid's edge E
    float amplitude, noiseSize, boundaryThickness;
    bool useRest; // rest positions exist and cells are not cut in world space
    float3 domainCentre;
};

// The display value of a clustered particle. flags >> 16 holds the stored cluster cell + 1; bit 31 marks a
// refined cluster, whose level ((c - 32768) >> 1) / 5461 sets how often the edge doubles. -1 on a cluster
// border and for a particle whose stored cluster no longer matches its cell; else one hue per cluster.
__host__ __device__ __forceinline__ float clusterColour(const ClusterDisplay& cd, const GridP& g,
                                                        std::uint32_t flags, float3 p, const float4* rest,
                                                        long long particle) {
    const std::uint32_t stored = flags >> 16;
    int edge = cd.edge;
    const bool refined = (flags & 0x80000000u) != 0 && edge <= 511;
    if (refined) {
        const int level = ((static_cast<int>(stored) - 32768) >> 1) / 5461;
        edge *= 2;
        for (int l = 0; l < level; ++l)
            if (edge < 256) edge *= 2;
    }
    if (cd.useRest) {
        const float4 r = rest[particle];
        if (r.w > 0.5f)
            p = make_float3(r.x + cd.domainCentre.x, r.y + cd.domainCentre.y, r.z + cd.domainCentre.z);
    }
    const ClusterCellSearch search = searchClusterCell(p, g, edge, cd.amplitude, cd.noiseSize);
    const float border = clampTo(sqrtf(search.second) - sqrtf(search.nearest), 0.0f, 1.0f);
    const std::uint32_t recomputed = static_cast<std::uint32_t>(search.cell + 1) & 0xFFFFu;
    if (border < cd.boundaryThickness || (!refined && stored != 0 && stored != recomputed)) return -1.0f;
    return 0.05f + 0.9f * hashRandom(stored * kSeedStride + 17u);
}

} // namespace FluidCuda
