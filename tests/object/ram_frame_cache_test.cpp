// The RAM frame cache: its budget rules for particle samples and meshes, the mesh round trip and the
// channels a damaged entry restores without, the coverage line, and, through the fluid object, scrubbing
// back over cached frames and the clearing on every restart of the simulation.
#include "event_capture.h"
#include "live_test_support.h"

#include "object/output/ram_frame_cache.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <string>

namespace {

// A mesh of nf triangles over nv vertices, every value distinct so a copy shows where it came from.
Mesh makeMesh(int nv, int nf, bool colours, bool channels) {
    Mesh mesh;
    mesh.setNumVerts(nv);
    mesh.setNumFaces(nf);
    for (int v = 0; v < nv; ++v)
        mesh.setVert(v, Point3(float(v), float(v) * 0.5f, float(v) * 0.25f + 1.0f));
    for (int f = 0; f < nf; ++f) {
        // Each face takes three consecutive vertices, wrapping by modulo, so every index stays
        // below nv. For example, with nv = 9, face 8 gets 8, 0, 1.
        mesh.faces[f].setVerts(f % nv, (f + 1) % nv, (f + 2) % nv);
        // A distinct smoothing group and material per face let the byte comparison of faces catch
        // two faces that were swapped or shifted.
        mesh.faces[f].setSmGroup(DWORD(f + 1));
        mesh.faces[f].setMatID(MtlID(f % 3));
    }
    if (colours) {
        mesh.setMapSupport(0, TRUE);
        mesh.setNumVertCol(nv + 2); // a colour count of its own, not the vertex count
        for (int c = 0; c < nv + 2; ++c)
            mesh.vertCol[c] = Point3(0.1f * float(c), 0.5f, 1.0f - 0.05f * float(c));
        // The third corner of every colour face is colour nv + 1, the last one, so the colours
        // beyond the vertex count are indexed. For example, with nv = 9, face 0 is 0, 3, 10.
        for (int f = 0; f < nf; ++f)
            mesh.vcFace[f] = TVFace(DWORD(f % (nv + 2)), DWORD((f + 3) % (nv + 2)), DWORD(nv + 1));
    }
    if (channels)
        for (int channel : {1, 2}) {
            // Channel c gets nv + c map vertices, and each face points at the last of them. So
            // channel 1 holds 10 and channel 2 holds 11, which are the 12 x 10 and 12 x 11 bytes
            // the round-trip test expects.
            mesh.setMapSupport(channel, TRUE);
            mesh.setNumMapVerts(channel, nv + channel);
            for (int v = 0; v < nv + channel; ++v)
                mesh.mapVerts(channel)[v] = Point3(float(channel), float(v), -float(v));
            for (int f = 0; f < nf; ++f)
                mesh.mapFaces(channel)[f] = TVFace(DWORD(f % nv), DWORD(nv + channel - 1), 0);
        }
    return mesh;
}

// An empty range counts as equal even when both pointers are null. Otherwise both must be
// non-null. Floats compare bitwise, so a value that compares equal but has other bits still fails.
template <typename T> bool sameBytes(const T* a, const T* b, int count) {
    return count == 0 || (a && b && std::memcmp(a, b, sizeof(T) * std::size_t(count)) == 0);
}

// Counts are checked with ASSERT before any memcmp, so a shorter restored array is never read past
// its end. The ASSERT ends only this helper, not the calling test.
void expectSameMesh(Mesh& restored, Mesh& stored) {
    ASSERT_EQ(restored.numVerts, stored.numVerts);
    ASSERT_EQ(restored.numFaces, stored.numFaces);
    EXPECT_TRUE(sameBytes(restored.verts, stored.verts, stored.numVerts));
    EXPECT_TRUE(sameBytes(restored.faces, stored.faces, stored.numFaces));
    ASSERT_EQ(restored.numCVerts, stored.numCVerts);
    EXPECT_TRUE(sameBytes(restored.vertCol, stored.vertCol, stored.numCVerts));
    // The colour faces count as empty when the stored mesh has none, so a null on both sides
    // passes.
    EXPECT_TRUE(sameBytes(restored.vcFace, stored.vcFace, stored.vcFace ? stored.numFaces : 0));
    for (int channel : {1, 2}) {
        ASSERT_EQ(restored.mapSupport(channel), stored.mapSupport(channel)) << "channel " << channel;
        // Map data of a channel without support is not compared, since it carries no meaning.
        if (!stored.mapSupport(channel)) continue;
        ASSERT_EQ(restored.getNumMapVerts(channel), stored.getNumMapVerts(channel));
        EXPECT_TRUE(
            sameBytes(restored.mapVerts(channel), stored.mapVerts(channel), stored.getNumMapVerts(channel)));
        EXPECT_TRUE(sameBytes(restored.mapFaces(channel), stored.mapFaces(channel), stored.numFaces));
    }
}

// A 1 GiB budget: an eighth of it is far above any mesh or sample here, so budget rules never
// refuse in the tests that use it.
constexpr std::uint64_t kBigBudget = std::uint64_t(1) << 30;

class RamFrameCacheMesh : public ::testing::Test {
protected:
    // The frame cache is state shared by all tests, so it is emptied on both sides of each one.
    void SetUp() override { clearFrameCache(); }
    void TearDown() override { clearFrameCache(); }
};

TEST_F(RamFrameCacheMesh, RoundTripIsBitIdenticalWithColoursAndBothMapChannels) {
    Mesh stored = makeMesh(9, 14, true, true);
    // Per the breakdown below, the expected total is 280 + 108 + 132 + 168 + 288 + 300 = 1276
    // bytes.
    storeFrameMesh(5, kBigBudget, stored, 0);
    // 20 nf + 12 nv, the 11 colours and 14 colour faces, channels 1 and 2 (12 nf + 12 map vertices each).
    EXPECT_EQ(frameCacheUsedBytes(),
              20u * 14 + 12u * 9 + 12u * 11 + 12u * 14 + (12u * 14 + 12u * 10) + (12u * 14 + 12u * 11));
    // The target starts as a different, smaller mesh, so the restore must resize every array. A
    // restore that left old data in place would fail the comparison.
    Mesh restored = makeMesh(3, 1, false, false);
    ASSERT_TRUE(restoreFrameMesh(findCachedFrame(5), restored));
    expectSameMesh(restored, stored);

    // Restoring a plain frame into the mesh that just received colours and two channels checks
    // that the restore also takes channels away.
    Mesh plain = makeMesh(4, 2, false, false);
    storeFrameMesh(6, kBigBudget, plain, 0);
    ASSERT_TRUE(restoreFrameMesh(findCachedFrame(6), restored));
    expectSameMesh(restored, plain);
    EXPECT_FALSE(restored.mapSupport(0)) << "the previous frame's colours do not stay on a plain mesh";
    EXPECT_EQ(restored.vcFace, nullptr);
}

TEST_F(RamFrameCacheMesh, ChannelsWhoseFacesNoLongerMatchRestoreWithout) {
    Mesh stored = makeMesh(9, 14, true, true);
    storeFrameMesh(1, kBigBudget, stored, 0);
    // The entry is copied, so the damage stays out of the cache. Dropping one colour face leaves
    // 13 against 14 faces, and the resized map-face array no longer matches either.
    FrameCacheEntry damaged = *findCachedFrame(1);
    damaged.colourFaces.pop_back();
    damaged.mapFaces[1].resize(20);

    // The target starts with colours and both channels, so the checks below see the restore
    // removing them rather than simply never adding them.
    Mesh restored = makeMesh(9, 14, true, true);
    ASSERT_TRUE(restoreFrameMesh(&damaged, restored));
    EXPECT_FALSE(restored.mapSupport(0));
    EXPECT_EQ(restored.vcFace, nullptr) << "no colour faces left to index colours that are not there";
    EXPECT_EQ(restored.numCVerts, 0);
    // Channel 1 stays and channel 2 goes, so mapFaces[1] is the array this entry keeps for channel
    // 2.
    EXPECT_TRUE(restored.mapSupport(1));
    EXPECT_FALSE(restored.mapSupport(2));

    // A default entry has no mesh. Restoring from it or from null returns false, and the mesh
    // keeps the 14 faces of the previous restore.
    FrameCacheEntry particlesOnly;
    EXPECT_FALSE(restoreFrameMesh(&particlesOnly, restored));
    EXPECT_FALSE(restoreFrameMesh(nullptr, restored));
    EXPECT_EQ(restored.numFaces, 14) << "a refused restore leaves the mesh alone";
}

TEST_F(RamFrameCacheMesh, BudgetTakesAFrameOfAnEighthAtMostAndStopsWhenFull) {
    Mesh mesh = makeMesh(10, 10, false, false); // 20 x 10 + 12 x 10 = 320 bytes
    // 2559 / 8 is just under 320, so this frame is refused.
    storeFrameMesh(1, 8 * 320 - 1, mesh, 0);
    EXPECT_EQ(findCachedFrame(1), nullptr) << "one frame may take at most an eighth";
    // With 2560 the eighth is exactly 320, so each frame is allowed. Frames 1 to 8 fill the budget
    // to 2560, and frame 1 is stored here for the first time.
    for (int frame = 1; frame <= 9; ++frame)
        storeFrameMesh(frame, 8 * 320, mesh, 0);
    EXPECT_NE(findCachedFrame(8), nullptr);
    EXPECT_EQ(findCachedFrame(9), nullptr) << "the ninth frame no longer fits";
    EXPECT_EQ(frameCacheUsedBytes(), 8u * 320);

    // Frame 2 is already cached, so its 12-vertex replacement is ignored even with room to spare.
    storeFrameMesh(2, kBigBudget, makeMesh(12, 12, false, false), 0);
    EXPECT_EQ(findCachedFrame(2)->vertices.size(), 10u) << "a frame's mesh is stored once";
    storeFrameMesh(30, kBigBudget, makeMesh(3, 0, false, false), 0);
    EXPECT_EQ(findCachedFrame(30), nullptr) << "a mesh without faces is never stored";
    EXPECT_EQ(findCachedFrame(1)->count, 0) << "a mesh-only entry has no particles";
}

TEST_F(RamFrameCacheMesh, CoverageLineCountsHolesOnceAndClearEmptiesEverything) {
    EventCapture events;
    Mesh mesh = makeMesh(3, 1, false, false);
    // Eleven frames from 1 to 20 span 20. Frames 11 to 19 are missing, so the line reports 9
    // holes.
    for (int frame : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20})
        storeFrameMesh(frame, kBigBudget, mesh, 0);
    SimSettings& s = simSettings();
    // The second call, with the cached set unchanged, must add no second line. Both calls still
    // set the frame count.
    logFrameCacheCoverage(s);
    logFrameCacheCoverage(s);
    EXPECT_EQ(s.ramCacheFrames, 11);
    int lines = 0;
    for (const EventEntry& entry : events.logged())
        if (std::string(entry.message).find("RAM CACHE COVERAGE") != std::string::npos) {
            ++lines;
            EXPECT_NE(
                std::string(entry.message).find("11 frames spanning 1..20 (20 frames wide) -> 9 HOLE(S)"),
                std::string::npos)
                << entry.message;
        }
    EXPECT_EQ(lines, 1) << "the line is not repeated while the set is unchanged";

