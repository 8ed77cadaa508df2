// The cluster cell of a position: a Worley search over an E x E x E lattice spanning the domain, bent by
// value noise. Fills and emitters stamp it into a new particle's flags; display staging colours by it.
#pragma once

#include "solver/core/clamp.cuh"
#include "solver/core/grid.h"
#include "solver/core/hash_random.cuh"
#include "solver/pool/particle_flags.h"
#include "solver/core/solver_state.h"

#include <cstdint>

namespace FluidCuda {

// The cluster settings a new particle is stamped with, taken from the solver's tunables.
struct ClusterCellRule {
    int edge;        // E: 0 (clusters off) or 2..31
    float amplitude; // noise amplitude in lattice cells, 0..4
    float noiseSize; // noise feature size in lattice cells, 0.05..32
};

inline ClusterCellRule clusterRuleOf(const Tunables& t) {
    return ClusterCellRule{t.clusterEdge, t.clusterNoiseAmplitude, t.clusterNoiseSize};
}

// The winning lattice cell and the squared lattice distances to the nearest and second-nearest features.
struct ClusterCellSearch {
    int cell; // (z E + y) E + x
    float nearest;
    float second;
};

__host__ __device__ __forceinline__ std::uint32_t clusterCornerHash(int x, int y, int z) {
    return (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u) ^
           (static_cast<std::uint32_t>(z) * 83492791u);
}

// Value noise: the corner hashes' random values blended with f^2 (3 - 2f) per axis.
__host__ __device__ __forceinline__ float clusterValueNoise(float x, float y, float z) {
    const float fx = floorf(x), fy = floorf(y), fz = floorf(z);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    const float tx = x - fx, ty = y - fy, tz = z - fz;
    const float wx = tx * tx * (3.0f - 2.0f * tx), wy = ty * ty * (3.0f - 2.0f * ty),
                wz = tz * tz * (3.0f - 2.0f * tz);
    float layers[2];
    for (int dz = 0; dz < 2; ++dz) {
        float rows[2];
        for (int dy = 0; dy < 2; ++dy) {
            const float a = hashRandom(clusterCornerHash(ix, iy + dy, iz + dz));
            const float b = hashRandom(clusterCornerHash(ix + 1, iy + dy, iz + dz));
            rows[dy] = a + (b - a) * wx;
        }
        layers[dz] = rows[0] + (rows[1] - rows[0]) * wy;
    }
    return layers[0] + (layers[1] - layers[0]) * wz;
}

// The lattice coordinate of p along one axis: (p - origin) / (h n) x edge.
__host__ __device__ __forceinline__ float clusterLattice(float p, float origin, float h, int n, int edge) {
    float extent = h * static_cast<float>(n);
    if (extent <= 1e-6f) extent = 1.0f;
    // Kept far inside the int range (a NaN becomes the low end), so the cell indices below stay defined.
    return clampTo((p - origin) / extent * static_cast<float>(edge), -1.0e6f, 1.0e6f);
}

__host__ __device__ __forceinline__ ClusterCellSearch searchClusterCell(float3 p, const GridP& g, int edge,
                                                                        float amplitude, float noiseSize) {
    float u[3] = {clusterLattice(p.x, g.ox, g.h, g.nx, edge), clusterLattice(p.y, g.oy, g.h, g.ny, edge),
                  clusterLattice(p.z, g.oz, g.h, g.nz, edge)};
    if (amplitude > 1e-4f) {
        const float scale = 1.0f / atLeast(noiseSize, 0.05f);
        const float offsets[3][3] = {{0.0f, 0.0f, 0.0f}, {31.7f, 11.3f, 5.9f}, {71.1f, 47.5f, 23.1f}};
        float bend[3];
        for (int a = 0; a < 3; ++a)
            bend[a] = (clusterValueNoise(u[0] * scale + offsets[a][0], u[1] * scale + offsets[a][1],
                                         u[2] * scale + offsets[a][2]) -
                       0.5f) *
                      amplitude;
        for (int a = 0; a < 3; ++a)
            u[a] += bend[a];
    }
    const int base[3] = {static_cast<int>(floorf(u[0])), static_cast<int>(floorf(u[1])),
                         static_cast<int>(floorf(u[2]))};
    ClusterCellSearch best = {0, 1e30f, 1e30f};
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int n[3] = {base[0] + dx, base[1] + dy, base[2] + dz};
                int c[3];
                for (int a = 0; a < 3; ++a)
                    c[a] = n[a] < 0 ? 0 : (n[a] > edge - 1 ? edge - 1 : n[a]);
                const std::uint32_t hash = clusterCornerHash(c[0], c[1], c[2]);
                float d2 = 0.0f;
                for (int a = 0; a < 3; ++a) {
                    const float d = static_cast<float>(n[a]) + hashRandom(hash + a) - u[a];
                    d2 += d * d;
                }
                if (d2 < best.nearest) {
                    best.second = best.nearest;
                    best.nearest = d2;
                    best.cell = (c[2] * edge + c[1]) * edge + c[0];
                } else if (d2 < best.second) {
                    best.second = d2;
                }
            }
    return best;
}

// The flags word of a new particle: 0 with clusters off, else its cluster cell + 1 in bits 16-31.
__host__ __device__ __forceinline__ ParticleFlags newParticleFlags(const ClusterCellRule& rule, float3 p,
                                                                   const GridP& g) {
    if (rule.edge < 2) return 0u;
    const int cell = searchClusterCell(p, g, rule.edge, rule.amplitude, rule.noiseSize).cell;
    return withCluster(0u, static_cast<unsigned>(cell + 1));
}

} // namespace FluidCuda
