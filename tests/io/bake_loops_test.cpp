// The bake loops on a live fluid domain in the host scene: the overwrite question, progress and Esc, the
// settings they borrow, hidden domains, stems beside dotted folders, layer files, the whitewater re-bake
// that keeps the cache's liquid byte for byte, and a bake played back bit for bit without a step.
#include "object/bakes/bake_loops.h"
#include "object/bakes/offline_sim.h"

#include "io/cache_file.h"
#include "io/file_stem.h"
#include "tests/io/bake_folder_test.h"
#include "tests/io/prt_reader.h"
#include "tests/object/event_capture.h"
#include "tests/time_limit.h"
#include "tests/write_failures.h"

#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// A cache frame file cut into its sections, as the format lays them out.
struct FrameSections {
    std::string grid;       // magic, version and grid: bytes 0 to 36
    std::string particles;  // N, then the positions and velocities
    std::string whitewater; // W, then the slots
    std::string ids;        // "KID1", N and the ids; empty when absent
    int slots = 0;
};

FrameSections sectionsOf(const fs::path& file) {
    const std::string bytes = fileText(file);
    FrameSections s;
    if (bytes.size() < 44) return s;
    std::int32_t n = 0;
    std::memcpy(&n, bytes.data() + 36, 4);
    std::memcpy(&s.slots, bytes.data() + 40, 4);
    const std::size_t liquidEnd = 44 + 32 * std::size_t(n),
                      whitewaterEnd = liquidEnd + 32 * std::size_t(s.slots);
    s.grid = bytes.substr(0, 36);
    s.particles = bytes.substr(36, 4) + bytes.substr(44, liquidEnd - 44);
    s.whitewater = bytes.substr(40, 4) + bytes.substr(liquidEnd, whitewaterEnd - liquidEnd);
    s.ids = bytes.substr(std::min(whitewaterEnd, bytes.size()));
    return s;
}

// The live slots of a frame's whitewater block, in slot order.
std::vector<float4> liveSlots(const fs::path& file) {
    std::vector<float4> p, v, wp, wv, live;
    int slots = 0;
    readCacheFrame(file.string(), p, v, wp, wv, slots, nullptr, nullptr);
    for (int i = 0; i < slots; ++i)
        if (wp[std::size_t(i)].w >= 0.0f)
            live.push_back(wp[std::size_t(i)]), live.push_back(wv[std::size_t(i)]);
    return live;
}

class BakeLoopsTest : public BakeFolderTest {
protected:
    static void touch(const fs::path& file) { std::ofstream(file) << "x"; }
    // A cache of frames 0..last of the small domain, baked quietly.
    int bakeCache(const std::string& name, int last) {
        const QuietModeScope quiet;
        return bakeSequence(stem(name) + ".kes", 0, last, kBakeFormatCache);
    }
};

TEST(FileStemTest, ExtensionsAreCutFromTheFileNameOnly) {
    struct Case {
        const char* path;
        const char* stem;
        const char* extension;
    };
    for (const Case& c : {
             Case{"C:\\sim\\wave.kes", "C:\\sim\\wave", ".kes"},
             Case{"C:\\shots.v2\\water", "C:\\shots.v2\\water", ""},
             Case{"/shots.v2/water", "/shots.v2/water", ""},
             Case{"/shots.v2/water.take.3.prt", "/shots.v2/water.take.3", ".prt"},
             Case{"shots.v2\\water.prt", "shots.v2\\water", ".prt"},
             Case{"wave", "wave", ""},
             Case{"wave.", "wave", "."},
         }) {
        SCOPED_TRACE(c.path);
        const StemAndExtension split = splitExtension(c.path);
        EXPECT_EQ(split.stem, c.stem);
        EXPECT_EQ(split.extension, c.extension);
    }
}

