// The nodes a splat kernel visits, row by row over its footprint, against a walk over every node of the
// lattice: the same nodes with the same weights, for round, flattened and stretched kernels, tilted or
// along an axis, inside the lattice, at its corner and partly beyond it. A footprint that dropped a node
// the weight test keeps would leave a dent in every surface meshed.
#include "surface/mesher/splat.cuh"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace {

using NodeWeights = std::map<std::tuple<int, int, int>, float>;

float3 unit(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return make_float3(x / length, y / length, z / length);
}

TEST(KernelFootprint, VisitsExactlyTheNodesTheWeightTestKeeps) {
    const GridP nodes{12, 13, 14, 0.5f, -1.0f, 2.0f, 0.5f};
    const float flat = 1.0f + 1.4f * 1.0f, stretch = 2.6f;
    struct Case {
        const char* name;
        float3 world;
        float radius;
        KernelShape shape;
    };
    const Case cases[] = {
        {"round", make_float3(1.65f, 4.35f, 3.55f), 2.5f, sphericalKernel()},
        {"flattened along a tilted normal", make_float3(1.9f, 5.1f, 4.2f), 3.0f,
         KernelShape{unit(0.3f, -0.5f, 0.81f), 1.0f / flat, std::sqrt(flat), false}},
        {"stretched along the motion", make_float3(2.2f, 4.8f, 3.9f), 2.8f,
         KernelShape{unit(0.6f, 0.64f, 0.48f), stretch, 1.0f / std::sqrt(stretch), false}},
        {"stretched along z", make_float3(2.0f, 5.0f, 4.0f), 2.2f,
         KernelShape{make_float3(0.0f, 0.0f, 1.0f), stretch, 1.0f / std::sqrt(stretch), false}},
        {"at the lattice's corner", make_float3(-0.9f, 2.15f, 0.55f), 3.0f,
         KernelShape{unit(-0.2f, 0.9f, 0.4f), stretch, 1.0f / std::sqrt(stretch), false}},
        {"partly beyond the lattice", make_float3(-1.8f, 8.3f, 4.0f), 3.5f,
         KernelShape{unit(0.7f, 0.1f, -0.7f), 1.0f / flat, std::sqrt(flat), false}},
    };
    for (const Case& c : cases) {
        NodeWeights visited;
        forEachKernelNode(nodes, c.world, c.radius, c.shape, [&](int i, int j, int k, float w) {
            EXPECT_TRUE(visited.emplace(std::make_tuple(i, j, k), w).second)
                << c.name << ": node " << i << " " << j << " " << k << " visited twice";
        });
        const float3 g = nodeCoordinates(nodes, c.world);
        const float radius2 = c.radius * c.radius;
        NodeWeights expected;
        for (int k = 0; k < nodes.nz; ++k)
            for (int j = 0; j < nodes.ny; ++j)
                for (int i = 0; i < nodes.nx; ++i) {
                    const float distance2 = kernelDistance2(c.shape, make_float3(i - g.x, j - g.y, k - g.z));
                    if (!(distance2 < radius2)) continue;
                    const float falloff = 1.0f - distance2 / radius2;
                    expected.emplace(std::make_tuple(i, j, k), falloff * falloff * falloff);
                }
        EXPECT_GT(expected.size(), 20u) << c.name;
        EXPECT_EQ(visited, expected) << c.name;
    }
}

} // namespace
