// Cache playback through the host's mesh request: the numbered file or the single held frame, the status
// line, decimated display buffers, live whitewater slots only, the grid-mismatch flags, the placeholder
// and the live fallback before any frame was shown.
#include "event_capture.h"
#include "fluid_test_support.h"

#include "io/cache_file.h"
#include "object/output/cache_playback.h"
#include "platform/os/text.h"
#include "solver/solver.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The grid the frames are baked on by default: 96 x 96 x 72 cells of 200/96 from (-100, -100, 0),
// a 200 x 200 x 150 box. The grid-mismatch test sets the domain to this grid, so a file written
// with it compares equal.
constexpr GridP kBakedGrid{96, 96, 72, 200.0f / 96.0f, -100.0f, -100.0f, 0.0f};

// A frame of `count` particles at x = index, speed 3 (velocity (0, 3, 4) / ... scaled), and whitewater slots
// of which those at odd indices are free.
struct Frame {
    // Particle w is 20 and velocity w is 0.5. Whitewater position w is -1 on odd slots, which
    // marks them free, and 0.25 on even ones. Whitewater velocity w is i % 6 + 0.5, so slot 4
    // carries 4.5.
    std::vector<float4> positions, velocities, wwPositions, wwVelocities;
    // Particle i sits at x = i, so a display that keeps every k-th particle can be checked from x
    // alone. Every velocity is (0, 3, 4), whose length is 5.
    explicit Frame(int count, int wwSlots = 0) {
        for (int i = 0; i < count; ++i) {
            positions.push_back(make_float4(float(i), 0.0f, 1.0f, 20.0f));
            velocities.push_back(make_float4(0.0f, 3.0f, 4.0f, 0.5f));
        }
        for (int i = 0; i < wwSlots; ++i) {
            wwPositions.push_back(make_float4(float(i), 1.0f, 2.0f, i % 2 ? -1.0f : 0.25f));
            wwVelocities.push_back(make_float4(0.0f, 0.0f, 0.0f, float(i % 6) + 0.5f));
        }
    }
};

// A block of liquid moving at (0, 3, 4), dense enough to be meshed in a 16 x 16 x 12 grid of 12.5 cells.
Frame meshableBlock() {
    // 12 x 12 x 6 = 864 particles, 5 units apart, spanning x and y from -40 to 15 and z from 5 to
    // 30. All of them lie inside kSmallDomain.
    Frame block(0);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            for (int k = 0; k < 6; ++k) {
                block.positions.push_back(
                    make_float4(-40.0f + 5.0f * i, -40.0f + 5.0f * j, 5.0f + 5.0f * k, 20.0f));
                block.velocities.push_back(make_float4(0.0f, 3.0f, 4.0f, 0.5f));
            }
    return block;
}
// The same 200 x 200 x 150 box as kBakedGrid, but in cells of 12.5, coarse enough for
// meshableBlock to be surfaced.
constexpr GridP kSmallDomain{16, 16, 12, 12.5f, -100.0f, -100.0f, 0.0f};