TEST_F(BakeLoopsTest, OverwriteQuestionCountsEachExistingFrameOnce) {
    const std::string s = stem("w");
    touch(frameFile("w", 3));
    touch(frameFile("w", 7));
    touch(frameFile("w", 3, "prt"));
    touch(frameFile("w", 5, "prt"));
    touch(frameFile("w", 12)); // outside the range
    EXPECT_TRUE(confirmOverwrite(stem("none"), 0, 9, kBakeBothFiles));
    EXPECT_TRUE(confirmOverwrite(s, 9, 0, kBakeCacheFiles));
    EXPECT_TRUE(kfx::win32::messageBoxCalls().empty()) << "nothing to overwrite, nothing asked";

    EXPECT_FALSE(confirmOverwrite(s, 0, 9, kBakeCacheFiles)) << "closed without choosing: No";
    kfx::win32::queueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(confirmOverwrite(s, 0, 9, kBakeCacheFiles));
    kfx::win32::queueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(confirmOverwrite(s, 0, 9, kBakeBothFiles));
    kfx::win32::queueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(confirmOverwrite(s, 0, 5, kBakeParticleFiles));
    const auto& calls = kfx::win32::messageBoxCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].text, "2 file(s) from a previous bake already exist in this range.\n\n" + s +
                                 "_0000 ... " + s +
                                 "_0009\n\nBaking now OVERWRITES them. This cannot be undone.\n\nContinue?");
    EXPECT_EQ(calls[0].caption, "KestrineFX - overwrite existing bake?");
    EXPECT_EQ(calls[0].type, UINT(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(calls[2].text.substr(0, 10), "3 file(s) ");
    EXPECT_EQ(calls[3].text.substr(0, 10), "2 file(s) ");
    // Declined (closed without choosing): nothing baked, the earlier bake untouched.
    EXPECT_EQ(bakeSequence(s + ".kes", 0, 9, kBakeFormatCache), 0);
    EXPECT_EQ(fileText(frameFile("w", 3)), "x");
    EXPECT_FALSE(fs::exists(frameFile("w", 0)));

    // Layer files count one by one, whatever their class; the layer bake asks before it writes.
    touch(folder / "w_foam_0002.prt");
    touch(folder / "w_mist_0002.prt");
    touch(folder / "w_spray_0004.prt");
    kfx::win32::queueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(confirmOverwrite(s, 0, 3, kBakeLayerFiles));
    EXPECT_EQ(calls.back().text.substr(0, 10), "2 file(s) ");
    EXPECT_EQ(bakeLayerSequence(s + ".prt", 0, 9), 0) << "declined";
    EXPECT_EQ(fileText(folder / "w_foam_0002.prt"), "x");
    EXPECT_EQ(calls.back().text.substr(0, 10), "3 file(s) ");

    kfx::win32::clearPromptRecords();
    const QuietModeScope quiet;
    EXPECT_TRUE(confirmOverwrite(s, 0, 9, kBakeCacheFiles));
    EXPECT_TRUE(confirmOverwrite(s, 0, 9, kBakeLayerFiles));
    EXPECT_TRUE(kfx::win32::messageBoxCalls().empty());
}

TEST_F(BakeLoopsTest, SequenceBakeShowsProgressAndRestoresTheSettings) {
    SimSettings& s = simSettings();
    s.liveRun = 1;
    s.simWithTimeline = 0;
    EXPECT_EQ(bakeSequence(stem("seq") + ".kes", 0, 1, kBakeFormatCache), 2);
    EXPECT_EQ(progressTexts(), (std::vector<std::string>{
                                   "start KestrineFluid: baking sequence",
                                   "0 KestrineFluid: frame 1 of 2  (0%)  -  Esc = stop",
                                   "50 KestrineFluid: frame 1 of 2  (50%)  -  1 written",
                                   "50 KestrineFluid: frame 2 of 2  (50%)  -  Esc = stop",
                                   "100 KestrineFluid: frame 2 of 2  (100%)  -  2 written",
                                   "end",
                               }));
    EXPECT_EQ(s.liveRun, 1);
    EXPECT_EQ(s.simWithTimeline, 0);
    std::vector<float4> p, v, wp, wv;
    int slots = 0;
    EXPECT_EQ(readCacheFrame(frameFile("seq", 1).string(), p, v, wp, wv, slots, nullptr, nullptr),
              kLayerParticles);

    // Quiet: no question about the two files, no bar, and still the text after each frame.
    kfx::max::clearProgressRecord();
    const QuietModeScope quiet;
    EXPECT_EQ(bakeSequence(stem("seq"), 0, 1, kBakeFormatCache), 2);
    EXPECT_TRUE(kfx::win32::messageBoxCalls().empty());
    EXPECT_EQ(progressTexts(), (std::vector<std::string>{
                                   "50 KestrineFluid: frame 1 of 2  (50%)  -  1 written",
                                   "100 KestrineFluid: frame 2 of 2  (100%)  -  2 written",
                               }));
    EXPECT_EQ(bakeSequence(stem("seq"), 3, 2, kBakeFormatCache), 0) << "first frame after the last";
    EXPECT_EQ(bakeSequence(stem("other"), 0, 1, 2), 0) << "neither cache nor particle files";
    EXPECT_FALSE(fs::exists(frameFile("other", 0)));
}

TEST_F(BakeLoopsTest, EscStopsTheBakeAndIsReset) {
    SimSettings& s = simSettings();
    s.liveRun = 1;
    s.simWithTimeline = 0;
    // Esc during the third update: the one that opens frame 2, before its time is set.
    kfx::max::pressEscAtProgressUpdate(3);
    EXPECT_EQ(bakeSequence(stem("esc"), 0, 3, kBakeFormatCache), 1);
    EXPECT_TRUE(fs::exists(frameFile("esc", 0)));
    EXPECT_FALSE(fs::exists(frameFile("esc", 1)));
    EXPECT_FALSE(GetCOREInterface()->GetCancel());
    EXPECT_EQ(s.liveRun, 1);
    EXPECT_EQ(s.simWithTimeline, 0);
    EXPECT_EQ(progressTexts().back(), "end");
}

// A folder that takes no more files (here every write past 64 KiB fails, as on a full disk) stops the bake at
// the first frame it cannot write, rather than simulate every later frame for nothing, and says so; the
// probe of the folder leaves nothing behind.
TEST_F(BakeLoopsTest, AFolderThatTakesNoMoreStopsTheBakeAtTheFirstFrame) {
    EXPECT_EXIT(underFileSizeLimit(64 << 10, folder,
                                   [&]() -> const char* {
                                       const EventCapture capture;
                                       if (bakeSequence(stem("full") + ".kes", 0, 9, kBakeFormatCache) != 0)
                                           return "a frame was written";
                                       const std::vector<std::string> progress{
                                           "start KestrineFluid: baking sequence",
                                           "0 KestrineFluid: frame 1 of 10  (0%)  -  Esc = stop", "end"};
                                       if (progressTexts() != progress) return "the bake went past frame 0";
                                       static std::string said;
                                       for (const EventEntry& e : capture.logged())
                                           said += std::to_string(e.level) + " " + e.message + "\n";
                                       if (said.find("2 stopped at frame 0: its folder takes no file of a "
                                                     "frame's size (File too large) - frames 0 to 9 not "
                                                     "written\n") == std::string::npos)
                                           return said.c_str();
                                       return temporaryFilesIn(folder).empty() ? nullptr : "a file was left";
                                   }),
                ::testing::ExitedWithCode(0), "");
}

// A file refused on its own - a read-only frame of an earlier bake - fails that frame alone: the bake goes
// on.
TEST_F(BakeLoopsTest, AFrameFileRefusedOnItsOwnLetsTheBakeGoOn) {
    touch(frameFile("ro", 1));
    fs::permissions(frameFile("ro", 1), fs::perms::owner_read);
    const EventCapture capture;
    EXPECT_EQ(bakeCache("ro", 3), 3);
    EXPECT_EQ(fileText(frameFile("ro", 1)), "x");
    for (const EventEntry& e : capture.logged())
        EXPECT_EQ(std::string(e.message).find("stopped"), std::string::npos) << e.message;
}

// The host asking running work to stop (kfx on Ctrl+C or a termination request) stops every loop in quiet
// mode too, where no bar offers Esc - here before the first frame, during the run-up from frame 0 - and the
// loop says where it stopped.
TEST_F(BakeLoopsTest, AStopRequestEndsEveryLoopInQuietModeAndIsSaid) {
    ASSERT_EQ(bakeCache("c", 3), 4); // the cache the whitewater bake rewrites
    const QuietModeScope quiet;
    struct Case {
        const char* name;
        std::function<int()> run;
        const char* said;
    };
    const Case cases[] = {
        {"sequence", [&] { return bakeSequence(stem("s") + ".kes", 2, 3, kBakeFormatCache); },
         "stopped as asked before frame 2: 0 file(s) written, frames 2 to 3 not written"},
        {"layers", [&] { return bakeLayerSequence(stem("l") + ".prt", 2, 3); },
         "stopped as asked before frame 2: 0 file(s) written, frames 2 to 3 not written"},
        {"offline", [&] { return runOfflineSim(stem("o") + ".kes", 2, 3, kBakeCacheFiles); },
         "stopped as asked before frame 2: 0 file(s) written, frames 2 to 3 not written"},
        {"whitewater", [&] { return bakeWhitewaterIntoCache(stem("c"), 2, 3); },
         "stopped as asked before frame 2: 0 file(s) written, frames 2 to 3 not written"},
    };
    kfx::max::setStopRequest([] { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EventCapture capture;
        EXPECT_EQ(c.run(), 0);
        const std::vector<EventEntry> logged = capture.logged();
        ASSERT_FALSE(logged.empty());
        EXPECT_STREQ(logged.back().message, c.said);
        EXPECT_EQ(logged.back().level, kEventWarn);
    }
    kfx::max::setStopRequest(nullptr);
    EXPECT_FALSE(GetCOREInterface()->GetCancel()) << "the request ends with the host's";
}

TEST_F(BakeLoopsTest, HiddenDomainBakesEveryFrameBesideADottedFolder) {
    node_->Hide(TRUE);
    fs::create_directories(folder / "shots.v2");
    const unsigned before = steps();
    {
        const QuietModeScope quiet;
        // No extension in the file name: the dot of the folder is not one.
        EXPECT_EQ(bakeSequence((folder / "shots.v2" / "water").string(), 0, 3, kBakeFormatCache), 4);
    }
    EXPECT_EQ(steps() - before, 4u) << "each frame simulated once";
    for (int frame = 0; frame <= 3; ++frame)
        EXPECT_TRUE(fs::exists(folder / "shots.v2" / ("water_000" + std::to_string(frame) + ".kes")))
            << frame;
    EXPECT_NE(sectionsOf(folder / "shots.v2" / "water_0001.kes").particles,
              sectionsOf(folder / "shots.v2" / "water_0002.kes").particles);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "nothing was written beside the dotted folder";
}

TEST_F(BakeLoopsTest, ParticleSequenceWritesTheLiquidAsPrt) {
    // Cache files of the range are not particle files: a particle bake asks nothing about them.
    touch(frameFile("liquid", 1));
    EXPECT_EQ(bakeSequence(stem("liquid") + ".prt", 0, 1, kBakeFormatParticles), 2);
    EXPECT_TRUE(kfx::win32::messageBoxCalls().empty());
    for (int frame = 0; frame <= 1; ++frame) {
        const PrtRead prt = readPrt(frameFile("liquid", frame, "prt"));
        ASSERT_EQ(prt.error, "") << frame;
        EXPECT_EQ(prt.count, kLayerParticles);
        EXPECT_EQ(prt.channels.size(), 10u);
    }
}

// Replaces the pool with three foam particles after every redraw, so the frame's whitewater is known.
class FoamOnly : public RedrawViewsCallback {
public:
    void proc(Interface*) override {
        const std::vector<float4> p(3, make_float4(5.0f, 5.0f, 5.0f, 0.5f)), v(3, make_float4(0, 0, 1, 0.5f));
        uploadWhitewater(p.data(), v.data(), 3);
    }
};

TEST_F(BakeLoopsTest, LayerFrameWithOnlyFoamWritesOneFile) {
    SimSettings& s = simSettings();
    s.wwEnable = 1;
    s.wwMax = 65536;
    FoamOnly foam;
    GetCOREInterface()->RegisterRedrawViewsCallback(&foam);
    int written = 0;
    {
        const QuietModeScope quiet;
        written = bakeLayerSequence(stem("layers") + ".prt", 0, 1);
    }
    GetCOREInterface()->UnRegisterRedrawViewsCallback(&foam);
    EXPECT_EQ(written, 2);
    for (int frame = 0; frame <= 1; ++frame) {
        const PrtRead prt = readPrt(folder / ("layers_foam_000" + std::to_string(frame) + ".prt"));
        ASSERT_EQ(prt.error, "");
        EXPECT_EQ(prt.count, 3);
        EXPECT_EQ(prt.channel("LifeSpan")->offset, 28);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

class WhitewaterRebakeTest : public BakeLoopsTest {
protected:
    // A four-frame cache without whitewater; the solver released, as in a new session.
    void SetUp() override {
        BakeLoopsTest::SetUp();
        simSettings().wwEnable = 0;
        simSettings().waveMode = 1; // ring waves: a layer at rest would give the re-bake no whitewater
        simSettings().waveAmp = 40.0f;
        ASSERT_EQ(bakeCache("c", 3), 4);
        for (int frame = 0; frame <= 3; ++frame)
            before.push_back(sectionsOf(frameFile("c", frame)));
        releaseSolver();
        simSettings().wwEnable = 1;
        simSettings().wwMax = 65536;
    }
    int rebake(int first, int last) {
        const QuietModeScope quiet;
        return bakeWhitewaterIntoCache(stem("c"), first, last);
    }
    std::vector<FrameSections> before;
};

TEST_F(WhitewaterRebakeTest, KeepsTheLiquidByteForByteAndWritesOnlyWhitewater) {
    const unsigned stepsBefore = steps();
    EXPECT_EQ(rebake(0, 3), 4);
    EXPECT_EQ(steps() - stepsBefore, 4u);
    ASSERT_TRUE(isSolverReady()) << "the solver built from the cache stays";
    SolverConfig config{};
    getSolverConfig(config);
    EXPECT_EQ(config.grid.nx, 16);
    EXPECT_EQ(config.keepIds, 1);
    EXPECT_EQ(config.whitewaterCapacity, 65536);
    bool newWhitewater = false;
    for (int frame = 0; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        const FrameSections after = sectionsOf(frameFile("c", frame));
        EXPECT_EQ(after.grid, before[std::size_t(frame)].grid);
        EXPECT_EQ(after.particles, before[std::size_t(frame)].particles);
        EXPECT_EQ(after.ids, before[std::size_t(frame)].ids);
        EXPECT_FALSE(after.ids.empty());
        EXPECT_EQ(after.slots, getWhitewaterSlots()) << "the block is the pool's window";
        newWhitewater = newWhitewater || !liveSlots(frameFile("c", frame)).empty();
    }
    EXPECT_TRUE(newWhitewater) << "the re-bake made whitewater";
    // The step moved the solver's particles; none of that reached the files.
    std::vector<float4> p, v, wp, wv;
    int w = 0;
    ASSERT_EQ(readCacheFrame(frameFile("c", 3).string(), p, v, wp, wv, w, nullptr, nullptr), kLayerParticles);
    EXPECT_NE(std::memcmp(positions().data(), p.data(), p.size() * sizeof(float4)), 0);
}

// The pool carries over from frame to frame: a re-bake of frames 2 and 3 simulates frames 0 and 1 first
// and writes what the whole shot's re-bake wrote.
TEST_F(WhitewaterRebakeTest, ASubRangeWritesWhatTheWholeShotWrote) {
    // The two re-bakes compare exactly: under the GPU-fault mode the blocks keep their fixed order, or the
    // whitewater's slot claims would follow a different shuffle in each.
    kfxsim::GpuFaults fixedOrder = kfxsim::gpuFaults();
    fixedOrder.shuffleOrder = false;
    kfxsim::setGpuFaults(fixedOrder);
    ASSERT_EQ(rebake(0, 3), 4);
    const std::vector<float4> whole[] = {liveSlots(frameFile("c", 2)), liveSlots(frameFile("c", 3))};
    ASSERT_FALSE(whole[0].empty());
    const unsigned stepsBefore = steps();
    EXPECT_EQ(rebake(2, 3), 2);
    EXPECT_EQ(steps() - stepsBefore, 4u);
    for (int frame = 2; frame <= 3; ++frame) {
        const std::vector<float4> part = liveSlots(frameFile("c", frame));
        ASSERT_EQ(part.size(), whole[frame - 2].size()) << frame;
        EXPECT_EQ(std::memcmp(part.data(), whole[frame - 2].data(), part.size() * sizeof(float4)), 0)
            << frame;
    }
}

TEST_F(WhitewaterRebakeTest, AFailedRewriteKeepsThatFrameAndTheRestGoOn) {
    const std::string good = fileText(frameFile("c", 1));
    leaveNoRoomForATemporaryName(frameFile("c", 1));
    EXPECT_EQ(rebake(0, 3), 3);
    EXPECT_EQ(fileText(frameFile("c", 1)), good);
    EXPECT_TRUE(temporaryFilesIn(frameFile("c", 1).parent_path()).empty());
    EXPECT_EQ(sectionsOf(frameFile("c", 2)).particles, before[2].particles);
}

TEST_F(WhitewaterRebakeTest, AsksUnlessQuietAndNoLeavesTheCache) {
    const std::string s = stem("c");
    EXPECT_EQ(bakeWhitewaterIntoCache(s, 0, 3), 0);
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].text,
              "This rewrites frames 0 to 3 of\n\n" + s +
                  "_####.kes\n\nThe fluid in them is preserved. Any whitewater already in them is REPLACED."
                  "\n\nContinue?");
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].caption, "KestrineFX - bake whitewater into the cache?");
    for (int frame = 0; frame <= 3; ++frame)
        EXPECT_EQ(sectionsOf(frameFile("c", frame)).whitewater, before[std::size_t(frame)].whitewater);
    kfx::win32::queueMessageBoxAnswer(IDYES);
    kfx::max::clearProgressRecord();
    EXPECT_EQ(bakeWhitewaterIntoCache(s, 0, 1), 2);
    EXPECT_EQ(progressTexts().front(), "start KestrineFluid: baking whitewater");
    EXPECT_EQ(progressTexts()[1], "0 WHITEWATER BAKE: frame 1 of 2  (0%)   Esc = stop");
}

