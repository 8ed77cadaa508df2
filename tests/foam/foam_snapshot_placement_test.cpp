// What the fluid object publishes for the foam mask textures carries the fluid node's frame: the node's
// transform at the evaluated time, or world space for an object in no node.
#include "object/output/foam_snapshot.h"
#include "foam/foam_texture.h"
#include "tests/object/fluid_test_support.h"

namespace {

class FoamSnapshotPlacementTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        dropFoamSnapshot();
        texture_ = static_cast<KFXFoamTex*>(KFXFoamTexClassDesc.Create(FALSE)); // a reader of snapshots
    }
    void TearDown() override {
        texture_->DeleteThis();
        dropFoamSnapshot();
        FluidSceneTest::TearDown();
    }

    static void expectNear(const Matrix3& a, const Matrix3& b) {
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a.GetRow(row)[k], b.GetRow(row)[k], 1e-4f) << "row " << row << ", column " << k;
    }

    KFXFoamTex* texture_ = nullptr;
};

TEST_F(FoamSnapshotPlacementTest, AnEvaluationPublishesTheWorldToDomainTransformOfItsNode) {
    INode* node = addFluidNode();
    Matrix3 placed = RotateZMatrix(0.8f);
    placed.SetTrans(Point3(50.0f, -20.0f, 5.0f));
    node->SetNodeTM(0, placed);
    node->EvalWorldState(frameTime(0));
    const FoamSnapshotPtr snapshot = latestFoamSnapshot();
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(snapshot->placed);
    expectNear(snapshot->worldToDomain, Inverse(node->GetObjectTM(frameTime(0))));
}

TEST_F(FoamSnapshotPlacementTest, AnObjectInNoNodeSamplesInWorldSpace) {
    KestrineFluidObject* object = createFluid();
    object->BuildMesh(frameTime(0));
    const FoamSnapshotPtr snapshot = latestFoamSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_FALSE(snapshot->placed);
    EXPECT_EQ(snapshot->toDomain(Point3(1.0f, 2.0f, 3.0f)), Point3(1.0f, 2.0f, 3.0f));
    object->DeleteThis();
}

} // namespace
