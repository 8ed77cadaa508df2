// The cluster passes: a rigidly moved cluster keeps its shape, a deformed one is pulled back to it, small
// clusters exert nothing, and breaking walks the refined ids down to no cluster.
#include "tests/particles/particle_pass_support.h"

#include "particles/clusters.cuh"
#include "particles/clusters.h"

#include <cmath>

namespace {

using namespace passtest;

constexpr float kFrame = 1.0f / 30.0f;

class ClusterTest : public ParticlePassFixture {
protected:
    void SetUp() override {
        ParticlePassFixture::SetUp();
        setUpGrid(16, 16, 16); // h = 0.5, domain 8 units; clusters of edge 2 are 4 units across
        setClusterCount(8);
        setClusterStiffness(1.0f);
        setClusterResistBreak(0.0f, 0.0f);
        setIceParams(0.0f, false, 2);
        setClusterCellWalls(false, 0.0f);
    }
    void TearDown() override {
        setClusterCount(0);
        setClusterStiffness(0.0f);
        setIceParams(0.0f, false, 2);
        ParticlePassFixture::TearDown();
    }

    // A 3 x 3 x 3 block of cluster 1 around centre, spaced by gap.
    std::vector<float4> block(float3 centre, float gap) const {
        std::vector<float4> positions;
        for (int k = -1; k <= 1; ++k)
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    positions.push_back(
                        make_float4(centre.x + i * gap, centre.y + j * gap, centre.z + k * gap, 0.0f));
        return positions;
    }
    static std::vector<ParticleFlags> inCluster(std::size_t n, unsigned id) {
        return std::vector<ParticleFlags>(n, withCluster(0u, id));
    }
};

// Turned by angle about z through the origin, then moved by offset.
float4 turned(float4 p, float angle, float3 offset) {
    const float c = std::cos(angle), s = std::sin(angle);
    return make_float4(c * p.x - s * p.y + offset.x, s * p.x + c * p.y + offset.y, p.z + offset.z, p.w);
}

TEST_F(ClusterTest, AHardClusterMovedAsOneBodyKeepsItsShapeAndADeformedOneIsPulledBack) {
    setIceParams(1.0f, false, 2);
    const std::vector<float4> rest = block(make_float3(0.0f, 0.0f, 0.0f), 0.3f);
    std::vector<float4> start;
    for (const float4& p : rest)
        start.push_back(turned(p, 0.0f, make_float3(2.0f, 2.0f, 2.0f)));
    placeWithFlags(start, inCluster(start.size(), 1));
    FluidCuda::runClusters(g_solver, kFrame); // captures the rest shape

    // The whole block turned by 40 degrees and carried elsewhere: nothing in it is out of shape.
    std::vector<float4> carried;
    for (const float4& p : rest)
        carried.push_back(turned(p, 0.7f, make_float3(3.0f, 2.5f, 2.2f)));
    writeDevice(g_solver.pool.position, carried);
    FluidCuda::runClusters(g_solver, kFrame);
    PoolCopy pool = readPool();
    for (std::size_t i = 0; i < carried.size(); ++i) {
        EXPECT_NEAR(pool.position[i].x, carried[i].x, 1e-4f) << i;
        EXPECT_NEAR(pool.position[i].y, carried[i].y, 1e-4f) << i;
        EXPECT_NEAR(pool.position[i].z, carried[i].z, 1e-4f) << i;
    }

    // One corner pushed out of place goes back towards where the turned block puts it.
    std::vector<float4> bent = carried;
    bent[0].z += 0.2f;
    writeDevice(g_solver.pool.position, bent);
    FluidCuda::runClusters(g_solver, kFrame);
    pool = readPool();
    EXPECT_LT(std::fabs(pool.position[0].z - carried[0].z), 0.5f * 0.2f);
    EXPECT_LT(pool.velocity[0].z, 0.0f);
}

TEST_F(ClusterTest, PullsOnlyParticlesOfClustersWithFourOrMoreBeyondTheResistRange) {
    struct Row {
        const char* name;
        int members;
        float spread; // distance of each member from the centroid
        bool pulled;
    };
    // The cluster cell is 8 / 2 = 4 units: no pull within half of it (resist range 0).
    const Row rows[] = {
        {"three members exert nothing", 3, 3.0f, false},
        {"four members within half a cluster cell", 4, 1.5f, false},
        {"four members beyond it", 4, 3.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const float3 c = make_float3(4.0f, 4.0f, 4.0f);
        const float3 dirs[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        std::vector<float4> positions;
        for (int i = 0; i < row.members; ++i)
            positions.push_back(
                make_float4(c.x + row.spread * dirs[i].x, c.y + row.spread * dirs[i].y, c.z, 0.0f));
        // Three members have a centroid off the centre; only their distances matter here.
        placeWithFlags(positions, inCluster(positions.size(), 1));
        FluidCuda::runClusters(g_solver, kFrame);
        const PoolCopy pool = readPool();
        bool moved = false;
        for (int i = 0; i < row.members; ++i)
            moved = moved || pool.position[i].x != positions[i].x || pool.position[i].y != positions[i].y;
        EXPECT_EQ(moved, row.pulled);
    }
}

TEST_F(ClusterTest, BreakingWithSmallerClustersRefinesThreeTimesThenLeavesTheCluster) {
    FluidCuda::ClusterLaunch c{};
    c.grid = grid();
    c.edge = 2;
    c.smallerOnBreak = true;
    c.subdivision = 2;
    const float3 p = make_float3(1.3f, 5.1f, 2.2f);
    unsigned id = 5;
    unsigned seen[4] = {};
    for (unsigned& next : seen)
        next = id = FluidCuda::brokenClusterId(c, id, p);
    for (int level = 0; level < 3; ++level) {
        EXPECT_GE(seen[level], 32768u + level * 10922u) << level;
        EXPECT_LT(seen[level], 32768u + (level + 1) * 10922u) << level;
    }
    EXPECT_EQ(seen[3], 0u);
    c.smallerOnBreak = false;
    EXPECT_EQ(FluidCuda::brokenClusterId(c, 5, p), 0u);
}

TEST_F(ClusterTest, ABreakForceOfZeroNeverBreaksAndAPositiveOneCountsItsBreaks) {
    const float3 c = make_float3(4.0f, 4.0f, 4.0f);
    const std::vector<float4> far = {
        make_float4(c.x + 3.5f, c.y, c.z, 0.0f), make_float4(c.x - 3.5f, c.y, c.z, 0.0f),
        make_float4(c.x, c.y + 3.5f, c.z, 0.0f), make_float4(c.x, c.y - 3.5f, c.z, 0.0f)};
    setClusterStiffness(50.0f);
    placeWithFlags(far, inCluster(far.size(), 1));
    const unsigned long long before = getClusterBindCount();
    FluidCuda::runClusters(g_solver, kFrame);
    EXPECT_EQ(getClusterBindCount(), before);
    for (ParticleFlags f : readPool().flags)
        EXPECT_EQ(flagsCluster(f), 1u);

    setClusterResistBreak(0.0f, 1.0f); // pull 50 x 1.5 = 75 exceeds it
    placeWithFlags(far, inCluster(far.size(), 1));
    FluidCuda::runClusters(g_solver, kFrame);
    EXPECT_EQ(getClusterBindCount(), before + 4);
    for (ParticleFlags f : readPool().flags)
        EXPECT_EQ(flagsCluster(f), 0u);
}

TEST(ClusterPolar, TheRotationOfATurnedStretchIsTheTurn) {
    // R (45 degrees about a tilted axis) times a symmetric stretch.
    const float a = 0.785398f, c = std::cos(a), s = std::sin(a);
    const float r[9] = {c, -s, 0.0f, s * 0.8f, c * 0.8f, -0.6f, s * 0.6f, c * 0.6f, 0.8f};
    const float stretch[9] = {1.5f, 0.2f, 0.0f, 0.2f, 0.8f, 0.1f, 0.0f, 0.1f, 1.2f};
    float m[9] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[3 * i + j] += r[3 * i + k] * stretch[3 * k + j];
    FluidCuda::polarRotation(m);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], r[i], 1e-4f) << i;

    float singular[9] = {1, 2, 3, 2, 4, 6, 0, 0, 1};
    FluidCuda::polarRotation(singular);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(singular[i], i % 4 == 0 ? 1.0f : 0.0f);
}

} // namespace
