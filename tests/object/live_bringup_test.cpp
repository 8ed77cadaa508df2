// The live bring-up through the fluid object's mesh request: the reset's liquid layer, sand bed and fill
// report, fresh particles after a granular run, the collider displacement search, the fill-shape mask,
// collision switched off, the domain node's frame, and no device.
#include "live_test_support.h"

#include "event_capture.h"
#include "object/live/grid_sizing.h"
#include "object/live/live_bringup.h"
#include "particles/fills.h"
#include "object/scene/scene_node_lists.h"
#include "solver/core/device_memory.h"
#include "tests/collider_meshes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using FluidCuda::g_solver;

// Adds three helpers to the live-frame fixture: a reset at a chosen frame, a filter over captured
// log entries by tag, and a copy of a device array to the host.
class LiveBringUpTest : public LiveFrameTest {
protected:
    // A reset at frame 0 from a fresh timeline.
    void resetAt(int frame) {
        // The request is raised before the evaluation so that the same evaluate call performs the
        // reset. The timeline is replaced so that lastFrame and settleCountdown start from their
        // defaults; the reset test checks both afterwards.
        simSettings().resetRequest = 1;
        liveTimeline() = LiveTimeline{};
        evaluate(frame);
    }
    // Compares tags by content with strcmp, not by pointer, and keeps the entries in the order
    // they were logged, so index 0 is the earliest match.
    static std::vector<EventEntry> tagged(const EventCapture& capture, const char* tag) {
        std::vector<EventEntry> out;
        for (const EventEntry& e : capture.logged())
            if (std::strcmp(e.tag, tag) == 0) out.push_back(e);
        return out;
    }
    // Takes the count as long long so callers can pass per-particle strides such as 12ll * live
    // without overflowing int before the multiply. It returns exactly count elements.
    template <class T> static std::vector<T> read(const T* device, long long count) {
        std::vector<T> host(static_cast<std::size_t>(count));
        cudaMemcpy(host.data(), device, host.size() * sizeof(T), cudaMemcpyDeviceToHost);
        return host;
    }
};

// Each layer of the 16 x 8 cell grid holds 128 cells at 8 particles each, so 1024 particles. Four
// layers give 4096, and all eight layers of the box give 8192.
TEST_F(LiveBringUpTest, ResetFillsTheLiquidLayerOfTheDomain) {
    struct Row {
        const char* name;
        float fillHeight;
        int emitterOnly;
        int particles; // 16 x 8 cells a layer, 8 particles a cell
    };
    const Row rows[] = {
        {"fillHeight 0 fills 2 % of the height: one layer", 0.0f, 0, 1024},
        {"half the height: its top on a cell face fills four layers, not a fifth", 0.5f, 0, 4096},
        {"fillHeight 1.5 fills the whole box", 1.5f, 0, 8192},
        {"emitter only leaves the pool empty", 0.5f, 1, 0},
    };
    EventCapture capture;
    // Starts from whatever count the settings already hold, so the test does not depend on the
    // fixture's starting value.
    int resets = simSettings().flickerResets;
    for (const Row& r : rows) {
        simSettings().fillHeight = r.fillHeight;
        simSettings().emitterOnly = r.emitterOnly;
        simSettings().simWithTimeline = 0; // the fill alone
        resetAt(3);
        EXPECT_EQ(getParticleCount(), r.particles) << r.name;
        EXPECT_EQ(simSettings().resetRequest, 0) << r.name;
        // Each reset adds exactly one to flickerResets, including the emitter-only one that leaves
        // the pool empty.
        EXPECT_EQ(simSettings().flickerResets, ++resets) << r.name;
        EXPECT_EQ(liveTimeline().lastFrame, -1) << r.name;
        EXPECT_EQ(liveTimeline().settleCountdown, kSettleSteps) << r.name;
    }
    const std::vector<EventEntry> logged = tagged(capture, "reset");
    ASSERT_EQ(logged.size(), 4u);
    // After the loop, resets holds the fourth reset's number, so the first of the four logged
    // resets is resets - 3. Its particle count is 0 because the pool was still empty.
    EXPECT_EQ(std::string(logged[0].message),
              "fill/reset #" + std::to_string(resets - 3) + "  (particles 0, frame 3)")
        << "the first reset follows the solver's build: an empty pool";
    // The third reset reports the 4096 particles the second row had filled, so the count in the
    // message is the pool's size before the reset clears it.
    EXPECT_EQ(std::string(logged[2].message),
              "fill/reset #" + std::to_string(resets - 1) + "  (particles 4096, frame 3)");
    EXPECT_EQ(logged[0].level, kEventInfo) << "filling an empty solver is routine";
    EXPECT_EQ(logged[2].level, kEventWarn) << "throwing a running simulation away is not";
}

