// The renderer's side of the fluid object over a live simulation: render meshes of particle solids that
// the renderer owns, the render view's axes, and the particle interface reading the staged particles.
#include "live_test_support.h"

#include "object/output/render_view.h"

#include <IParticleObjectExt.h>
#include <object.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

class RenderMeshTest : public LiveFrameTest {
protected:
    // A render of the object at t through a camera looking down -y (right +x, up +z).
    std::unique_ptr<Mesh> render(TimeValue t, INode* node) {
        View view;
        view.affineTM =
            Inverse(Matrix3(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(0, -50, 0)));
        BOOL needDelete = FALSE;
        Mesh* mesh = fluid().GetRenderMesh(t, node, view, needDelete);
        EXPECT_TRUE(needDelete) << "the renderer owns the mesh";
        EXPECT_NE(mesh, &fluid().mesh);
        return std::unique_ptr<Mesh>(needDelete ? mesh : new Mesh(*mesh));
    }
    static std::vector<Point3> vertices(const Mesh& mesh) { return {mesh.verts, mesh.verts + mesh.numVerts}; }
};

TEST_F(RenderMeshTest, EveryRequestGetsAMeshOfItsOwn) {
    simSettings().fluidDotShape = 1;
    const std::unique_ptr<Mesh> first = render(frameTime(0), node_);
    ASSERT_EQ(first->numVerts, 6 * kLayerParticles) << "one octahedron per particle";
    EXPECT_EQ(first->numFaces, 8 * kLayerParticles);
    const std::vector<Point3> firstVertices = vertices(*first);
    // A motion-blur sample later in the frame range, then the viewport evaluating in between.
    const std::unique_ptr<Mesh> second = render(frameTime(2), node_);
    evaluate(3);
    EXPECT_EQ(vertices(*first), firstVertices) << "a later request leaves the first mesh alone";
    EXPECT_EQ(second->numVerts, first->numVerts);
    EXPECT_EQ(fluid().mesh.numVerts, 8) << "the viewport shows the placeholder again";
    EXPECT_EQ(fluid().renderMode, 0);
}

TEST_F(RenderMeshTest, TheRequestLeavesTheMeshInvalidAndTheViewAxesInObjectSpace) {
    // The domain node turned 90 degrees about z: the camera's right (+x) is -y in the object's space.
    Matrix3 turned(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(3, 4, 5));
    node_->SetNodeTM(0, turned);
    render(frameTime(0), node_);
    EXPECT_FALSE(fluid().ivalid.InInterval(frameTime(0)));
    const RenderViewAxes& axes = renderViewAxes();
    ASSERT_TRUE(axes.valid);
    EXPECT_TRUE(axes.right.Equals(Point3(0, -1, 0), 1e-5f));
    EXPECT_TRUE(axes.up.Equals(Point3(0, 0, 1), 1e-5f));
    ASSERT_TRUE(renderNodeTransform().valid);
    EXPECT_EQ(renderNodeTransform().tm.GetTrans(), Point3(3, 4, 5));

    // A view whose inverse's right and up rows are too short to mean a direction leaves the axes unset.
    View degenerate;
    degenerate.affineTM =
        Matrix3(Point3(1e8f, 0.0f, 0.0f), Point3(0.0f, 1e8f, 0.0f), Point3(0, 0, 1), Point3(0, 0, 0));
    BOOL needDelete = FALSE;
    delete fluid().GetRenderMesh(frameTime(0), nullptr, degenerate, needDelete);
    EXPECT_FALSE(renderViewAxes().valid);
}

TEST_F(RenderMeshTest, TheParticleInterfaceReadsTheStagedParticles) {
    evaluate(0);
    KestrineFluidObject& object = fluid();
    auto* particles = dynamic_cast<IParticleObjectExt*>(object.GetInterface(PARTICLEOBJECTEXT_INTERFACE));
    ASSERT_NE(particles, nullptr);
    const int count = particles->NumParticles();
    ASSERT_EQ(count, kLayerParticles);
    // The sample's order is not the pool's: compare the sorted (position, velocity per tick) records.
    using Record = std::array<float, 6>;
    std::vector<Record> pool, handedOut;
    const std::vector<float4> placed = positions();
    std::vector<float4> moving(placed.size());
    cudaMemcpy(moving.data(), FluidCuda::g_solver.pool.velocity, moving.size() * sizeof(float4),
               cudaMemcpyDeviceToHost);
    for (std::size_t i = 0; i < placed.size(); ++i)
        pool.push_back({placed[i].x, placed[i].y, placed[i].z, moving[i].x / 4800.0f, moving[i].y / 4800.0f,
                        moving[i].z / 4800.0f});
    for (int i = 0; i < count; ++i) {
        const Point3 p = *particles->GetParticlePositionByIndex(i);
        const Point3 v = *particles->GetParticleSpeedByBornIndex(i);
        handedOut.push_back({p.x, p.y, p.z, v.x, v.y, v.z});
        const Matrix3 tm = *particles->GetParticleTMByIndex(i);
        ASSERT_EQ(tm.GetTrans(), p);
    }
    std::sort(pool.begin(), pool.end());
    std::sort(handedOut.begin(), handedOut.end());
    ASSERT_EQ(handedOut.size(), pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i)
        for (int k = 0; k < 6; ++k)
            ASSERT_NEAR(handedOut[i][std::size_t(k)], pool[i][std::size_t(k)], 1e-6f) << i;

    for (const int outside : {-1, count}) {
        EXPECT_EQ(*particles->GetParticlePositionByIndex(outside), Point3(0, 0, 0));
        EXPECT_EQ(*particles->GetParticleSpeedByIndex(outside), Point3(0, 0, 0));
    }
    simSettings().particleSize = 0.0f;
    EXPECT_EQ(particles->GetParticleScaleByIndex(0), 0.001f);
    EXPECT_EQ(*particles->GetParticleScaleXYZByBornIndex(0), Point3(0.001f, 0.001f, 0.001f));
    EXPECT_EQ(*particles->GetParticleOrientationByIndex(0), Point3(0, 0, 0));
    EXPECT_EQ(particles->GetParticleSpinByIndex(0)->angle, 0.0f);
    EXPECT_EQ(particles->GetParticleAgeByIndex(0), -1) << "ages keep the interface's default";

    // UpdateParticles brings the object to the asked time.
    const unsigned before = steps();
    EXPECT_TRUE(particles->UpdateParticles(node_, frameTime(1)));
    EXPECT_GT(steps(), before);
}

} // namespace
