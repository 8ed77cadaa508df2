// Every file a bake writes holds what the live run shows at its frame, wherever the timeline stood when the
// bake began: a block of liquid from a fill shape over an empty pool (EMITTERS ONLY, as the dam break fills)
// is simulated live once, frame by frame, and the bakes are compared with it particle for particle.
#include "io/bake_loops.h"

#include "io/cache_file.h"
#include "tests/collider_meshes.h"
#include "tests/io/bake_folder_test.h"

#include "object/scene/scene_node_lists.h"
#include "object/settings/settings_record.h"
#include "particles/staging.h"

#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int kLiveFrames = 26; // frames 0 to 25

// A frame's liquid, and its live whitewater particles (position and velocity) in slot order.
struct FrameContent {
    std::vector<float4> positions, velocities, whitewater;
};

std::vector<float4> liveWhitewater(const std::vector<float4>& positions,
                                   const std::vector<float4>& velocities) {
    std::vector<float4> live;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (positions[i].w >= 0.0f) live.push_back(positions[i]), live.push_back(velocities[i]);
    return live;
}

FrameContent bakedFrame(const fs::path& file) {
    FrameContent frame;
    std::vector<float4> wwPositions, wwVelocities;
    int slots = 0;
    readCacheFrame(file.string(), frame.positions, frame.velocities, wwPositions, wwVelocities, slots,
                   nullptr, nullptr);
    frame.whitewater = liveWhitewater(wwPositions, wwVelocities);
    return frame;
}

FrameContent liveFrame() {
    FrameContent frame;
    frame.positions.resize(std::size_t(getParticleCount()));
    frame.velocities.resize(frame.positions.size());
    readParticles(frame.positions.data(), frame.velocities.data(), getParticleCount());
    const int slots = getWhitewaterSlots();
    std::vector<float4> wwPositions(static_cast<std::size_t>(slots)), wwVelocities(wwPositions.size());
    readWhitewater(wwPositions.data(), wwVelocities.data(), slots);
    frame.whitewater = liveWhitewater(wwPositions, wwVelocities);
    return frame;
}

bool sameFloats(const std::vector<float4>& a, const std::vector<float4>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float4)) == 0;
}

class BakeFramesTest : public BakeFolderTest {
protected:
    void SetUp() override {
        BakeFolderTest::SetUp();
        // The runs compare exactly, and a bake adds launches (its writes' read-backs) between the steps:
        // under the GPU-fault mode the blocks keep their fixed order, or the whitewater's slot claims would
        // follow a different shuffle in each run.
        kfxsim::GpuFaults fixedOrder = kfxsim::gpuFaults();
        fixedOrder.shuffleOrder = false;
        kfxsim::setGpuFaults(fixedOrder);
        SimSettings& s = simSettings();
        s.emitterOnly = 1; // the reset's layer leaves the pool empty; the block comes from the fill shape
        s.wwEnable = 1;
        s.wwMax = 65536;
        GetCOREInterface()->SelectNode(addMeshNode(boxMesh({-9.5f, -4.5f, 0.2f}, {-3.0f, 4.5f, 7.0f})));
        pickFillShapes();
        s.fillRequest = 1; // FILL FROM OBJECT
        for (int frame = 0; frame < kLiveFrames; ++frame) {
            evaluate(frame);
            live.push_back(liveFrame());
        }
        ASSERT_GT(live.front().positions.size(), 1000u) << "the block was filled";
        ASSERT_FALSE(live.back().whitewater.empty()) << "the falling block made whitewater";
    }
    // The user scrubs the timeline to `frame`, simulating as it goes.
    void scrubTo(int frame) {
        for (int f = 0; f <= frame; ++f)
            evaluate(f);
    }

    std::vector<FrameContent> live;
};

TEST_F(BakeFramesTest, EveryBakedFrameIsTheLiveRunsFrameWhereverTheTimelineStood) {
    struct Case {
        const char* name;
        int scrubbedTo; // the timeline's frame when the bake starts
        bool ramCache;
        int first, last;
    };
    const Case cases[] = {
        {"from the start, after scrubbing to frame 7", 7, false, 0, 10},
        {"from the start, frame 7 served by the RAM frame cache", 7, true, 0, 10},
        {"a sub-range, the timeline at the start", 0, false, 20, 25},
        {"a sub-range, the timeline inside it", 22, false, 20, 25},
        {"a sub-range, the timeline past it", 25, true, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simSettings().ramCache = c.ramCache ? 1 : 0;
        scrubTo(c.scrubbedTo);
        const std::string name = "bake" + std::to_string(&c - cases);
        const unsigned stepsBefore = steps();
        {
            const QuietModeScope quiet;
            ASSERT_EQ(bakeSequence(stem(name) + ".kes", c.first, c.last, kBakeFormatCache),
                      c.last - c.first + 1);
        }
        EXPECT_EQ(steps() - stepsBefore, unsigned(c.last + 1)) << "every frame from the start simulated once";
        for (int frame = c.first; frame <= c.last; ++frame) {
            const FrameContent baked = bakedFrame(frameFile(name, frame));
            const FrameContent& shown = live[std::size_t(frame)];
            EXPECT_TRUE(sameFloats(baked.positions, shown.positions)) << "frame " << frame;
            EXPECT_TRUE(sameFloats(baked.velocities, shown.velocities)) << "frame " << frame;
            EXPECT_TRUE(sameFloats(baked.whitewater, shown.whitewater)) << "whitewater of frame " << frame;
        }
    }
}

// The scrub back that restarts a live run refills it as its first bring-up did, from the fill shape, and
// within the same evaluation: the frame shown is the restarted run's, not the one the timeline left.
TEST_F(BakeFramesTest, ARewindRestartsTheRunFromTheFillShapeAtOnce) {
    evaluate(0); // back from frame 25
    EXPECT_TRUE(sameFloats(positions(), live[0].positions));
}

TEST_F(BakeFramesTest, ALayerBakeRunsUpToItsFirstFrameAndEscThereWritesNothing) {
    kfx::max::clearProgressRecord();
    const unsigned stepsBefore = steps();
    EXPECT_GE(bakeLayerSequence(stem("layers") + ".prt", 2, 3), 0);
    EXPECT_EQ(steps() - stepsBefore, 4u);
    const std::vector<std::string> texts = progressTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "start KestrineFluid: baking layer sequence");
    EXPECT_EQ(texts[1],
              "0 KestrineFluid: bringing the simulation to frame 2 - frame 0  (0%)  -  nothing written "
              "yet, Esc = stop");
    EXPECT_EQ(texts[2], "50 KestrineFluid: bringing the simulation to frame 2 - frame 1  (50%)  -  nothing "
                        "written yet, Esc = stop");
    EXPECT_EQ(texts[3], "0 KestrineFluid: frame 1 of 2  (0%)  -  Esc = stop");

    kfx::max::pressEscAtProgressUpdate(2); // during the run-up, before frame 1 is simulated
    EXPECT_EQ(bakeSequence(stem("esc") + ".kes", 2, 3, kBakeFormatCache), 0);
    EXPECT_FALSE(fs::exists(frameFile("esc", 2)));
    EXPECT_FALSE(GetCOREInterface()->GetCancel());
}

} // namespace
