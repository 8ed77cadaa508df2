// The foam mask texture against a real surface foam field: it samples only what the fluid side published
// for the shaded time, and eight render threads shading one time while the timeline moves on (new fields
// published, other threads shading the newest time) give exactly what one thread gives at that time.
#include "object/output/foam_snapshot.h"
#include "foam/foam_texture.h"
#include "platform/max/kfx_shade_context.h"
#include "tests/whitewater/pool_test_support.h"

#include <maxapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using FluidCuda::g_solver;
using kfx::max::SampleShadeContext;

constexpr int kSide = 24;

struct TextureDeleter {
    void operator()(KFXFoamTex* t) const { t->DeleteThis(); }
};

class FoamTextureTest : public wwtest::PoolFixture {
protected:
    void SetUp() override {
        PoolFixture::SetUp();
        dropFoamSnapshot();
        setUpPool(8, 8, 8, 1024);
        fillGridAtRest();
        texture_.reset(static_cast<KFXFoamTex*>(KFXFoamTexClassDesc.Create(FALSE)));
    }

    void updateTexture(TimeValue t) {
        Interval valid = FOREVER;
        texture_->Update(t, valid);
    }
    void TearDown() override {
        texture_.reset();
        dropFoamSnapshot();
        PoolFixture::TearDown();
    }

    // One frame of foam: particles at a spot that moves with the frame, the field grown and published.
    void simulateFrame(int frame) {
        std::vector<int> slots;
        for (int i = 0; i < 3 + frame; ++i)
            slots.push_back(i);
        setLiveSlots(slots);
        StepParams p = restingParams();
        p.surfaceFoam = 2.0f;
        FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
        publishFoamSnapshot(frame * GetTicksPerFrame());
    }

    // The mask over a horizontal slice through the middle of the domain, whose points domainToWorld places
    // in the world.
    std::vector<float> shadeSlice(TimeValue t, const Matrix3& domainToWorld = Matrix3()) {
        SampleShadeContext sc;
        sc.SetRendering(true);
        sc.time = t;
        std::vector<float> values;
        const GridP& g = grid();
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                sc.pObj = Point3(g.nx * g.h * (i + 0.5f) / kSide, g.ny * g.h * (j + 0.5f) / kSide,
                                 0.5f * g.nz * g.h) *
                          domainToWorld;
                values.push_back(texture_->EvalMono(sc));
            }
        return values;
    }

    std::unique_ptr<KFXFoamTex, TextureDeleter> texture_;
};

// Updated before the fluid side published anything for the time, the texture finds the field once it is.
TEST_F(FoamTextureTest, ShadesNothingUntilAFieldIsPublishedForTheTime) {
    updateTexture(0);
    const std::vector<float> before = shadeSlice(0);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](float v) { return v == 0.0f; }));
    simulateFrame(0);
    const std::vector<float> after = shadeSlice(0);
    EXPECT_GT(*std::max_element(after.begin(), after.end()), 0.5f);
    const std::vector<float> otherTime = shadeSlice(5 * GetTicksPerFrame());
    EXPECT_TRUE(std::all_of(otherTime.begin(), otherTime.end(), [](float v) { return v == 0.0f; }))
        << "a field published for frame 0 stands in for frame 5";
}

// As a renderer does, the texture is updated for the render's time once the scene was evaluated there.
TEST_F(FoamTextureTest, EightRenderThreadsWhileTheTimelineMovesMatchOneThread) {
    simulateFrame(0);
    updateTexture(0);
    const std::vector<float> reference = shadeSlice(0);
    ASSERT_GT(*std::max_element(reference.begin(), reference.end()), 0.0f);

    std::atomic<bool> timelineDone{false};
    std::atomic<int> mismatches{0}, shadedPasses{0};
    std::vector<std::thread> renderers;
    for (int thread = 0; thread < 8; ++thread)
        renderers.emplace_back([&, thread] {
            // Even threads shade frame 0 again and again; odd ones shade whatever the timeline published
            // last.
            do {
                if (thread % 2 == 0) {
                    if (shadeSlice(0) != reference) ++mismatches;
                } else if (const FoamSnapshotPtr latest = latestFoamSnapshot()) {
                    for (float v : shadeSlice(latest->time))
                        if (!(v >= 0.0f && v <= 1.0f)) ++mismatches;
                }
                ++shadedPasses;
            } while (!timelineDone.load());
        });
    for (int frame = 1; frame <= 6; ++frame)
        simulateFrame(frame);
    timelineDone = true;
    for (std::thread& t : renderers)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GE(shadedPasses.load(), 8);
    EXPECT_EQ(shadeSlice(0), reference);
}

// The fluid node moved and turned: the same field, shaded at the world points where the node put the domain
// points, gives the mask the unmoved node gave at those domain points.
TEST_F(FoamTextureTest, AMovedAndTurnedFluidNodeCarriesItsFoamAlong) {
    simulateFrame(0);
    updateTexture(0);
    const std::vector<float> still = shadeSlice(0);
    ASSERT_GT(*std::max_element(still.begin(), still.end()), 0.5f);

    Matrix3 placed = RotateXMatrix(0.4f) * RotateZMatrix(1.1f);
    placed.SetTrans(Point3(120.0f, -35.0f, 8.0f));
    const TimeValue t = GetTicksPerFrame();
    publishFoamSnapshot(t, &placed);
    updateTexture(t);
    const std::vector<float> moved = shadeSlice(t, placed);
    ASSERT_EQ(moved.size(), still.size());
    for (std::size_t i = 0; i < still.size(); ++i)
        EXPECT_NEAR(moved[i], still[i], 1e-3f) << "sample " << i;
    const std::vector<float> atTheOldPlace = shadeSlice(t);
    EXPECT_NE(atTheOldPlace, still) << "the foam stayed where the node was";
}

// The same frame evaluated again (the fluid node moved meanwhile) shades what was published last, not the
// field cached for that time before.
TEST_F(FoamTextureTest, AFrameEvaluatedAgainShadesItsNewestField) {
    simulateFrame(0);
    updateTexture(0);
    const std::vector<float> first = shadeSlice(0);
    ASSERT_GT(*std::max_element(first.begin(), first.end()), 0.5f);
    const Matrix3 moved = TransMatrix(Point3(0.3f, 0.1f, 0.0f));
    publishFoamSnapshot(0, &moved);
    updateTexture(0);
    const std::vector<float> again = shadeSlice(0, moved);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(again[i], first[i], 1e-3f) << "sample " << i;
}

// A 3D map reads no texture coordinates: whatever transform it is handed becomes the identity, it tiles
// in both directions, and it reports the slot type the material editor gave it.
TEST_F(FoamTextureTest, UsesNoTextureCoordinatesAndKeepsItsSlotType) {
    Matrix3 uv = RotateZMatrix(0.5f);
    uv.SetTrans(Point3(2.0f, 3.0f, 0.0f));
    texture_->GetUVTransform(uv);
    EXPECT_EQ(uv, Matrix3());
    EXPECT_EQ(texture_->GetTextureTiling(), U_WRAP | V_WRAP);
    EXPECT_EQ(texture_->MapSlotType(0), MAPSLOT_TEXTURE);
    texture_->InitSlotType(MAPSLOT_ENVIRON);
    EXPECT_EQ(texture_->MapSlotType(0), MAPSLOT_ENVIRON);
    EXPECT_EQ(texture_->GetRefTarget(), texture_.get());
}

} // namespace