TEST_F(WhitewaterRebakeTest, FramesBeyondTheHostsClockAreRefusedAtOnce) {
    EventCapture capture;
    int rewritten = -1;
    runWithHangLimit("a re-bake to frame 1e9", [&] { rewritten = rebake(0, 1000000000); });
    EXPECT_EQ(rewritten, 0);
    const std::vector<EventEntry> logged = capture.logged();
    ASSERT_FALSE(logged.empty());
    EXPECT_STREQ(logged.back().message,
                 "frames 0 to 1000000000 lie outside the host's time range - nothing baked");
    for (int frame = 0; frame <= 3; ++frame)
        EXPECT_EQ(sectionsOf(frameFile("c", frame)).whitewater, before[std::size_t(frame)].whitewater);
}

TEST_F(WhitewaterRebakeTest, EscStopsAfterTheFramesDone) {
    kfx::win32::queueMessageBoxAnswer(IDYES);
    kfx::max::clearProgressRecord();
    kfx::max::pressEscAtProgressUpdate(2); // as frame 1 opens
    EXPECT_EQ(bakeWhitewaterIntoCache(stem("c"), 0, 3), 1);
    EXPECT_FALSE(GetCOREInterface()->GetCancel());
    EXPECT_EQ(progressTexts().back(), "end");
    EXPECT_NE(sectionsOf(frameFile("c", 0)).whitewater, before[0].whitewater);
    for (int frame = 1; frame <= 3; ++frame)
        EXPECT_EQ(sectionsOf(frameFile("c", frame)).whitewater, before[std::size_t(frame)].whitewater)
            << frame;
}

