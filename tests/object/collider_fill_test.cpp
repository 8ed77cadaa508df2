// The collider census: display particles inside each collider's own box, counted in the collider's frame,
// sampled above 120,000 particles, and how full the fullest box looks.
#include "fluid_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "object/voxelise/collider_fill.h"
#include "tests/collider_meshes.h"

#include <kfx_max_host.h>

namespace {

class ColliderFillTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        domain = addFluidNode();
        SimSettings& s = simSettings();
        s.domX = s.domY = s.domZ = 100.0f;
        s.resolution = 50; // cells of 2 units
        s.cellSizeCells = 0;
        s.particlesPerVoxel = 8;
    }
    // `count` display particles on a line along x from x0 in steps of dx, at y = z = 0 in the domain.
    void showParticles(int count, float x0, float dx) {
        KestrineFluidObject* object = fluidOf(domain);
        ASSERT_TRUE(object->displayParticles.grow(count));
        for (int i = 0; i < count; ++i)
            object->displayParticles.data()[i] = float4{x0 + dx * float(i), 0.0f, 0.0f, 0.0f};
        object->displayCount = count;
    }
    INode* domain = nullptr;
};

TEST_F(ColliderFillTest, CountsParticlesInsideEachCollidersOwnBox) {
    showParticles(100, -49.5f, 1.0f); // x = -49.5 .. 49.5
    measureColliderFill(*fluidOf(domain), 0);
    EXPECT_EQ(simSettings().occupancyInside, -1) << "no collider, no census";

    // A 20-unit box whose object space is moved: x in 10..30 of the domain, then the domain moved too.
    INode* box = addMeshNode(boxMesh(Point3(-10, -10, -10), Point3(10, 10, 10)));
    kfx::max::TransformKey boxKey;
    boxKey.position = Point3(20, 0, 0);
    kfx::max::setTransformKeys(box, {boxKey});
    addCollider(box->GetHandle());
    measureColliderFill(*fluidOf(domain), 0);
    const SimSettings& s = simSettings();
    EXPECT_EQ(s.occupancyInside, 20);
    EXPECT_EQ(s.occupancyColliders, 1);
    EXPECT_EQ(s.occupancyStride, 1);
    EXPECT_EQ(s.boxVolumeCells, 1000) << "8000 cubic units in cells of 2";
    EXPECT_FLOAT_EQ(s.occupancyFraction, 100.0f * 20.0f / (8.0f * 1000.0f));

    kfx::max::TransformKey domainKey;
    domainKey.position = Point3(-100, 0, 0); // the liquid moves out of the box
    kfx::max::setTransformKeys(domain, {domainKey});
    measureColliderFill(*fluidOf(domain), 0);
    EXPECT_EQ(s.occupancyInside, 0);

    GetCOREInterface()->DeleteNode(box, FALSE); // a stale handle is skipped
    measureColliderFill(*fluidOf(domain), 0);
    EXPECT_EQ(s.occupancyColliders, 0);
    EXPECT_EQ(s.occupancyInside, 0);
}

TEST_F(ColliderFillTest, SamplesLargeDisplaysAndScalesTheCountUp) {
    showParticles(250000, -49.0f, 0.0f); // every particle at x = -49
    INode* box = addMeshNode(boxMesh(Point3(-50, -1, -1), Point3(-48, 1, 1)));
    addCollider(box->GetHandle());
    measureColliderFill(*fluidOf(domain), 0);
    EXPECT_EQ(simSettings().occupancyStride, 3);
    EXPECT_EQ(simSettings().occupancyInside, 83334 * 3);
}

} // namespace