// Worked case for the 1.25-unit row: resolution 32 over 40 units gives h = 1.25. The top 0.9 x 40
// = 36 lies at 28.8 cells, and the centres (n + 0.5) x 1.25 fall under it for n = 0 to 28, which
// is 29 layers.
TEST_F(LiveBringUpTest, ResetLayerHoldsTheAskedHeightWithinHalfACell) {
    // A 40 x 20 x 40 domain: the layer fills every cell whose centre lies under fillHeight x 40, so a top on
    // a cell face takes no layer above it and any other top is met to within half a cell.
    struct Row {
        const char* name;
        int resolution; // cells along 40 units
        float fillHeight;
        int layers;
    };
    const Row rows[] = {
        {"half full at 1-unit cells: top on a face", 40, 0.5f, 20},
        {"half full at 2-unit cells: top on a face", 20, 0.5f, 10},
        {"half full at 1.25-unit cells: top on a face", 32, 0.5f, 16},
        {"top 13.2 at 1-unit cells", 40, 0.33f, 13},
        {"top 13.2 at 2-unit cells: the seventh layer's centre lies under it", 20, 0.33f, 7},
        {"top 36 at 1.25-unit cells", 32, 0.9f, 29},
        {"top 0.8 at 2-unit cells keeps one layer", 20, 0.0f, 1},
    };
    SimSettings& s = simSettings();
    s.domX = 40.0f, s.domY = 20.0f, s.domZ = 40.0f;
    s.maxParticles = 200000;
    s.simWithTimeline = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        s.resolution = r.resolution;
        s.fillHeight = r.fillHeight;
        resetAt(0);
        const GridP& g = fluid().builtGrid.grid;
        // Compares floats exactly. The rows pick resolutions whose h divides 40 and 20, so nx and
        // ny count whole cells, and perLayer matches the filled layers.
        ASSERT_TRUE(g.nx * g.h == s.domX && g.ny * g.h == s.domY) << "the grid is the domain";
        const long long perLayer = static_cast<long long>(g.nx) * g.ny * s.particlesPerVoxel;
        EXPECT_EQ(getParticleCount(), perLayer * r.layers);
        // A fillHeight of 0 is raised to 2 % of the height, matching the reset test's one-layer
        // row. At 2-unit cells the asked 0.8 lies under the first centre at 1.0, yet the row still
        // expects one layer.
        const float asked = std::max(0.02f, r.fillHeight) * s.domZ;
        // Turns the particle count back into a height, for example 7 layers x 2 = 14 against the
        // asked 13.2. The difference of 0.8 lies within half a cell, which is 1.
        const float filled = static_cast<float>(getParticleCount()) / perLayer * g.h;
        // A layer asked thinner than half a cell is still one layer.
        if (asked >= 0.5f * g.h) {
            EXPECT_LE(std::fabs(filled - asked), 0.5f * g.h) << filled << " for " << asked;
        }
    }
}

// The mesh node is listed as a collider so that the reset also runs the voxeliser, and both
// counters are tried from INT32_MAX together.
TEST_F(LiveBringUpTest, CountsLoadedAtTheTopOfTheirRangeStayThere) {
    // A saved record may hold any count; the next reset and collider build count on from it without
    // wrapping to a negative count.
    addCollider(addMeshNode(boxMesh({-5.0f, -2.5f, 2.5f}, {0.0f, 2.5f, 5.0f}))->GetHandle());
    simSettings().flickerResets = INT32_MAX;
    simSettings().voxeliserRuns = INT32_MAX;
    resetAt(3);
    EXPECT_EQ(simSettings().flickerResets, INT32_MAX);
    EXPECT_EQ(simSettings().voxeliserRuns, INT32_MAX);
    EXPECT_EQ(fluid().colliderGrid.colliderVoxelFlag, 1) << "the collider was built";
}