class CachePlaybackTest : public FluidSceneTest {
protected:
    // The folder name joins the process id and the test name, so no two tests or runs share cache
    // files. The base SetUp runs first, so the scene exists before the fluid node is added and the
    // stem is set.
    void SetUp() override {
        FluidSceneTest::SetUp();
        folder =
            fs::temp_directory_path() / ("kfx-playback-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        node = addFluidNode();
        object = fluidOf(node);
        useStem("wave");
    }
    // The folder goes only after the base teardown, once the scene is down.
    void TearDown() override {
        FluidSceneTest::TearDown();
        fs::remove_all(folder);
    }

    // Points the settings' cache stem at the per-test folder and turns playback on. Status texts
    // are then built from this stem, such as "wave_0003.kes" or "wave.kes".
    void useStem(const std::string& name) {
        stem = (folder / name).string();
        kfx::os::copyCut(simSettings().cacheStem, stem);
        simSettings().playFromCache = 1;
    }
    // The writer's problem text is streamed into the failure message, so a write that fails says
    // why.
    static void write(const std::string& path, const Frame& frame, GridP grid = kBakedGrid) {
        CacheFrameView view{grid, frame.positions, frame.velocities, frame.wwPositions, frame.wwVelocities,
                            {}};
        std::string problem;
        ASSERT_TRUE(writeCacheFrameFile(path, view, &problem)) << problem;
    }
    // cacheFramePath gives the numbered file for a frame of the stem, such as wave_0007.kes for
    // frame 7.
    void writeFrame(int frame, const Frame& data, GridP grid = kBakedGrid) {
        write(*cacheFramePath(stem, frame), data, grid);
    }
    // The host's mesh request at the frame's time; playback, or the live fallback, happens inside
    // BuildMesh.
    void show(int frame) { object->BuildMesh(frameTime(frame)); }
    // The status is kept in the settings as UTF-16 and converted here so it compares with UTF-8
    // literals.
    static std::string status() { return kfx::os::fieldToUtf8(simSettings().cacheStatusText); }

    fs::path folder;
    std::string stem;
    INode* node = nullptr;
    KestrineFluidObject* object = nullptr;
};

// Frames 7 and 8 hold different counts, so each shown count proves which file was read. With live
// run on, the hint changes. The validity interval covers only frame 8's time, so any other time
// asks for a new mesh.
TEST_F(CachePlaybackTest, PlaysTheNumberedFrameOfTheTimeAndSaysHowToAdvance) {
    writeFrame(7, Frame(40));
    writeFrame(8, Frame(50));
    show(7);
    EXPECT_EQ(status(),
              "cache: frame 7 -> 40 particles  - press PLAY or drag the time slider, or tick LIVE RUN");
    EXPECT_EQ(simSettings().simulatedParticles, 40);
    EXPECT_EQ(object->displayCount, 40);
    EXPECT_EQ(object->cacheFrameShown, 1);
    simSettings().liveRun = 1;
    show(8);
    EXPECT_EQ(status(), "cache: frame 8 -> 50 particles  (LIVE RUN is advancing time)");
    EXPECT_EQ(object->displayCount, 50);
    EXPECT_EQ(object->ivalid, Interval(frameTime(8), frameTime(8)));
}

// With no numbered file, the stem's single .kes serves frames 0, 3 and 9 alike.
TEST_F(CachePlaybackTest, WithoutTheNumberedFileTheSingleFrameIsHeldOnEveryFrame) {
    write(*cacheSinglePath(stem), Frame(12));
    for (int frame : {0, 3, 9}) {
        show(frame);
        EXPECT_EQ(status(), "cache: wave.kes (ONE frame, held on every frame) -> 12 particles");
        EXPECT_EQ(object->displayCount, 12);
    }
}

TEST_F(CachePlaybackTest, NothingFoundBeforeAnyFrameFallsBackToTheLiveBranch) {
    show(3);
    const std::string expected =
        "cache: wave_0003.kes NOT FOUND, and no single " + stem +
        ".kes either. RUN OFFLINE SIM writes the numbered sequence; SAVE .kes writes one frame.";
    // The status field keeps at most 199 characters, so the long message, which holds the full
    // temp path, is compared cut there.
    EXPECT_EQ(status(), expected.substr(0, 199));
    EXPECT_EQ(object->cacheFrameShown, 0);
    EXPECT_TRUE(isSolverReady()); // the live branch brought the simulation up
}

// Frame 1 holds 4 whitewater slots, of which 0 and 2 are live. Frame 2 is missing, so the counts
// from frame 1, 30 and 2, stay on screen.
TEST_F(CachePlaybackTest, AMissingFrameAfterAShownOneKeepsTheLastFrameOnScreen) {
    writeFrame(1, Frame(30, 4));
    show(1);
    show(2);
    EXPECT_EQ(status().substr(0, 26), "cache: wave_0002.kes NOT F");
    EXPECT_EQ(object->displayCount, 30);
    EXPECT_EQ(object->displayWhitewaterCount, 2);
    EXPECT_EQ(simSettings().simulatedParticles, 30);
}

// A bake stopped early: past its last frame the user still sees that frame as it was shown (its surface,
// not the placeholder), and the log says once that the cache ended there.
TEST_F(CachePlaybackTest, PastTheLastFrameItStaysOnScreenAndTheEndIsSaidOnce) {
    // The surface mesh is on, so the faces carried past the last frame can be counted.
    simSettings().surfaceMesh = 1;
    writeFrame(9, meshableBlock(), kSmallDomain);
    EventCapture capture;
    show(9);
    const int faces = object->mesh.getNumFaces();
    ASSERT_GT(faces, 100);
    for (int frame = 10; frame <= 12; ++frame) {
        SCOPED_TRACE(frame);
        show(frame);
        EXPECT_EQ(object->mesh.getNumFaces(), faces);
        EXPECT_EQ(object->displayCount, 12 * 12 * 6);
    }
    // Counts warnings of the cache's end. Each one must be about frame 10, the first frame past
    // the end, so frames 11 and 12 add none.
    const auto ended = [&] {
        int told = 0;
        for (const EventEntry& e : capture.logged())
            if (std::string(e.message).find("is not in the cache - frame 9, the last one played") !=
                std::string::npos) {
                EXPECT_EQ(e.level, kEventWarn);
                EXPECT_EQ(std::string(e.message).rfind("frame 10 ", 0), 0u) << e.message;
                ++told;
            }
        return told;
    };
    EXPECT_EQ(ended(), 1);
    show(9); // a cached frame again: the next end is news
    show(10);
    EXPECT_EQ(ended(), 2);
    releaseSolver();
}

// Stride is the particle count divided by the clamped display maximum, rounded up; the count is
// the particles divided by the stride, rounded up. For example, 3500 particles with a maximum of
// 1000 gives 3.5, rounded to a stride of 4, and 875 shown. A maximum of 10 is raised to 1000 and
// gives the same result.
TEST_F(CachePlaybackTest, DisplayTakesEveryKthParticleWithItsSpeed) {
    struct Case {
        const char* name;
        int particles;
        int displayMax; // clamped to 1,000 .. 300,000,000
        int expectedCount;
        int expectedStride;
    };
    const Case cases[] = {
        {"fits", 900, 1000, 900, 1},
        {"below the 1,000 floor", 3500, 10, 875, 4},
        {"stride rounds up", 3500, 1000, 875, 4},
        {"exact multiple", 4000, 2000, 2000, 2},
    };
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simSettings().displayMax = c.displayMax;
        writeFrame(frame, Frame(c.particles));
        show(frame++);
        ASSERT_EQ(object->displayCount, c.expectedCount);
        const float4 last = object->displayParticles.data()[c.expectedCount - 1];
        // The last shown particle is source index (count - 1) * stride, and its x equals that
        // index.
        EXPECT_EQ(last.x, float((c.expectedCount - 1) * c.expectedStride));
        EXPECT_FLOAT_EQ(last.w, 5.0f); // |(0, 3, 4)|
    }
}