TEST_F(WhitewaterRebakeTest, RefusesWhatNoSolverCanBeBuiltFor) {
    std::string bytes = fileText(frameFile("c", 0));
    const std::int32_t tooMany = 5000; // cells along x: more than any grid of ours
    std::memcpy(bytes.data() + 8, &tooMany, 4);
    for (int frame = 0; frame <= 3; ++frame)
        std::ofstream(frameFile("foreign", frame), std::ios::binary) << bytes;
    struct Case {
        const char* name;
        std::string stem;
        std::string status;
    };
    for (const Case& c : {
             Case{"Missing", stem("gone"), "bake: no readable .kes frame between 0 and 3 at that path"},
             Case{"ForeignGrid", stem("foreign"),
                  "bake: no readable .kes frame between 0 and 3 at that path"},
         }) {
        SCOPED_TRACE(c.name);
        const QuietModeScope quiet;
        EXPECT_EQ(bakeWhitewaterIntoCache(c.stem, 0, 3), 0);
        EXPECT_EQ(kfx::os::fieldToUtf8(simSettings().statusText), c.status);
        EXPECT_FALSE(isSolverReady());
    }
    EXPECT_EQ(fileText(frameFile("foreign", 0)), bytes);
    const QuietModeScope quiet;
    EXPECT_EQ(bakeWhitewaterIntoCache("", 0, 3), 0);
    EXPECT_EQ(bakeWhitewaterIntoCache(stem("c"), 3, 0), 0);
}