// Each case changes the settings, evaluates two frames and expects exactly one entry under its tag
// with the given level and opening words. After each case, the settings, fill shapes and colliders
// are put back.
TEST_F(LiveBringUpTest, ADomainLeftEmptyIsSaidInTheLog) {
    struct Case {
        const char* name;
        std::function<void(SimSettings&)> set;
        const char* tag;
        int level;
        const char* message; // its start
    };
    const Case cases[] = {
        {"a whitewater pool of a billion slots", [](SimSettings& s) { s.wwEnable = 1, s.wwMax = 1000000000; },
         "solver", kEventError, "solver not built: needs "},
        {"a billion particles", [](SimSettings& s) { s.maxParticles = 1000000000; }, "solver", kEventError,
         "solver not built: needs "},
        {"a fill shape beyond the domain",
         [](SimSettings& s) {
             // The box lies wholly outside the domain, so no fill shape is voxelised at all.
             addFillShape(addMeshNode(boxMesh({50.0f, 50.0f, 50.0f}, {60.0f, 60.0f, 60.0f}))->GetHandle());
             s.fillRequest = 1;
         },
         "fill", kEventWarn, "FILL FROM OBJECT: nothing filled - 0 of 1 fill shape(s) voxelised"},
        {"a fill shape holding less than half a cell",
         [](SimSettings& s) {
             // A box 0.5 units on a side is voxelised but marks no cell, which is why its message
             // says 1 of 1 voxelised.
             addFillShape(addMeshNode(boxMesh({-1.0f, -1.0f, 3.0f}, {-0.5f, -0.5f, 3.5f}))->GetHandle());
             s.fillRequest = 1;
         },
         "fill", kEventWarn, "FILL FROM OBJECT: nothing filled - 1 of 1 fill shape(s) voxelised"},
        {"one triangle as fill shape and collider: its cells are solid",
         [](SimSettings& s) {
             // The same single-triangle node is listed both as a fill shape and as a collider. The
             // cells the fill marks are therefore solid, and no particle is made in them.
             const TestMesh triangle{{{-8.0f, -4.0f, 2.0f}, {8.0f, -4.0f, 6.0f}, {0.0f, 4.0f, 4.0f}},
                                     {{0, 1, 2}}};
             INode* node = addMeshNode(triangle);
             addFillShape(node->GetHandle());
             addCollider(node->GetHandle());
             s.fillRequest = 1;
         },
         "fill", kEventWarn,
         "FILL FROM OBJECT: nothing filled - the fill shape(s) mark 69 cell(s) and no particle was made: "
         "cells inside a collider take no liquid"},
        {"the liquid layer wholly inside a collider",
         [](SimSettings& s) {
             // The box covers the liquid layer, so the reset places nothing and the fill report
             // gives 0 %.
             addCollider(addMeshNode(boxMesh({-11.0f, -6.0f, -1.0f}, {11.0f, 6.0f, 6.0f}))->GetHandle());
             s.resetRequest = 1;
         },
         "fill", kEventWarn, "THE GRID IS ONLY 0% FULL"},
    };
    // A card of 2 GB: the pools asked for are refused by the estimate, before any is claimed.
    kfxsim::setDeviceMemory(2 * kGiB, 2 * kGiB);
    // The settings are copied byte for byte before any case runs and copied back after each, so
    // every case starts from the same values.
    SimSettings small;
    std::memcpy(&small, &simSettings(), sizeof small);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventCapture capture;
        c.set(simSettings());
        // Two evaluations, because the failure is retried each frame and the test checks that it
        // is reported only once.
        evaluate(0);
        evaluate(1);
        // The billion particles are first said to be held at the pool's most (a case of its own elsewhere).
        std::vector<EventEntry> said = tagged(capture, c.tag);
        std::erase_if(
            said, [](const EventEntry& e) { return std::string(e.message).starts_with("Max particles"); });
        ASSERT_EQ(said.size(), 1u) << "said once, though every evaluation tries again";
        EXPECT_EQ(said[0].level, c.level);
        // rfind with position 0 returns 0 only when the message begins with the expected text.
        EXPECT_EQ(std::string(said[0].message).rfind(c.message, 0), 0u) << said[0].message;
        std::memcpy(&simSettings(), &small, sizeof small);
        clearFillShapes();
        clearColliders();
    }
}