// Of the 7 slots, 0, 2, 4 and 6 are live, so the third shown is slot 4: x is 4 and w is 4.5.
TEST_F(CachePlaybackTest, OnlyLiveWhitewaterSlotsAreShownAndOnlyWithWhitewaterOn) {
    writeFrame(0, Frame(10, 7)); // slots 0, 2, 4, 6 live
    show(0);
    ASSERT_EQ(object->displayWhitewaterCount, 4);
    const float4 third = object->displayWhitewater.data()[2];
    EXPECT_EQ(third.x, 4.0f);
    EXPECT_EQ(third.w, 4.5f); // the slot velocity's class + life
    simSettings().showWW = 0;
    show(0);
    EXPECT_EQ(object->displayWhitewaterCount, 0);
}

// One more layer or a 2% larger cell is flagged. The origin must be within half a cell: a shift of
// 0.6 cells is flagged, 0.4 cells is not. Only on a mismatch are the file's nz and cell size
// reported. cacheGridZ always stays the domain's 72.
TEST_F(CachePlaybackTest, AGridOtherThanTheDomainsIsShownAndFlagged) {
    struct Case {
        const char* name;
        GridP file;
        bool mismatch;
    };
    GridP deeper = kBakedGrid, coarser = kBakedGrid, shifted = kBakedGrid, nudged = kBakedGrid;
    deeper.nz = 73;
    coarser.h *= 1.02f;
    shifted.ox += 0.6f * kBakedGrid.h;
    nudged.oy += 0.4f * kBakedGrid.h;
    const Case cases[] = {
        {"same grid", kBakedGrid, false},
        {"one more layer", deeper, true},
        {"cell 2% larger", coarser, true},
        {"origin shifted 0.6 cells", shifted, true},
        {"origin within half a cell", nudged, false},
    };
    object->builtGrid.grid = kBakedGrid;
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFrame(frame, Frame(20), c.file);
        show(frame++);
        const SimSettings& s = simSettings();
        EXPECT_EQ(object->displayCount, 20);
        EXPECT_EQ(s.cacheDomainMismatch, c.mismatch ? 1 : 0);
        EXPECT_EQ(s.cacheGridZ, 72);
        if (c.mismatch) {
            EXPECT_EQ(s.cacheGridNZ, c.file.nz);
            EXPECT_EQ(s.cacheCellSize, c.file.h);
        }
    }
}

