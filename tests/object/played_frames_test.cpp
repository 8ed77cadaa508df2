// Frames written from the live solver and played back: the writer's refusals, a baked run that plays back
// with the surfaces the live run showed, and live stepping that goes on from the last played frame.
#include "live_test_support.h"

#include "tests/collider_meshes.h"

#include "io/cache_file.h"
#include "object/live/live_stepping.h"
#include "object/scene/scene_node_lists.h"
#include "platform/os/text.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PlayedFramesTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        folder =
            fs::temp_directory_path() / ("kfx-played-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        stem = (folder / "tank").string();
        simSettings().surfaceMesh = 1;
    }
    void TearDown() override {
        LiveFrameTest::TearDown();
        fs::remove_all(folder);
    }
    void playFromCache(bool on) {
        kfx::os::copyCut(simSettings().cacheStem, stem);
        simSettings().playFromCache = on ? 1 : 0;
    }
    // A fresh session: no solver, a timeline that never ran.
    static void startOver() {
        releaseSolver();
        liveTimeline() = LiveTimeline{};
    }
    static std::vector<Point3> vertices(const Mesh& mesh) {
        std::vector<Point3> out;
        for (int v = 0; v < mesh.numVerts; ++v)
            out.push_back(mesh.verts[v]);
        return out;
    }

    // How far the point of `a` farthest from `b` lies from its nearest point of `b`.
    static float farthestFromNearest(const std::vector<Point3>& a, const std::vector<Point3>& b) {
        float worst = 0.0f;
        for (const Point3& p : a) {
            float nearest = 1e30f;
            for (const Point3& q : b)
                nearest = std::min(nearest, Length(p - q));
            worst = std::max(worst, nearest);
        }
        return worst;
    }

    fs::path folder;
    std::string stem;
};

TEST_F(PlayedFramesTest, WriterRefusesWithoutAFrameAndKeepsTheOldFile) {
    const std::string path = (folder / "one.kes").string();
    std::string problem;
    EXPECT_FALSE(writeCacheFrame(path, &problem));
    EXPECT_EQ(problem, "no solver is set up");

    evaluate(0); // brings the solver up with the half-full tank
    ASSERT_TRUE(writeCacheFrame(path, &problem)) << problem;
    const auto written = fs::file_size(path);
    // The pool's active whitewater window goes along, free slots included, and the stable ids.
    EXPECT_EQ(written, std::uintmax_t(44 + 32 * kLayerParticles + 32 * getWhitewaterSlots() + 8 +
                                      4 * kLayerParticles));

    SolverConfig config{};
    ASSERT_TRUE(getSolverConfig(config));
    releaseSolver();
    ASSERT_TRUE(setupSolver(config)); // the same solver, never filled
    ASSERT_EQ(getParticleCount(), 0);
    EXPECT_FALSE(writeCacheFrame(path, &problem));
    EXPECT_EQ(problem, "the solver holds no particles");
    EXPECT_EQ(fs::file_size(path), written) << "a refused frame leaves the file as it was";
}

TEST_F(PlayedFramesTest, WrittenFrameHoldsTheSolversParticlesAndIds) {
    simSettings().stableParticleId = 1;
    evaluate(0);
    evaluate(1);
    const std::string path = (folder / "ids.kes").string();
    ASSERT_TRUE(writeCacheFrame(path));
    std::vector<float4> p, v, wp, wv;
    std::vector<uint32_t> ids;
    int wwCount = -1;
    CacheGridRecord grid{};
    ASSERT_EQ(readCacheFrame(path, p, v, wp, wv, wwCount, &grid, &ids), kLayerParticles);
    EXPECT_EQ(wwCount, getWhitewaterSlots());
    EXPECT_EQ(grid.nx, 16.0f);
    EXPECT_EQ(grid.h, 1.25f);
    ASSERT_EQ(ids.size(), std::size_t(kLayerParticles));
    const std::vector<float4> live = positions();
    for (std::size_t i = 0; i < live.size(); i += 97) {
        EXPECT_EQ(p[i].x, live[i].x);
        EXPECT_EQ(p[i].z, live[i].z);
    }
    std::vector<uint32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "ids are distinct";
}

TEST_F(PlayedFramesTest, BakedFramesPlayBackWithTheLiveSurfaces) {
    // Ring waves strong enough to lift the surface off the cell face the fill left it on (five layers up,
    // 6.25), where the slightest ripple moves particles between two layers of cells.
    simSettings().fillHeight = 0.625f;
    constexpr int kFiveLayers = 16 * 8 * 5 * 8;
    simSettings().waveMode = 1;
    simSettings().waveAmp = 80.0f;
    std::vector<std::vector<Point3>> live;
    for (int frame = 0; frame <= 4; ++frame) {
        evaluate(frame);
        ASSERT_GT(fluid().mesh.numFaces, 100) << frame;
        live.push_back(vertices(fluid().mesh));
        ASSERT_TRUE(writeCacheFrame(*cacheFramePath(stem, frame))) << frame;
    }
    startOver();
    playFromCache(true);
    for (int frame = 4; frame >= 0; --frame) {
        SCOPED_TRACE(frame);
        evaluate(frame);
        EXPECT_EQ(simSettings().simulatedParticles, kFiveLayers);
        const std::vector<Point3> played = vertices(fluid().mesh);
        const std::vector<Point3>& shown = live[std::size_t(frame)];
        // The live surface saw the grid density of its step's last substep, before the particles' last
        // move and the push-apart after it (up to a quarter cell each); the played one that of the stored
        // particles: the same surface to within 0.6 of a cell.
        EXPECT_NEAR(double(played.size()), double(shown.size()), 0.1 * double(shown.size()));
        EXPECT_LT(farthestFromNearest(played, shown), 0.6f * 1.25f);
        EXPECT_LT(farthestFromNearest(shown, played), 0.6f * 1.25f);
    }
}