// Worked ratios: 100000 / 3000 prints as 33x, and 10240000 / 10000 gives 1024x. 99000 is under ten
// times 10000 and so is not reported.
TEST_F(LiveBringUpTest, SettingsFarBeyondTheirSlidersAreSaidOnce) {
    SimSettings& s = simSettings();
    s.simWithTimeline = 0; // the frames are brought up, not stepped
    EventCapture capture;
    s.audioGain = 99000.0f; // under ten times the slider's 10000: typing past a slider is common
    evaluate(0);
    EXPECT_TRUE(tagged(capture, "settings").empty());
    s.gravity = -100000.0f;
    s.audioGain = 10240000.0f; // as far as typing reaches
    evaluate(1);
    evaluate(2);
    const std::vector<EventEntry> said = tagged(capture, "settings");
    ASSERT_EQ(said.size(), 2u) << "once each, though every frame looks";
    EXPECT_STREQ(said[0].message,
                 "gravity -100000 is 33x its slider's largest value 3000: never tuned this far: "
                 "frames may slow down or the simulation blow up");
    EXPECT_STREQ(said[1].message,
                 "audioGain 10240000 is 1024x its slider's largest value 10000: never tuned this far: "
                 "frames may slow down or the simulation blow up");
    EXPECT_EQ(said[0].level, kEventWarn);
    // The warning leaves the typed value unchanged; the setting is not clamped to the slider.
    EXPECT_EQ(s.audioGain, 10240000.0f) << "the value's reach is kept";
    s.audioGain = 1000000.0f;
    // 1000000 is still more than ten times the slider's largest value, and because it differs from
    // the value already reported, it is reported again.
    evaluate(3);
    EXPECT_EQ(tagged(capture, "settings").size(), 3u) << "a new value is said again";
}

TEST_F(LiveBringUpTest, SandBedIsFilledWithTheResetUpToItsDepth) {
    SimSettings& s = simSettings();
    s.sandBed = 1;
    s.sandDepthPercent = 30; // 0.3 of half the height: top 1.5, the first layer's centre 0.625 below it
    resetAt(0);
    EXPECT_EQ(g_solver.sand.count, 16 * 8 * 4);
    // With the bed switched off, the next reset leaves no sand, so a reset does not keep the
    // grains of an earlier bed.
    s.sandBed = 0;
    resetAt(0);
    EXPECT_EQ(g_solver.sand.count, 0);
}

TEST_F(LiveBringUpTest, FillReportWarnsWhenTheGridIsLessThanHalfFull) {
    EventCapture capture;
    // The pool is capped below the layer's 4096 particles, so the fill stops at 2000 and reports
    // the shortfall as a percentage of expectedFillParticles.
    simSettings().maxParticles = 2000; // 4,096 expected
    evaluate(0);
    EXPECT_EQ(getParticleCount(), 2000);
    const std::vector<EventEntry> logged = tagged(capture, "fill");
    ASSERT_EQ(logged.size(), 1u);
    char expected[128];
    std::snprintf(
        expected, sizeof expected,
        "THE GRID IS ONLY %.0f%% FULL - this box needs 0.0M particles and 0.0M were made. Below about",
        2000 * 100.0 / expectedFillParticles());
    EXPECT_EQ(std::string(logged[0].message).rfind(expected, 0), 0u) << logged[0].message;
    EXPECT_EQ(logged[0].level, kEventWarn);

    // A new capture sees only what is logged after it. With room for the whole layer, the next
    // evaluation logs no fill warning.
    EventCapture full;
    simSettings().maxParticles = 20000;
    evaluate(1);
    EXPECT_TRUE(tagged(full, "fill").empty());
}

