// The frame pipeline's emitter pass and substance stamping: the emission rate shared among the listed
// emitters, sources that relabel the particles inside them or pour their substance, and the material table
// following the list.
#include "live_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "particles/material_table.h"
#include "tests/collider_meshes.h"

#include <cmath>

namespace {

class EmittersSubstancesTest : public LiveFrameTest {
protected:
    // A box emitter of the default type (a box) and strength 1.
    static INode* addEmitterNode(Point3 lo, Point3 hi) {
        INode* node = addMeshNode(boxMesh(lo, hi));
        putEmitterEntry({node->GetHandle(), 0, 1.0f, 0});
        return node;
    }

    // The grid of the small domain: 16 x 8 x 8 cells of 1.25 from (-10, -5, 0).
    static int3 cellOf(float4 p) {
        return make_int3(static_cast<int>(std::floor((p.x + 10.0f) / 1.25f)),
                         static_cast<int>(std::floor((p.y + 5.0f) / 1.25f)),
                         static_cast<int>(std::floor(p.z / 1.25f)));
    }
    static std::vector<std::uint32_t> flags() {
        const FluidCuda::ParticlePool& pool = FluidCuda::g_solver.pool;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pool.live));
        if (!out.empty())
            cudaMemcpy(out.data(), pool.flags, out.size() * sizeof(std::uint32_t), cudaMemcpyDeviceToHost);
        return out;
    }
    static std::vector<float4> velocities() {
        const FluidCuda::ParticlePool& pool = FluidCuda::g_solver.pool;
        std::vector<float4> out(static_cast<std::size_t>(pool.live));
        if (!out.empty())
            cudaMemcpy(out.data(), pool.velocity, out.size() * sizeof(float4), cudaMemcpyDeviceToHost);
        return out;
    }
};

TEST_F(EmittersSubstancesTest, EmissionRateIsSharedAmongTheEmitters) {
    SimSettings& s = simSettings();
    s.emitterOnly = 1;
    s.emitRate = 50.0f; // 1,666 particles a frame at 30 frames per second
    s.emitSpeed = 2.0f;
    addEmitterNode(Point3(-6.0f, -2.0f, 6.0f), Point3(-2.0f, 2.0f, 8.0f));
    addEmitterNode(Point3(2.0f, -2.0f, 6.0f), Point3(6.0f, 2.0f, 8.0f));
    evaluate(0);
    EXPECT_EQ(s.emitWanted, 1666);
    EXPECT_EQ(s.emitMade, 2 * 833);
    const std::vector<float4> p = positions();
    ASSERT_EQ(p.size(), 1666u);
    int left = 0;
    for (const float4& q : p)
        left += q.x < 0.0f;
    EXPECT_EQ(left, 833);

    clearEmitters();
    evaluate(1);
    EXPECT_EQ(s.emitWanted, -2) << "no emitter listed";
}

TEST_F(EmittersSubstancesTest, SourceRelabelsTheParticlesInsideIt) {
    // Cells x 4..7, y 2..5, z 1..2 of the half-full domain.
    INode* source = addMeshNode(boxMesh(Point3(-5.0f, -2.5f, 1.25f), Point3(0.0f, 2.5f, 3.75f)));
    setKindOf(source->GetHandle(), 2); // SAND, material 3
    evaluate(0);
    SimSettings& s = simSettings();
    EXPECT_EQ(s.sourcesRegistered, 1);
    const std::vector<float4> p = positions();
    const std::vector<std::uint32_t> f = flags();
    int sand = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int3 c = cellOf(p[i]);
        const bool inside = c.x >= 4 && c.x <= 7 && c.y >= 2 && c.y <= 5 && c.z >= 1 && c.z <= 2;
        const bool far = c.x < 2 || c.x > 9 || c.z > 4;
        if (inside) {
            EXPECT_EQ(flagsMaterial(f[i]), 3u);
        } else if (far) {
            EXPECT_EQ(flagsMaterial(f[i]), 0u);
        }
        sand += flagsMaterial(f[i]) == 3u;
    }
    EXPECT_GE(sand, 4 * 4 * 2 * 8 - 8);
    EXPECT_EQ(s.sourcesLabelled, sand);
    EXPECT_EQ(materialMirror()[3].granular, 1);
    EXPECT_EQ(getMaterialsInUse(), 4);
    // The shown particles carry their material, so the viewport can colour the substance.
    const std::vector<std::uint8_t>& shown = fluid().displayMaterials;
    EXPECT_EQ(int(shown.size()), fluid().displayCount);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 3), sand) << "every particle is shown here";

    clearNodeKinds();
    evaluate(1);
    EXPECT_TRUE(fluid().displayMaterials.empty()) << "no source: no material bytes read";
    EXPECT_EQ(getMaterialsInUse(), 1) << "with no source left the table is back to its defaults";
    EXPECT_EQ(s.sourcesRegistered, 0);
}

TEST_F(EmittersSubstancesTest, UpsideDownSourcePoursItsSubstanceUpwards) {
    SimSettings& s = simSettings();
    s.pourIn = 1;
    s.pourRate = 0.2f; // one particle a cell
    s.pourSpeed = 5.0f;
    INode* source = addMeshNode(boxMesh(Point3(-1.25f, -1.25f, -1.25f), Point3(1.25f, 1.25f, 1.25f)));
    Matrix3 upsideDown = RotateXMatrix(3.14159265f);
    upsideDown.SetTrans(Point3(0.0f, 0.0f, 8.125f));
    source->SetNodeTM(0, upsideDown);
    setKindOf(source->GetHandle(), 4); // OIL, material 5
    evaluate(0);
    ASSERT_GT(s.pouredThisFrame, 0);
    EXPECT_EQ(s.pourOverflow, 0);
    const std::vector<std::uint32_t> f = flags();
    const std::vector<float4> v = velocities();
    int oil = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (flagsMaterial(f[i]) != 5u) continue;
        ++oil;
        EXPECT_NEAR(v[i].z, 5.0f, 1e-4f);
        EXPECT_NEAR(v[i].x, 0.0f, 1e-4f);
    }
    EXPECT_EQ(oil, s.pouredThisFrame);
    EXPECT_EQ(getParticleCount(), kLayerParticles + oil);
}

} // namespace