// Resolution 16 over the 200-wide domain gives cells of 12.5. The solver is therefore built on
// exactly the file's grid, so no mismatch is raised and all 30 particles load.
TEST_F(CachePlaybackTest, ToResimulateTheFrameGoesIntoASolverBuiltForTheDomain) {
    SimSettings& s = simSettings();
    s.resolution = 16; // 200 x 200 x 150 in cells of 12.5
    s.maxParticles = 1000;
    s.wwMax = 1000;
    s.fillFollowRes = 0;
    s.resimWW = 1;
    const GridP domain{16, 16, 12, 12.5f, -100.0f, -100.0f, 0.0f};
    writeFrame(0, Frame(30), domain);
    show(0);
    EXPECT_TRUE(isSolverReady());
    EXPECT_EQ(object->builtGrid.grid.nz, 12);
    EXPECT_EQ(s.cacheDomainMismatch, 0);
    EXPECT_EQ(s.cacheGridZ, 12);
    EXPECT_EQ(object->displayCount, 30);
    EXPECT_EQ(getParticleCount(), 30);
    EXPECT_EQ(s.resimState, 30); // no whitewater in the file: one frame re-simulated it
    // The file now has one more layer than the domain's solver grid, so the mismatch flag and the
    // file's nz are reported.
    GridP other = domain;
    other.nz = 13;
    writeFrame(1, Frame(30), other);
    show(1);
    EXPECT_EQ(s.cacheDomainMismatch, 1);
    EXPECT_EQ(s.cacheGridNZ, 13);
    // Whitewater baked into the file is taken as it is.
    writeFrame(2, Frame(25, 6), domain);
    show(2);
    EXPECT_EQ(getParticleCount(), 25);
    EXPECT_EQ(s.resimState, 25);
    EXPECT_EQ(
        status(),
        "cache: frame 2 -> 25 particles + 6 whitewater FROM THE FILE (already baked - resim not needed)");
    releaseSolver();
}

// Map channel 1 stores each vertex's velocity. Vertices with no particle nearby stay at zero; the
// others must carry (0, 3, 4), and they must be more than half of all vertices.
TEST_F(CachePlaybackTest, APlayedSurfaceCarriesTheVelocityInMapChannelOneAsALiveOneDoes) {
    simSettings().surfaceMesh = 1;
    writeFrame(0, meshableBlock(), kSmallDomain);
    show(0);
    const Mesh& mesh = object->mesh;
    ASSERT_GT(mesh.numFaces, 0);
    ASSERT_TRUE(mesh.mapSupport(1));
    const MeshMap& channel = mesh.Map(1);
    ASSERT_EQ(channel.vnum, mesh.numVerts);
    ASSERT_EQ(channel.fnum, mesh.numFaces);
    int moving = 0;
    for (int v = 0; v < channel.vnum; ++v) {
        if (channel.tv[v] == Point3(0.0f, 0.0f, 0.0f)) continue; // no particle near
        EXPECT_TRUE(channel.tv[v].Equals(Point3(0.0f, 3.0f, 4.0f), 1e-4f)) << v;
        ++moving;
    }
    EXPECT_GT(moving, channel.vnum / 2);
    releaseSolver();
}