// The last run carried deformation and APIC and left wet, strained, crushed grains of another material with
// rest shapes behind; the reset reuses the pool's slots without growing it.
TEST_F(LiveBringUpTest, ResetAfterAGranularRunStartsEveryParticleFresh) {
    // Frames 0 to 3 run with grains, deformation and APIC, so the pool's deformation and APIC
    // arrays are valid before the reset.
    SimSettings& s = simSettings();
    s.granularOn = 1;
    s.carryDeformation = 1;
    s.apic = 1;
    for (int frame = 0; frame <= 3; ++frame)
        evaluate(frame);
    FluidCuda::ParticlePool& pool = g_solver.pool;
    ASSERT_TRUE(pool.deformationValid && pool.apicValid);
    const int capacity = pool.capacity;
    // Rest shapes are allocated for every slot and given a nonzero w, so the reset has stale rest
    // data to clear.
    ASSERT_EQ(FluidCuda::deviceAlloc(pool.clusterRest, capacity), cudaSuccess);
    pool.clusterRestSlots = capacity;
    // The pool stores 12 deformation floats and, as read back below, 9 APIC floats per particle.
    // The strides here and in read must match them.
    const std::vector<float> wet(static_cast<std::size_t>(capacity), 0.9f), strained(12ull * capacity, 0.4f);
    cudaMemcpy(pool.wetness, wet.data(), wet.size() * sizeof(float), cudaMemcpyHostToDevice);
    cudaMemcpy(pool.deformation, strained.data(), strained.size() * sizeof(float), cudaMemcpyHostToDevice);
    const std::vector<float4> rest(static_cast<std::size_t>(capacity), make_float4(1, 1, 1, 1));
    cudaMemcpy(pool.clusterRest, rest.data(), rest.size() * sizeof(float4), cudaMemcpyHostToDevice);
    // Every slot is tagged with material 3 so the test can check that the reset sets material 0
    // again.
    const std::vector<std::uint32_t> flags(static_cast<std::size_t>(capacity), withMaterial(0u, 3u));
    cudaMemcpy(pool.flags, flags.data(), flags.size() * sizeof(std::uint32_t), cudaMemcpyHostToDevice);

    s.simWithTimeline = 0; // look at the fill before any step
    s.resetRequest = 1;
    evaluate(4);
    // The reset refills the existing slots; the capacity stays what the granular run allocated.
    ASSERT_EQ(pool.capacity, capacity);
    const int live = getParticleCount();
    ASSERT_EQ(live, kLayerParticles);
    const std::vector<float> wetness = read(pool.wetness, live),
                             deformation = read(pool.deformation, 12ll * live),
                             apic = read(pool.apic, 9ll * live);
    const std::vector<float4> restAfter = read(pool.clusterRest, live);
    const std::vector<std::uint32_t> flagsAfter = read(pool.flags, live);
    for (int i = 0; i < live; ++i) {
        ASSERT_EQ(wetness[i], 0.0f) << i;
        for (int f = 0; f < 12; ++f)
            ASSERT_EQ(deformation[12 * i + f], f == 10 ? 1.0f : 0.0f) << i;
        for (int f = 0; f < 9; ++f)
            ASSERT_EQ(apic[9 * i + f], 0.0f) << i;
        ASSERT_EQ(restAfter[i].w, 0.0f) << i;
        ASSERT_EQ(flagsMaterial(flagsAfter[i]), 0u) << i;
    }
}