    // After a clear, the next coverage call resets the frame count and size shown in the settings
    // to zero.
    clearFrameCache();
    EXPECT_EQ(frameCacheUsedBytes(), 0u);
    EXPECT_EQ(findCachedFrame(1), nullptr);
    logFrameCacheCoverage(s);
    EXPECT_EQ(s.ramCacheFrames, 0);
    EXPECT_EQ(s.ramCacheGB, 0.0f);
}

class RamFrameCacheLive : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        // The cache is cleared after the base setup and before the base teardown, so nothing the
        // live fixture evaluates is left behind.
        clearFrameCache();
    }
    void TearDown() override {
        clearFrameCache();
        LiveFrameTest::TearDown();
    }
};

TEST_F(RamFrameCacheLive, ParticleSampleBudgetAndDuplicateFrames) {
    evaluate(0); // fills the pool: more than 1,001 particles
    ASSERT_GT(getParticleCount(), 1001);
    // 1001 particles need 128,128 bytes against 128,000, so the frame is refused; 1000 fit
    // exactly. Each stored particle takes 16 bytes (16,000 in all), and eight times that is the
    // 128 per particle the budget asks: the same one-eighth rule as for meshes.
    storeFrameParticles(7, 128 * 1000, 1001, 0);
    EXPECT_EQ(findCachedFrame(7), nullptr) << "128 bytes a particle of budget for one frame";
    storeFrameParticles(7, 128 * 1000, 1000, 0);
    ASSERT_NE(findCachedFrame(7), nullptr);
    EXPECT_EQ(findCachedFrame(7)->count, 1000);
    EXPECT_EQ(frameCacheUsedBytes(), 16u * 1000);
    // Frame 7 is already cached, so this store with another count and channel changes nothing.
    storeFrameParticles(7, kBigBudget, 500, 3);
    EXPECT_EQ(findCachedFrame(7)->channel, 0) << "a cached frame is not stored again, whatever the channel";
    EXPECT_EQ(findCachedFrame(7)->count, 1000);

    // The mesh is added to the existing particle entry rather than replacing it.
    storeFrameMesh(7, kBigBudget, makeMesh(4, 2, false, false), 0);
    EXPECT_TRUE(findCachedFrame(7)->hasMesh) << "the mesh joins the frame's particle entry";
    EXPECT_EQ(findCachedFrame(7)->count, 1000);
}

