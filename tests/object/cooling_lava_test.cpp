// Lava that cools in the air: a block of viscous lava dropped in a tall domain falls as any liquid does and
// comes to rest on the floor, whether its particles stay molten or cool to stiff crust on the way down.
#include "live_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "tests/collider_meshes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct LavaState {
    float meanZ = 0.0f, top = 0.0f, meanSpeed = 0.0f, meanHeat = 0.0f;
};

LavaState lavaState(const std::vector<float4>& positions, const std::vector<float4>& velocities) {
    LavaState state;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float4 &p = positions[i], &v = velocities[i];
        state.meanZ += p.z;
        state.top = std::max(state.top, p.z);
        state.meanSpeed += std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        state.meanHeat += p.w;
    }
    const float n = float(std::max<std::size_t>(positions.size(), 1));
    state.meanZ /= n, state.meanSpeed /= n, state.meanHeat /= n;
    return state;
}

class CoolingLavaTest : public LiveFrameTest {
protected:
    static LavaState lava() { return lavaState(positions(), velocities()); }
};

// 40 x 20 x 80 at resolution 32 (cells of 1.25 at 981 units/s^2): a 16-unit block of lava (viscosity 300)
// from z = 50 to 66. Six frames (0.2 s) of free fall take its centre down by g t^2 / 2 = 19.6. Spread flat
// over the 40 x 20 floor the block would be 5.1 deep; at rest it lies within twice that.
TEST_F(CoolingLavaTest, LavaFallsAndRestsOnTheFloorMoltenOrCold) {
    struct Case {
        const char* name;
        float cooling;               // per second, surface and core alike
        float heatBelow, speedBelow; // speeds in units per second: molten lava still creeps outwards
    };
    for (const Case& c :
         {Case{"molten all the way", 0.0f, 1.01f, 10.0f}, Case{"cold within a frame", 60.0f, 0.05f, 3.0f}}) {
        SCOPED_TRACE(c.name);
        releaseSolver();
        SimSettings& s = simSettings();
        s.domX = 40.0f, s.domY = 20.0f, s.domZ = 80.0f, s.resolution = 32;
        s.maxParticles = 100000;
        s.emitterOnly = 1;
        s.simWithTimeline = 1;
        s.temperatureOn = 1, s.surfaceCooling = c.cooling, s.coreCooling = c.cooling;
        s.viscosity = 300.0f;
        clearFillShapes();
        INode* block = addMeshNode(boxMesh({-8.0f, -8.0f, 50.0f}, {8.0f, 8.0f, 66.0f}));
        GetCOREInterface()->SelectNode(block);
        pickFillShapes();
        GetCOREInterface()->ClearNodeSelection(FALSE);
        s.resetRequest = 1;
        s.fillRequest = 1;
        evaluate(0);
        const float start = lava().meanZ;
        ASSERT_GT(start, 50.0f);
        for (int frame = 1; frame <= 6; ++frame)
            evaluate(frame);
        EXPECT_LT(lava().meanZ, start - 0.8f * 19.6f) << "falls with gravity";
        for (int frame = 7; frame <= 30; ++frame)
            evaluate(frame);
        const LavaState rest = lava();
        EXPECT_LT(rest.meanHeat, c.heatBelow);
        EXPECT_LT(rest.top, 2.0f * 5.12f) << "every particle down on the floor";
        EXPECT_LT(rest.meanSpeed, c.speedBelow) << "and settled there";
    }
}

} // namespace