// With no domain grid built yet, no comparison is made: a file 10 cells wide raises no flag and
// reports no grid.
TEST_F(CachePlaybackTest, NoDomainGridYetMeansNoComparison) {
    GridP other = kBakedGrid;
    other.nx = 10;
    writeFrame(0, Frame(5), other);
    show(0);
    EXPECT_EQ(simSettings().cacheDomainMismatch, 0);
    EXPECT_EQ(simSettings().cacheGridX, 0);
}

// The placeholder spans the domain's half widths, 20 and 10, in x and y and its height of 10 from
// z = 0. It uses 8 vertices and 2 faces in smoothing group 1 with every edge visible.
TEST_F(CachePlaybackTest, TheMeshIsThePlaceholderOrEmptyWhenRenderingParticles) {
    writeFrame(0, Frame(5));
    simSettings().domX = 40.0f;
    simSettings().domY = 20.0f;
    simSettings().domZ = 10.0f;
    show(0);
    ASSERT_EQ(object->mesh.getNumVerts(), 8);
    ASSERT_EQ(object->mesh.getNumFaces(), 2);
    EXPECT_EQ(object->mesh.getVert(2), Point3(20.0f, 10.0f, 0.0f));
    EXPECT_EQ(object->mesh.getVert(4), Point3(-20.0f, -10.0f, 10.0f));
    const Face& second = object->mesh.faces[1];
    EXPECT_EQ(second.getVert(0), 0u);
    EXPECT_EQ(second.getVert(1), 2u);
    EXPECT_EQ(second.getVert(2), 3u);
    EXPECT_EQ(second.getSmGroup(), 1u);
    EXPECT_EQ(second.flags & EDGE_ALL, DWORD(EDGE_ALL));

    // When rendering particles the mesh is empty, unless the domain box is asked for.
    object->renderMode = 1;
    show(0);
    EXPECT_EQ(object->mesh.getNumVerts(), 0);
    simSettings().renderDomainBox = 1;
    show(0);
    EXPECT_EQ(object->mesh.getNumVerts(), 8);
}

// A file whose content stops after a short text cannot be read. It is logged as an error naming
// the file, then a warning that the live simulation runs instead, and the status reads as not
// found.
TEST_F(CachePlaybackTest, ADamagedFileIsRefusedAndLoggedNotShown) {
    const std::string path = *cacheFramePath(stem, 0);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fputs("KESF but nothing after", file);
    std::fclose(file);
    openEventSession();
    show(0);
    EXPECT_EQ(object->cacheFrameShown, 0);
    EXPECT_EQ(status().substr(0, 31), "cache: wave_0000.kes NOT FOUND,");
    const std::vector<EventEntry> ring = readEventRing();
    const auto logged = [&](const char* text) {
        return std::find_if(ring.begin(), ring.end(), [text](const EventEntry& e) {
            return std::string(e.tag) == "cache" && std::string(e.message).find(text) != std::string::npos;
        });
    };
    const auto refusal = logged("wave_0000.kes");
    ASSERT_NE(refusal, ring.end());
    EXPECT_EQ(refusal->level, kEventError) << "the frame asked for cannot be shown";
    const auto fallback = logged("frame 0 is not in the cache - the live simulation runs instead");
    ASSERT_NE(fallback, ring.end());
    EXPECT_EQ(fallback->level, kEventWarn);
}

// The name is split at either kind of separator. Without one, the whole text is the name.
TEST_F(CachePlaybackTest, TheFileNameIsWhatFollowsTheLastSeparator) {
    EXPECT_EQ(cacheFileName("C:\\sim\\wave_0007.kes"), "wave_0007.kes");
    EXPECT_EQ(cacheFileName("/tmp/sim/wave.kes"), "wave.kes");
    EXPECT_EQ(cacheFileName("wave"), "wave");
}

// Both turning playback off and an empty stem lead to the live branch, which brings the solver up.
TEST_F(CachePlaybackTest, PlaybackOffOrWithoutAStemIsTheLiveBranch) {
    writeFrame(0, Frame(5));
    simSettings().playFromCache = 0;
    show(0);
    EXPECT_EQ(object->cacheFrameShown, 0);
    simSettings().playFromCache = 1;
    simSettings().cacheStem[0] = u'\0';
    show(0);
    EXPECT_EQ(object->cacheFrameShown, 0);
    EXPECT_TRUE(isSolverReady());
}

} // namespace
