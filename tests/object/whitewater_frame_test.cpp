// Whitewater in live frames: the small dam break with whitewater on makes foam and spray as the block
// collapses, and every frame's output holds the points to show.
#include "live_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "tests/collider_meshes.h"

#include <cmath>

namespace {

using WhitewaterFrameTest = LiveFrameTest;

TEST_F(WhitewaterFrameTest, ACollapsingBlockShowsFoamAndSprayPoints) {
    SimSettings& s = simSettings();
    s.domX = 400.0f, s.domY = 120.0f, s.domZ = 150.0f, s.resolution = 40;
    s.emitterOnly = 1;
    s.simWithTimeline = 1;
    s.wwEnable = 1;
    s.wwMax = 200000;
    INode* block = addMeshNode(boxMesh({-195.0f, -55.0f, 5.0f}, {-100.0f, 55.0f, 100.0f}));
    GetCOREInterface()->SelectNode(block);
    pickFillShapes();
    s.resetRequest = 1;
    s.fillRequest = 1;
    evaluate(0);
    ASSERT_GT(getParticleCount(), 3000);
    ASSERT_EQ(getWhitewaterCapacity(), 200000);
    int counted[6] = {};
    for (int frame = 1; frame <= 10; ++frame) {
        evaluate(frame);
        const KestrineFluidObject& object = fluid();
        ASSERT_EQ(s.whitewaterAlive, object.displayWhitewaterCount) << "frame " << frame;
        for (int i = 0; i < object.displayWhitewaterCount; ++i) {
            const int cls = static_cast<int>(std::floor(std::fabs(object.displayWhitewater.data()[i].w)));
            ASSERT_GE(cls, 0);
            ASSERT_LE(cls, 5);
            ++counted[cls];
        }
    }
    EXPECT_GT(counted[0], 0) << "foam";
    EXPECT_GT(counted[1], 0) << "spray";
}

} // namespace