TEST_F(PlayedFramesTest, TurningPlaybackOffGoesOnFromThePlayedFrame) {
    // A block of 512 particles high in a corner: nothing like the half-full tank a refill would make.
    std::vector<float4> block, still;
    for (int i = 0; i < 512; ++i) {
        block.push_back(make_float4(-8.0f + 0.3f * float(i % 8), -3.0f + 0.3f * float(i / 8 % 8),
                                    7.0f + 0.3f * float(i / 64), 0.0f));
        still.push_back(make_float4(0.0f, 0.0f, 0.0f, 0.5f));
    }
    const GridP grid{16, 8, 8, 1.25f, -10.0f, -5.0f, 0.0f};
    for (int frame = 0; frame <= 5; ++frame)
        ASSERT_TRUE(writeCacheFrameFile(*cacheFramePath(stem, frame), {grid, block, still, {}, {}, {}}));

    // FILL FROM OBJECT was clicked before the cache was loaded: the played frame holds what it made, so the
    // pending fill must not bring the start back at the hand-back.
    addFillShape(addMeshNode(boxMesh({2.0f, -4.0f, 1.0f}, {9.0f, 4.0f, 6.0f}))->GetHandle());
    simSettings().fillRequest = 1;
    playFromCache(true);
    for (int frame = 0; frame <= 5; ++frame)
        evaluate(frame);
    ASSERT_EQ(getParticleCount(), 512);
    EXPECT_GT(fluid().mesh.numFaces, 10) << "the played block is meshed";
    EXPECT_EQ(simSettings().cacheDomainMismatch, 0);

    playFromCache(false);
    const unsigned before = steps();
    evaluate(6);
    EXPECT_EQ(steps() - before, 1u) << "one frame on from the played frame 5";
    ASSERT_EQ(getParticleCount(), 512) << "no reset refilled the tank, no fill shape the block";
    const std::vector<float4> moved = positions();
    float lowest = 1e9f, highest = -1e9f;
    for (const float4& p : moved) {
        lowest = std::min(lowest, p.z);
        highest = std::max(highest, p.z);
        EXPECT_LT(p.x, -5.0f);
    }
    EXPECT_GT(lowest, 6.0f) << "one frame of fall from the block's bottom at 7";
    EXPECT_LT(highest, 9.1f);
    EXPECT_LT(lowest, 7.0f) << "and it does fall";
}

// The hand-back carries the played frame's clock over, wherever the scene starts: the forces that follow
// the time (here the paddle) go on in phase with the run that was baked.
TEST_F(PlayedFramesTest, TheHandBackGoesOnWithThePlayedFramesTime) {
    const int starts[] = {0, 3};
    for (int start : starts) {
        SCOPED_TRACE(start);
        startOver();
        GetCOREInterface()->SetAnimRange(Interval(frameTime(start), frameTime(start + 20)));
        simSettings().playFromCache = 0;
        simSettings().resetRequest = 1;
        for (int frame = start; frame <= start + 4; ++frame) {
            evaluate(frame);
            ASSERT_TRUE(writeCacheFrame(*cacheFramePath(stem, frame))) << frame;
        }
        evaluate(start + 5);
        const float unbroken = fluid().simTime;
        ASSERT_GT(unbroken, 0.0f);
        startOver();
        playFromCache(true);
        for (int frame = start + 2; frame <= start + 4; ++frame)
            evaluate(frame);
        playFromCache(false);
        evaluate(start + 5);
        EXPECT_FLOAT_EQ(fluid().simTime, unbroken);
    }
    GetCOREInterface()->SetAnimRange(Interval(0, frameTime(100))); // the host's default, for the next case
}

// Once playback hands back, the live run goes on from the played frame, and its first frame meshes as an
// unbroken run of the baked simulation would. Nothing the live path keeps from frame to frame may stand in
// for it: here the RAM frame cache still holds the frames of another run (a shallower tank), simulated before
// the cache was played.
TEST_F(PlayedFramesTest, TheFirstLiveFrameAfterPlaybackMeshesAsTheBakedRunGoesOn) {
    simSettings().ramCache = 1;
    std::vector<std::vector<Point3>> baked;
    for (int frame = 0; frame <= 4; ++frame) {
        evaluate(frame);
        baked.push_back(vertices(fluid().mesh));
        ASSERT_TRUE(writeCacheFrame(*cacheFramePath(stem, frame))) << frame;
    }
    startOver();
    simSettings().fillHeight = 0.25f; // another run: its surface lies 2.5 units (two cells) lower
    for (int frame : {0, 3, 4})
        evaluate(frame);
    simSettings().fillHeight = 0.5f;

    playFromCache(true);
    evaluate(2);
    playFromCache(false);
    for (int frame = 3; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        evaluate(frame);
        const std::vector<Point3> live = vertices(fluid().mesh), &unbroken = baked[std::size_t(frame)];
        // Every eighth vertex of each against all of the other: a dent or a lift shows at many vertices.
        const auto sampled = [](const std::vector<Point3>& all) {
            std::vector<Point3> some;
            for (std::size_t v = 0; v < all.size(); v += 8)
                some.push_back(all[v]);
            return some;
        };
        EXPECT_LT(farthestFromNearest(sampled(live), unbroken), 1.25f);
        EXPECT_LT(farthestFromNearest(sampled(unbroken), live), 1.25f);
    }
}

} // namespace