// Cells are indexed with x fastest, 16 cells in x and 8 in y, so (k x 8 + j) x 16 + i covers 9 x 8
// columns in each of the three lowest layers: 216 cells.
TEST_F(LiveBringUpTest, CollidersThatDisplaceWaterRaiseTheLayer) {
    SimSettings& s = simSettings();
    s.simWithTimeline = 0;
    evaluate(0);
    // A collider in the lower three layers of 9 x 8 columns: 216 cells of the layer.
    std::vector<std::uint8_t> solid(16 * 8 * 8, 0);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 9; ++i)
                solid[static_cast<std::size_t>((k * 8 + j) * 16 + i)] = 1;
    ASSERT_TRUE(uploadSolidMask(solid.data()));
    s.collidersDisplaceWater = 1;

    // The layer's four layers of 128 cells ask for 512 x 8 particles.
    EXPECT_EQ(fillDomainLiquid(s, 0), (512 - 216) * 8) << "no collider listed: no search";
    EXPECT_EQ(s.displacedLevel, 0.0f);
    // Tops 0.75 (6 layers: enough), 0.625 (5: short), 0.6875 (6: enough), then 0.65625, 0.671875 and
    // 0.6796875 (5 layers: short); the search ends on its last try.
    EXPECT_EQ(fillDomainLiquid(s, 1), (640 - 216) * 8);
    // The top settles at five layers of cells (640 minus 216 solid, times 8). displacedLevel
    // records how far the search raised the top above the half height asked.
    EXPECT_FLOAT_EQ(s.displacedLevel, 0.6796875f - 0.5f);
    s.collidersDisplaceWater = 0;
    // With displacement switched off, the fill is back to four layers and displacedLevel returns
    // to 0.
    EXPECT_EQ(fillDomainLiquid(s, 1), (512 - 216) * 8);
    EXPECT_EQ(s.displacedLevel, 0.0f);
}

// The grid has 4 x 3 x 2 = 24 cells. Each shape is read as a size followed by an offset; for
// example the hanging row is 3 x 1 x 2 at (-1, 2, 1), of which only x 0 to 1 at z 1 fall inside,
// giving 2 cells.
TEST(ShapeMask, VoxelsMarkTheGridCellsUnderThem) {
    const GridP g{4, 3, 2, 1.0f, 0.0f, 0.0f, 0.0f};
    struct Row {
        const char* name;
        ShapeVoxels shape;
        long long marked;
    };
    const Row rows[] = {
        {"a 2 x 2 x 1 block inside", {2, 2, 1, 1, 0, 1, {1, 1, 1, 1}}, 4},
        {"empty voxels mark nothing", {2, 1, 1, 0, 0, 0, {0, 5}}, 1},
        {"a block hanging over the -x and +z sides", {3, 1, 2, -1, 2, 1, {1, 1, 1, 1, 1, 1}}, 2},
        {"wholly outside", {2, 2, 2, 4, 0, 0, std::vector<std::uint8_t>(8, 1)}, 0},
        {"fewer voxels than its size claims", {2, 2, 2, 0, 0, 0, {1}}, 1},
    };
    for (const Row& r : rows) {
        std::vector<std::uint8_t> mask;
        // The second row shows that any nonzero voxel marks its cell and a zero voxel does not.
        // The fifth row reads only the one voxel given.
        EXPECT_EQ(markShapeCells(g, {&r.shape, 1}, mask), r.marked) << r.name;
        // The mask is always sized to the whole grid, even when nothing is marked.
        EXPECT_EQ(mask.size(), 24u);
        EXPECT_EQ(static_cast<long long>(std::count(mask.begin(), mask.end(), 1)), r.marked) << r.name;
    }
    const ShapeVoxels overlapping[] = {{2, 1, 1, 0, 0, 0, {1, 1}}, {2, 1, 1, 1, 0, 0, {1, 1}}};
    std::vector<std::uint8_t> mask;
    // The shapes cover x 0 to 1 and x 1 to 2 on the same row, so cell 1 is shared and three
    // distinct cells are counted.
    EXPECT_EQ(markShapeCells(g, overlapping, mask), 3) << "a cell under two shapes counts once";
}

