// The dam break of examples/dam_break.json in small: a liquid block filled from a fill shape in one corner
// of the domain falls and runs against a box collider. Every frame's surface is closed, holds the block's
// volume, and the liquid reaches the obstacle without passing into it.
#include "live_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "tests/collider_meshes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr int kLastFrame = 13;

// Closed and consistently wound: every directed edge is walked back as often as forwards. Two sheets of
// liquid touching along one edge (a pinch the mesher may leave for a frame) still enclose a volume.
bool closedMesh(const Mesh& mesh) {
    std::map<std::pair<DWORD, DWORD>, int> directed;
    for (int f = 0; f < mesh.numFaces; ++f)
        for (int c = 0; c < 3; ++c)
            ++directed[{mesh.faces[f].v[c], mesh.faces[f].v[(c + 1) % 3]}];
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (reverse == directed.end() || reverse->second != count) return false;
    }
    return mesh.numFaces > 0;
}

double enclosedVolume(const Mesh& mesh) {
    double volume = 0.0;
    for (int f = 0; f < mesh.numFaces; ++f) {
        const Point3 &a = mesh.verts[mesh.faces[f].v[0]], &b = mesh.verts[mesh.faces[f].v[1]],
                     &c = mesh.verts[mesh.faces[f].v[2]];
        volume += DotProd(a, CrossProd(b, c)) / 6.0;
    }
    return volume;
}

using DamBreakTest = LiveFrameTest;

TEST_F(DamBreakTest, BlockRunsAgainstTheObstacleWithAClosedSurfaceOfSteadyVolume) {
    // 400 x 120 x 150 at resolution 40: 40 x 12 x 15 cells of 10 from (-200, -60, 0). The block (100 units
    // of water at 981 units/s^2) reaches the obstacle 140 units away in about 12 frames. Its faces lie on
    // cell faces, so it fills whole cells: a face through the middle of a layer of cells takes half of
    // that layer, scattered over it, which the first frame's surface wraps more loosely than a block.
    SimSettings& s = simSettings();
    s.domX = 400.0f, s.domY = 120.0f, s.domZ = 150.0f, s.resolution = 40;
    s.surfaceMesh = 1, s.capWave = 1;
    s.emitterOnly = 1; // the reset leaves the pool empty; the block comes from the fill shape
    s.simWithTimeline = 1;
    INode* block = addMeshNode(boxMesh({-200.0f, -60.0f, 0.0f}, {-100.0f, 60.0f, 100.0f}));
    GetCOREInterface()->SelectNode(block);
    pickFillShapes();
    const float obstacleFront = 40.0f, h = 10.0f;
    addCollider(addMeshNode(boxMesh({obstacleFront, -30.0f, 0.0f}, {80.0f, 30.0f, 120.0f}))->GetHandle());
    s.resetRequest = 1;
    s.fillRequest = 1;

    evaluate(0);
    ASSERT_EQ(s.fillShapeEmpty, 0);
    const int particles = getParticleCount();
    ASSERT_GT(particles, 3000);
    ASSERT_TRUE(closedMesh(fluid().mesh));
    const double startVolume = enclosedVolume(fluid().mesh);
    ASSERT_GT(startVolume, 0.0);

    float reach = -200.0f;
    int inside = 0;
    for (int frame = 1; frame <= kLastFrame; ++frame) {
        evaluate(frame);
        const Mesh& mesh = fluid().mesh;
        ASSERT_TRUE(closedMesh(mesh)) << "frame " << frame;
        const double volume = enclosedVolume(mesh);
        EXPECT_NEAR(volume / startVolume, 1.0, 0.06) << "frame " << frame;
        for (const float4& p : positions()) {
            reach = std::max(reach, p.x);
            inside +=
                p.x > obstacleFront + h && p.x < 80.0f - h && std::fabs(p.y) < 30.0f - h && p.z < 60.0f - h;
        }
    }
    EXPECT_EQ(getParticleCount(), particles);
    EXPECT_GE(reach, obstacleFront - h) << "the front reaches the obstacle";
    EXPECT_EQ(inside, 0) << "no particle passes into the obstacle";
}

} // namespace
