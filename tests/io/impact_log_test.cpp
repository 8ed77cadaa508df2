// The impact log: its exact bytes over two frames, the choice of its path, what is never written (no rows,
// no path, a folder that is missing), frames appended in place and taken back whole when they do not fit,
// and the per-frame row list that the script queries read.
#include "io/impact_log.h"
#include "tests/file_text.h"

#include "kfx_max_host.h"
#include "platform/os/text.h"

#include <maxapi.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "\xEF\xBB\xBF# KFXIMPACT 1\r\n"
    "# KestrineLiquid -> KestrineCity. One line per node per frame, only where a blow "
    "landed.\r\n"
    "# frame\thandle\tmag\tix\tiy\tiz\tcontacts\tname\r\n";

class ImpactLogTest : public ::testing::Test {
protected:
    fs::path folder;
    std::string savedAppData;

    void SetUp() override {
        folder = fs::temp_directory_path() / ("kfx_impact_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        if (const char* appData = std::getenv("LOCALAPPDATA")) savedAppData = appData;
        armImpactExport(false);
        resetImpactRows(0);
    }
    void TearDown() override {
        armImpactExport(false);
        resetImpactRows(0);
        kfx::max::setSceneFilePath("");
        kfx::max::setDirectory(APP_SCENE_DIR, "");
        if (savedAppData.empty())
            ::unsetenv("LOCALAPPDATA");
        else
            ::setenv("LOCALAPPDATA", savedAppData.c_str(), 1);
        fs::remove_all(folder);
    }
    void useSavedScene(const std::string& sceneFile, const std::string& scenesFolder) {
        kfx::max::setSceneFilePath(sceneFile);
        kfx::max::setDirectory(APP_SCENE_DIR, scenesFolder);
    }
    std::string path() const { return kfx::os::utf16ToUtf8(std::u16string_view(impactLogPath())); }
    // Frame `frame` with one blow of `force` along x on node 5, "A", written to the armed log.
    static void logBlow(int frame, float force) {
        resetImpactRows(frame);
        addImpactRow(5, u"A", force, 0.0f, 0.0f, force, 1);
        writeImpactLog();
    }
};

TEST_F(ImpactLogTest, TwoFramesGiveOneHeaderAndTwoBlocksOfSortedCleanLines) {
    useSavedScene((folder / "harbour.v2.max").string(), folder.string());
    armImpactExport(true);
    ASSERT_EQ(path(), (folder / "harbour.v2_impact.txt").string());

    resetImpactRows(7);
    addImpactRow(11, u"Small", 0.0f, 2.0f, 0.0f, 2.0f, 1);
    addImpactRow(12, u"Tower\tA\r\nB", 3.0f, 0.0f, -4.0f, 5.0f, 40);
    addImpactRow(4000000000u, nullptr, 0.0f, 0.0f, 3.0f, 3.0f, 2);
    writeImpactLog();
    // The sort holds for the script queries as well as the file.
    ASSERT_EQ(impactRowCount(), 3);
    EXPECT_EQ(impactRow(0)->handle, 12u);
    EXPECT_EQ(impactRow(2)->handle, 11u);
    EXPECT_EQ(impactRow(3), nullptr);
    EXPECT_EQ(impactRow(-1), nullptr);

    resetImpactRows(8);
    EXPECT_EQ(impactRowCount(), 0);
    const std::u16string longName(80, u'x');
    addImpactRow(13, longName.c_str(), 0.125f, 0.0f, 0.0f, 0.125f, 1);
    writeImpactLog();
    EXPECT_EQ(impactRowsFrame(), 8);

    EXPECT_EQ(fileText(folder / "harbour.v2_impact.txt"), kHeader +
                                                              "7\t12\t5\t3\t0\t-4\t40\tTower A  B\r\n"
                                                              "7\t4000000000\t3\t0\t0\t3\t2\t\r\n"
                                                              "7\t11\t2\t0\t2\t0\t1\tSmall\r\n"
                                                              "8\t13\t0.125\t0.125\t0\t0\t1\t" +
                                                              std::string(63, 'x') + "\r\n");
    EXPECT_FALSE(fs::exists(folder / "harbour.v2_impact.txt.tmp"));
}

TEST_F(ImpactLogTest, PathFollowsTheSceneOrTheUntitledFileUnderApplicationData) {
    struct Case {
        const char* name;
        std::string sceneFile, scenesFolder, appData, expected;
    };
    const Case cases[] = {
        {"folder without separator", "/proj/a/dam.max", "/proj/scenes", "", "/proj/scenes/dam_impact.txt"},
        {"folder with separator", "dam.max", "/proj/scenes/", "", "/proj/scenes/dam_impact.txt"},
        {"Windows folders in the name", "C:\\shots\\dam.max", "/s", "", "/s/dam_impact.txt"},
        {"name without extension", "dam", "/s", "", "/s/dam_impact.txt"},
        {"unsaved scene", "", "/s", "/home/u/appdata", "/home/u/appdata/KestrineFX/untitled_impact.txt"},
        {"no scenes folder", "dam.max", "", "/a/", "/a/KestrineFX/untitled_impact.txt"},
        {"no application data", "", "", "", "./KestrineFX/untitled_impact.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useSavedScene(c.sceneFile, c.scenesFolder);
        if (c.appData.empty())
            ::unsetenv("LOCALAPPDATA");
        else
            ::setenv("LOCALAPPDATA", c.appData.c_str(), 1);
        armImpactExport(true);
        EXPECT_EQ(path(), c.expected);
        armImpactExport(false);
        EXPECT_TRUE(impactLogPath().empty());
    }
}

TEST_F(ImpactLogTest, NothingIsWrittenWithoutRowsOrPathAndAMissingFolderKeepsTheHeaderDue) {
    const fs::path appData = folder / "appdata";
    ::setenv("LOCALAPPDATA", appData.c_str(), 1);
    useSavedScene("", "");
    armImpactExport(true);
    const fs::path log = appData / "KestrineFX" / "untitled_impact.txt";

    resetImpactRows(1);
    writeImpactLog(); // no rows: not even the header
    addImpactRow(5, u"A", 1.0f, 0.0f, 0.0f, 1.0f, 1);
    writeImpactLog(); // the folder does not exist and is not made
    EXPECT_FALSE(fs::exists(appData));

    fs::create_directories(log.parent_path());
    resetImpactRows(2);
    addImpactRow(5, u"A", 1.0f, 0.0f, 0.0f, 1.0f, 1);
    writeImpactLog();
    EXPECT_EQ(fileText(log), kHeader + "2\t5\t1\t1\t0\t0\t1\tA\r\n");

    armImpactExport(false);
    resetImpactRows(3);
    addImpactRow(5, u"A", 1.0f, 0.0f, 0.0f, 1.0f, 1);
    writeImpactLog(); // disarmed
    EXPECT_EQ(fileText(log), kHeader + "2\t5\t1\t1\t0\t0\t1\tA\r\n");
}

TEST_F(ImpactLogTest, RearmingTheSameSceneReplacesTheFileAndSamePathKeepsAppending) {
    useSavedScene("dam.max", folder.string());
    armImpactExport(true);
    resetImpactRows(1);
    addImpactRow(5, u"A", 1.0f, 0.0f, 0.0f, 1.0f, 1);
    writeImpactLog();
    armImpactExport(true); // the same path: the file goes on
    resetImpactRows(2);
    addImpactRow(5, u"A", 2.0f, 0.0f, 0.0f, 2.0f, 1);
    writeImpactLog();
    const fs::path log = folder / "dam_impact.txt";
    EXPECT_EQ(fileText(log), kHeader + "1\t5\t1\t1\t0\t0\t1\tA\r\n2\t5\t2\t2\t0\t0\t1\tA\r\n");

    armImpactExport(false);
    armImpactExport(true);
    resetImpactRows(3);
    addImpactRow(5, u"A", 3.0f, 0.0f, 0.0f, 3.0f, 1);
    writeImpactLog();
    EXPECT_EQ(fileText(log), kHeader + "3\t5\t3\t3\t0\t0\t1\tA\r\n");
}

// The consumer may hold the log open while it grows: each frame is appended in place, never renamed over
// the file, so a reader that opened it before sees the next frame's lines through the same handle.
TEST_F(ImpactLogTest, FramesAreAppendedToTheFileAReaderHoldsOpen) {
    useSavedScene("dam.max", folder.string());
    armImpactExport(true);
    logBlow(1, 1.0f);
    std::ifstream reader(folder / "dam_impact.txt", std::ios::binary);
    std::string first((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(first, kHeader + "1\t5\t1\t1\t0\t0\t1\tA\r\n");
    logBlow(2, 2.0f);
    reader.clear();
    const std::string next((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
    EXPECT_EQ(next, "2\t5\t2\t2\t0\t0\t1\tA\r\n");
}

// A frame whose lines do not all fit on the disk (here: a file-size limit a few bytes past the log) is
// taken back whole, so the consumer never reads half a line; the frame after it appends normally.
TEST_F(ImpactLogTest, AFrameThatCannotBeWrittenWholeLeavesTheLogAsItWas) {
    useSavedScene("dam.max", folder.string());
    armImpactExport(true);
    logBlow(1, 1.0f);
    const fs::path log = folder / "dam_impact.txt";
    const std::string before = fileText(log);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    rlimit limited = saved;
    limited.rlim_cur = before.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    resetImpactRows(2);
    for (int node = 0; node < 8; ++node)
        addImpactRow(std::uint32_t(10 + node), u"Tower", 3.0f, 0.0f, 0.0f, 3.0f, 4);
    writeImpactLog();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(fileText(log), before);

    logBlow(3, 1.0f);
    EXPECT_EQ(fileText(log), before + "3\t5\t1\t1\t0\t0\t1\tA\r\n") << "no second header";
}

TEST_F(ImpactLogTest, RowsBeyondTheLimitOfAFrameAreDropped) {
    resetImpactRows(1);
    for (int i = 0; i <= kImpactRowLimit; ++i)
        addImpactRow(std::uint32_t(i + 1), u"n", 0, 0, 0, 1.0f, 1);
    EXPECT_EQ(impactRowCount(), kImpactRowLimit);
    EXPECT_EQ(impactRow(kImpactRowLimit - 1)->handle, std::uint32_t(kImpactRowLimit));
}

} // namespace