TEST_F(WhitewaterRebakeTest, StopsAtACacheOfAnotherGrid) {
    // A cache written for 128 x 64 x 96 cells, over a domain of 96 x 48 x 72.
    const std::vector<float4> p(10, make_float4(1, 1, 1, 0)), v(10, make_float4(0, 0, 0, 0.5f));
    ASSERT_TRUE(
        writeCacheFrameFile(frameFile("big", 0).string(), {{128, 64, 96, 1.0f, 0, 0, 0}, p, v, {}, {}, {}}));
    const std::string written = fileText(frameFile("big", 0));
    SolverConfig config{};
    config.grid = {96, 48, 72, 1.0f, 0, 0, 0};
    config.maxParticles = 1000;
    config.whitewaterCapacity = 1000;
    ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
    const QuietModeScope quiet;
    EXPECT_EQ(bakeWhitewaterIntoCache(stem("big"), 0, 3), 0);
    EXPECT_EQ(kfx::os::fieldToUtf8(simSettings().statusText),
              "bake STOPPED: big_0000.kes was written for 128x64x96 and this domain is 96x48x72");
    EXPECT_EQ(fileText(frameFile("big", 0)), written);
}

TEST_F(BakeLoopsTest, ABakePlaysBackBitForBitWithoutAStep) {
    SimSettings& s = simSettings();
    s.wwEnable = 1;
    s.wwMax = 65536;
    s.waveMode = 1; // ring waves: a layer at rest would make no whitewater to compare
    s.waveAmp = 40.0f;
    s.surfaceMesh = 1; // playback then pushes each frame into the solver to mesh it
    const auto call = [](const std::string& text) {
        const kfx::max::CallOutcome outcome = kfx::max::callCoreFunction(text, 0);
        EXPECT_TRUE(outcome.ok) << outcome.error;
        return outcome.result;
    };
    const std::string baked = stem("baked"), replayed = stem("replayed");
    EXPECT_EQ(call("KestrineFluidEngine.exportSequence \"" + baked + ".kes\" 0 4 1"), "5");
    EXPECT_EQ(quietModeFlag(), 0) << "the script's quiet mode ends with the call";

    // A new session plays the cache; baking what it shows writes the same frames again.
    releaseSolver();
    liveTimeline() = LiveTimeline{};
    EXPECT_EQ(call("KestrineFluidEngine.loadCache \"" + baked + "\""), "true");
    const unsigned stepsBefore = steps();
    EXPECT_EQ(call("KestrineFluidEngine.exportSequence \"" + replayed + ".kes\" 0 4 1"), "5");
    EXPECT_EQ(steps(), stepsBefore) << "playback never steps the solver";
    bool anyWhitewater = false;
    for (int frame = 0; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        const FrameSections a = sectionsOf(frameFile("baked", frame)),
                            b = sectionsOf(frameFile("replayed", frame));
        EXPECT_EQ(a.grid, b.grid);
        EXPECT_EQ(a.particles, b.particles);
        EXPECT_EQ(a.ids, b.ids);
        const std::vector<float4> slotsA = liveSlots(frameFile("baked", frame)),
                                  slotsB = liveSlots(frameFile("replayed", frame));
        ASSERT_EQ(slotsA.size(), slotsB.size());
        if (!slotsA.empty()) { // an empty vector's data() may be null, which memcmp must not be given
            EXPECT_EQ(std::memcmp(slotsA.data(), slotsB.data(), slotsA.size() * sizeof(float4)), 0);
        }
        anyWhitewater = anyWhitewater || !slotsA.empty();
    }
    EXPECT_TRUE(anyWhitewater) << "the frames compared carry whitewater";
    EXPECT_EQ(call("KestrineFluidEngine.exportSequence \"\" 0 4 1"), "0");
    EXPECT_EQ(call("KestrineFluidEngine.exportLayers \"\" 0 4"), "0");
    EXPECT_EQ(call("KestrineFluidEngine.bakeWhitewater \"\" 0 4"), "0");
}

} // namespace