TEST_F(RamFrameCacheLive, ScrubbingBackReplaysStoredFramesWithoutStepping) {
    SimSettings& s = simSettings();
    s.ramCache = 1;
    s.surfaceMesh = 1;
    s.showFluidPoints = 1;
    Mesh atThree;
    std::vector<float4> shownAtThree;
    // Frames 0 to 6 are simulated with the cache on. Frame 3's mesh and displayed particles are
    // kept to compare against the served frame later.
    for (int frame = 0; frame <= 6; ++frame) {
        evaluate(frame);
        if (frame != 3) continue;
        atThree = fluid().mesh;
        shownAtThree.assign(fluid().displayParticles.data(),
                            fluid().displayParticles.data() + fluid().displayCount);
    }
    ASSERT_NE(findCachedFrame(3), nullptr);
    ASSERT_GT(atThree.numFaces, 0);

    // The solver's step count is taken after the run, so any step taken while scrubbing shows up
    // as a difference.
    const unsigned before = steps();
    evaluate(5);
    evaluate(3);
    EXPECT_EQ(steps(), before) << "served frames step nothing";
    // The served frames leave the last simulated frame at 6.
    EXPECT_EQ(fluid().lastFrame, 6);
    expectSameMesh(fluid().mesh, atThree);
    // The same particles, in whatever order the staging appended them.
    ASSERT_EQ(fluid().displayCount, int(shownAtThree.size()));
    std::vector<float4> served(fluid().displayParticles.data(),
                               fluid().displayParticles.data() + fluid().displayCount);
    // A full lexicographic key over all four components gives both copies the same order, so a
    // byte comparison after sorting checks them as sets.
    const auto before4 = [](const float4& a, const float4& b) {
        return std::tie(a.x, a.y, a.z, a.w) < std::tie(b.x, b.y, b.z, b.w);
    };
    std::sort(served.begin(), served.end(), before4);
    std::sort(shownAtThree.begin(), shownAtThree.end(), before4);
    EXPECT_TRUE(sameBytes(served.data(), shownAtThree.data(), fluid().displayCount));
    // Frames 0 to 6 are all cached: seven frames.
    EXPECT_EQ(s.ramCacheFrames, 7);

    // Frame 7 is the one after the last simulated frame 6, so it needs exactly one new step.
    evaluate(7);
    EXPECT_EQ(steps(), before + 1) << "the frame after the last simulated one steps again";
}

TEST_F(RamFrameCacheLive, EveryRestartOfTheSimulationEmptiesTheCache) {
    SimSettings& s = simSettings();
    s.ramCache = 1;
    // With the explicit clear request off, any clearing seen below comes from the restart itself.
    s.ramCacheClearRequest = 0;
    for (int frame = 0; frame <= 3; ++frame)
        evaluate(frame);
    ASSERT_NE(findCachedFrame(2), nullptr);

    s.resetRequest = 1;
    evaluate(3);
    EXPECT_EQ(findCachedFrame(2), nullptr) << "a reset clears without the clear request";

    for (int frame = 4; frame <= 5; ++frame)
        evaluate(frame);
    ASSERT_NE(findCachedFrame(4), nullptr);
    // Changing the resolution rebuilds the solver. Evaluating frame 5 again then runs a new
    // simulation, whose first frame is the only one cached.
    s.resolution = 20; // a new grid: the solver is rebuilt and refilled
    evaluate(5);
    EXPECT_EQ(findCachedFrame(4), nullptr);
    EXPECT_NE(findCachedFrame(5), nullptr) << "the new run's first frame";
}

} // namespace