TEST_F(LiveBringUpTest, FillShapesReplaceThePoolOrReportThatNothingWasMarked) {
    SimSettings& s = simSettings();
    s.simWithTimeline = 0;
    evaluate(0);
    const GridP g = fluid().builtGrid.grid;
    liveTimeline().lastFrame = 9;
    // An empty shape list sets fillShapeEmpty and leaves both the pool and the timeline's
    // lastFrame untouched.
    fillFromShapes(s, g, {}, liveTimeline());
    EXPECT_EQ(s.fillShapeEmpty, 1);
    EXPECT_EQ(getParticleCount(), kLayerParticles) << "the pool is unchanged";
    EXPECT_EQ(liveTimeline().lastFrame, 9);

    const ShapeVoxels outside{1, 1, 1, 40, 0, 0, {1}};
    // A voxel at x = 40 lies outside the built grid, so it is treated like an empty list.
    fillFromShapes(s, g, {&outside, 1}, liveTimeline());
    EXPECT_EQ(s.fillShapeEmpty, 1);
    EXPECT_EQ(getParticleCount(), kLayerParticles);

    const ShapeVoxels box{2, 2, 2, 3, 3, 5, std::vector<std::uint8_t>(8, 1)};
    s.particlesPerVoxel = 6;
    // Eight voxels at 6 particles each replace the whole layer with 48 particles and restart the
    // timeline.
    fillFromShapes(s, g, {&box, 1}, liveTimeline());
    EXPECT_EQ(s.fillShapeEmpty, 0);
    EXPECT_EQ(getParticleCount(), 8 * 6);
    EXPECT_EQ(liveTimeline().lastFrame, -1);
    EXPECT_EQ(liveTimeline().simTime, 0.0f);

    // Asked for without a fill shape listed.
    s.fillRequest = 1;
    s.fillShapeEmpty = 0;
    // Evaluating clears fillRequest even though no shape was listed, and reports the empty fill
    // through fillShapeEmpty.
    evaluate(1);
    EXPECT_EQ(s.fillRequest, 0);
    EXPECT_EQ(s.fillShapeEmpty, 1);
}

TEST_F(LiveBringUpTest, CollisionSwitchedOffClearsAnUploadedColliderGrid) {
    SimSettings& s = simSettings();
    s.collisionOn = 0;
    s.simWithTimeline = 0;
    evaluate(0);
    const std::vector<std::uint8_t> solid(16 * 8 * 8, 1);
    // The grid is marked fully solid and flagged as uploaded with a nonzero change key, so the
    // next evaluation has something to clear.
    ASSERT_TRUE(uploadSolidMask(solid.data()));
    fluid().colliderGridUploaded = 1;
    fluid().colliderChangeKey = 77;
    evaluate(1);
    EXPECT_EQ(fluid().colliderGridUploaded, 0);
    EXPECT_EQ(fluid().colliderChangeKey, 0u);
    for (std::uint8_t cell : read(g_solver.grid.solidMask, 16 * 8 * 8))
        ASSERT_EQ(cell, 0);
}

TEST_F(LiveBringUpTest, DomainInverseFollowsTheDomainNode) {
    Matrix3 tm;
    tm.SetTrans(Point3(5.0f, -2.0f, 1.0f));
    node_->SetNodeTM(frameTime(0), tm);
    evaluate(0);
    // A point at the node's translation must map to the domain's local origin, since the node
    // carries only that translation.
    const Point3 local = Point3(5.0f, -2.0f, 1.0f) * fluid().domainInverseTM;
    EXPECT_NEAR(local.x, 0.0f, 1e-6f);
    EXPECT_NEAR(local.y, 0.0f, 1e-6f);
    EXPECT_NEAR(local.z, 0.0f, 1e-6f);
}

TEST_F(LiveBringUpTest, WithoutADeviceNothingIsBuiltOrStepped) {
    kfxsim::setDevicePresent(false);
    const unsigned before = steps();
    // The direct call reports Blocked, and the evaluate that follows builds no solver, adds no
    // step and leaves the reset request pending.
    EXPECT_EQ(evaluateLiveFrame(fluid(), frameTime(0)), LiveFrameResult::Blocked);
    evaluate(0);
    EXPECT_FALSE(isSolverReady());
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(simSettings().resetRequest, 1) << "the reset waits for a solver";
}

} // namespace
