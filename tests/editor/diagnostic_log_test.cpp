// The diagnostic log and the support report written for a real simulated frame: every section in its
// order, the files' encodings and line ends, where they go, the refusal of a path that does not fit, the
// home folder and the user's name kept out of them, the tail of a crashed session, and the two buttons'
// messages.
#include "editor/commands/panel_commands.h"
#include "editor/reports/diagnostic_log.h"
#include "editor/reports/support_report.h"

#include "tests/allocation_limits.h"
#include "tests/file_text.h"
#include "tests/object/live_test_support.h"

#include "settings/settings_record.h"
#include "platform/cuda/kfx_sim_device.h"
#include "platform/os/text.h"
#include "particles/staging.h"
#include "solver/core/event_log.h"
#include "solver/solver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The UTF-8 byte-order mark: the diagnostic log must open with it and the support report must not.
constexpr const char* kBom = "\xEF\xBB\xBF";

// Each text found after the one before it; the first one missing (or out of order) is reported.
::testing::AssertionResult holdsInOrder(const std::string& text, std::initializer_list<const char*> parts) {
    // Each search starts just past the previous match, so a text listed twice must occur twice and
    // two parts may not share characters. An empty list passes.
    std::size_t at = 0;
    for (const char* part : parts) {
        const std::size_t found = text.find(part, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << part << "\" missing after offset " << at << " in:\n"
                   << text;
        // Advancing by the part's length rather than by one is what keeps overlapping matches from
        // both counting.
        at = found + std::strlen(part);
    }
    return ::testing::AssertionSuccess();
}

// Any '\n' not preceded by '\r' fails, including one at the very start. Text with no newline
// passes, and a lone '\r' is not checked.
bool everyLineEndsWithCrLf(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    return true;
}

// The user's folders (home with a desktop, temporary, application data) and the scene folder point into a
// folder of the test's own; the variables are put back afterwards.
class DiagnosticLogTest : public LiveFrameTest {
protected:
    // The folder is named for the process and the test, so concurrent runs and tests don't share
    // files. Anything left by an earlier run of the same name is removed first.
    void SetUp() override {
        LiveFrameTest::SetUp();
        root_ = fs::temp_directory_path() / ("kfx_diag_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // Making Desktop also makes the home folder above it.
        fs::create_directories(home() / "Desktop");
        fs::create_directories(temp());
        fs::create_directories(scenes());
        // Each variable's old value is kept, or nullopt when it was unset, so TearDown can unset
        // it rather than leave it set to an empty string.
        for (const char* name :
             {"HOME", "TEMP", "LOCALAPPDATA", "USERPROFILE", "USERNAME", "USER", "LOGNAME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // HOME, TEMP and LOCALAPPDATA now point into root_, so the Desktop, temporary folder and
        // application data that the code under test finds are the test's own.
        setenv("HOME", home().c_str(), 1);
        setenv("TEMP", temp().c_str(), 1);
        setenv("LOCALAPPDATA", (home() / "AppData").c_str(), 1);
        // With the account variables gone, the user name test sets only the one it needs.
        for (const char* name : {"USERPROFILE", "USERNAME", "USER", "LOGNAME"})
            unsetenv(name);
        // An empty scene folder stands for a scene not yet saved, which sends writeDiag to the
        // temporary folder.
        kfx::max::setDirectory(APP_SCENE_DIR, "");
        // Prompt records start empty, so the tests index message boxes from 0.
        kfx::win32::clearPromptRecords();
        // Closing before opening starts a fresh session, so the event ring holds nothing from
        // earlier tests; a test that logs nothing sees "(nothing recorded)".
        closeEventSession();
        openEventSession();
    }
    void TearDown() override {
        // Closed before root_ is removed. As the crash test shows, the session's marker and event
        // log live under the test's application data folder.
        closeEventSession();
        kfx::max::setDirectory(APP_SCENE_DIR, "");
        kfx::win32::clearPromptRecords();
        // Also clears the registry values that the support report test plants.
        kfx::win32::clearLocalMachine();
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        fs::remove_all(root_);
        LiveFrameTest::TearDown();
    }
    // Its last part, artist, also serves as the account name. The user name test expects ARTIST
    // and Artist in paths to be written as <user>.
    fs::path home() const { return root_ / "home" / "artist"; }
    fs::path temp() const { return root_ / "tmp"; }
    fs::path scenes() const { return root_ / "scenes"; }
    // Evaluates frames 0, 1 and 2, so the logs describe a simulated state rather than an idle
    // solver.
    void simulateFrames() {
        for (int frame = 0; frame <= 2; ++frame)
            evaluate(frame);
    }

    // Unique per test; every file the tests write lies under it, and TearDown removes it.
    fs::path root_;
    // Variable names with their values from before SetUp.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DiagnosticLogTest, SupportReportOfASimulatedFrameHoldsEverySection) {
    // The planted registry values become the OS line "Windows 11 Pro  build 22631" checked below.
    kfx::win32::setLocalMachineString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductName",
                                      "Windows 11 Pro");
    kfx::win32::setLocalMachineString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuild",
                                      "22631");
    simulateFrames();
    // The single warning counted in the events summary and found in the event section.
    logEvent(kEventWarn, "test", "a warning before the report");
    std::string path;
    ASSERT_TRUE(writeSupportReport(&path));
    // The report goes to the Desktop under HOME, named with the session stamp.
    EXPECT_EQ(fs::path(path), home() / "Desktop" / ("KestrineFX_support_" + eventSessionStamp() + ".txt"));

    const std::string report = fileText(path);
    // A prefix check: the report opens with the banner itself, not with a byte-order mark.
    EXPECT_NE(report.rfind("================================================================\r\n"
                           " KestrineFX Dazuzi - SUPPORT REPORT\r\n",
                           0),
              std::string::npos)
        << "no byte-order mark: the banner opens the file";
    // The temporary strings whose c_str() is taken live until the end of the full expression, so
    // the pointers stay valid for the whole holdsInOrder call.
    EXPECT_TRUE(holdsInOrder(report, {
                                         " of what the plugin did.\r\n",
                                         ("  report id     " + eventSessionStamp() + "\r\n").c_str(),
                                         "  events        ",
                                         " info, 1 warnings, 0 ERRORS, 0 FATAL\r\n",
                                         "  previous run  closed cleanly\r\n\r\n",
                                         "--- MACHINE ---\r\n",
                                         "  OS            Windows 11 Pro  build 22631\r\n",
                                         "  CPU           ",
                                         " logical cores\r\n  RAM           64.0 GB total, 60.0 GB free\r\n",
                                         "  GPU           ",
                                         "  CUDA          runtime ",
                                         "  built for     3ds Max SDK 26.0\r\n",
                                         "  Plugin        v4.60   built ",
                                         "--- EVERY CONTROL, AND WHAT IT IS SET TO ---\r\n",
                                         "(generated from the panel's own tables",
                                         "\r\n[",
                                         "--- WHAT THE PLUGIN DID, IN ORDER ---\r\n",
                                         "a warning before the report",
                                     }));
    // The session opened in SetUp closed cleanly before, so no crashed-session tail is added.
    EXPECT_EQ(report.find("THE END OF THE SESSION THAT DID NOT CLOSE"), std::string::npos);
    EXPECT_TRUE(everyLineEndsWithCrLf(report)) << "the event lines too";
    // Writing the report logs "report written" as the newest ring event.
    EXPECT_EQ(readEventRing().back().message, std::string("report written"));

    // The diagnostic log is written beside the report, named by adding ".diag.txt" to the report's
    // full path.
    const std::string log = fileText(path + ".diag.txt");
    EXPECT_EQ(log.rfind(kBom, 0), 0u);
    EXPECT_TRUE(everyLineEndsWithCrLf(log));
    // Walks the whole log from title to build line. Each entry only has to follow the one before
    // it, so text not named here may sit between them.
    EXPECT_TRUE(holdsInOrder(
        log, {
                 "KestrineFX Dazuzi v4.60 - diagnostic log\r\n============================\r\n\r\n",
                 ("Particles (fluid): " + std::to_string(kLayerParticles) + "\r\n").c_str(),
                 "GPU: ",
                 "Last CUDA error: \r\n\r\n",
                 "Particle ledger since reset: NB births ",
                 "Particle ID: minted ",
                 "WW2 class census: water ",
                 ("Particle census: alive " + std::to_string(kLayerParticles) +
                  " | NaN pos 0 | NaN vel 0 | outside "
                  "domain 0 | max speed ")
                     .c_str(),
                 "STRAIGHT-UP CENSUS: fast(>50) ",
                 "  mean particle Z ",
                 "  vertical movers standing within 5% of a SIDE WALL: ",
                 "Narrow band: ",
                 "Domain: 16 res, 20.000 x 10.000 x 10.000\r\n",
                 "Substeps: min ",
                 "Debug channel: ",
                 "Color by speed: ",
                 "lamps: display=",
                 "paths: staged=",
                 "ramp: manual=",
                 "display: surfaceMesh=",
                 "cloud: verts=",
                 "emit: want=",
                 "\r\n--- DOCTOR (what is wrong, in words) ---\r\n",
                 "Thermal enabled: ",
                 "Materials: separation ",
                 "  thermal rates: coolSurf ",
                 "Surface mesh: ",
                 "  detail x",
                 "  weld ",
                 "  surface time: total ",
                 "  relax: ",
                 "  substance passes: ",
                 "  foam shell: ",
                 "Colliders: 0 | Floating bodies: 0 (enabled: ",
                 "Flicker trace: sim ",
                 "RAM cache: ",
                 "  probe (first body): submerged ",
                 "Collision proxy: ",
                 "Solid grid: asked ",
                 "Solid CENSUS: ",
                 "  HOST count of the same mask at upload: ",
                 "Shell seal: ",
                 "Bodies vs colliders: ",
                 "--- ACTIVE SYSTEMS (what you are paying for) ---\r\n",
                 " optional system(s) active. Everything not listed launches no kernels at all.\r\n",
                 "--- WHERE THE FRAME WENT (",
                 "  substep loop   ",
                 "Whitewater: enabled 0 | max ",
                 "  ww POOL: allocated ",
                 "  WW POOL CLASS CENSUS (sampled ",
                 "  FOAM COVERAGE: ",
                 "  ww WORK: ",
                 "  ww POOL MEMORY: ",
                 "Domain exit: -X",
                 "Dynamic domain: ",
                 "\r\n(build: ",
             }));
}

// A host without the memory to read every particle back, or a card without room for the whitewater census's
// tallies, still gets the whole log: each census is replaced by a line that says why it is missing. The
// whitewater census counts on the card and needs no host memory.
TEST_F(DiagnosticLogTest, CensusesWithoutMemoryAreSaidAndTheLogIsStillWritten) {
    simulateFrames();
    const std::string path = (temp() / "low_memory.diag.txt").string();
    std::string problem;
    {
        // Array allocations are capped at kLayerParticles float4s while this object lives. The
        // braces end the cap before the file is read back.
        const ArrayAllocationLimit limit(kLayerParticles * sizeof(float4));
        // Writing still succeeds; problem is printed only if it fails.
        ASSERT_TRUE(writeDiagnosticLog(path.c_str(), nullptr, &problem)) << problem;
    }
    std::string log = fileText(path);
    EXPECT_TRUE(holdsInOrder(log, {("Particle census: not enough memory to read " +
                                    std::to_string(kLayerParticles) + " particles back - census left out\r\n")
                                       .c_str(),
                                   "  WW POOL CLASS CENSUS (sampled ", "\r\n(build: "}));
    // The census line with counts is gone, not merely preceded by the note.
    EXPECT_EQ(log.find("Particle census: alive"), std::string::npos);

    const kfxsim::LiveAllocations held = kfxsim::liveAllocations();
    // Device memory is set to only 16 bytes beyond what live allocations already hold, too little
    // for the whitewater census's tallies.
    kfxsim::setDeviceMemory(held.deviceBytes + 16, 16);
    ASSERT_TRUE(writeDiagnosticLog(path.c_str(), nullptr, &problem)) << problem;
    // Set back to 8 GiB for both figures once the write is done.
    kfxsim::setDeviceMemory(8 * kGiB, 8 * kGiB);
    log = fileText(path);
    // Only the whitewater census's note and the log's end are checked; the log is still written to
    // the end.
    EXPECT_TRUE(
        holdsInOrder(log, {"  WW POOL CLASS CENSUS: not enough memory for the sample - census left out\r\n",
                           "\r\n(build: "}));
}

// A verdict names a fault the census found, and only then: particles made not finite in the pool are
// counted as the blow-up, and a healthy frame's log names none.
TEST_F(DiagnosticLogTest, TheBlowUpVerdictComesOnlyWithParticlesThatAreNotFinite) {
    simulateFrames();
    const std::string healthy = (temp() / "healthy.diag.txt").string();
    std::string problem;
    ASSERT_TRUE(writeDiagnosticLog(healthy.c_str(), nullptr, &problem)) << problem;
    const std::string healthyLog = fileText(healthy);
    EXPECT_TRUE(holdsInOrder(healthyLog, {"Particle census: alive ", " | NaN pos 0 | NaN vel 0 | "}));
    // None of the fault verdicts may appear in a healthy frame's log.
    for (const char* verdict : {"with NaN", "blew up", "narrow band is eating", "collider swallowed"})
        EXPECT_EQ(healthyLog.find(verdict), std::string::npos) << verdict << " in:\n" << healthyLog;

    const int alive = getParticleCount();
    // Indices 0 to 2 are corrupted below, so at least that many particles must be alive.
    ASSERT_GT(alive, 3);
    std::vector<float4> positions(static_cast<std::size_t>(alive)), velocities(positions.size());
    ASSERT_EQ(readParticles(positions.data(), velocities.data(), alive), alive);
    // One bad position and two bad velocities on three different particles. The infinity counts
    // with the NaNs, giving "NaN pos 1 | NaN vel 2" and 3 particles in the verdict.
    positions[0].x = std::numeric_limits<float>::quiet_NaN();
    velocities[1].z = std::numeric_limits<float>::infinity();
    velocities[2].y = std::numeric_limits<float>::quiet_NaN();
    // Writes the altered arrays back, so the next log reads them from the solver.
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), alive, nullptr));
    const std::string blown = (temp() / "blown.diag.txt").string();
    ASSERT_TRUE(writeDiagnosticLog(blown.c_str(), nullptr, &problem)) << problem;
    const std::string blownLog = fileText(blown);
    // The verdict line must sit between the mean Z line and the narrow band line.
    EXPECT_TRUE(holdsInOrder(blownLog, {" | NaN pos 1 | NaN vel 2 | ", "  mean particle Z ",
                                        "  VERDICT: 3 particle(s) with NaN -> solver blew up (dt too big: "
                                        "raise Min substeps or lower CFL)\r\n",
                                        "Narrow band: "}));
    // The blow-up verdict comes alone; the other two fault verdicts stay silent.
    EXPECT_EQ(blownLog.find("narrow band is eating"), std::string::npos);
    EXPECT_EQ(blownLog.find("collider swallowed"), std::string::npos);
}

TEST_F(DiagnosticLogTest, WriteDiagGoesBesideTheSceneOrToTheTemporaryFolder) {
    simulateFrames();
    // An empty path with no scene folder writes KestrineFluid_diag.txt in TEMP. The call's result
    // is the text "true" or "false".
    const kfx::max::CallOutcome unsaved = kfx::max::callCoreFunction("KestrineFluidEngine.writeDiag \"\"", 0);
    ASSERT_TRUE(unsaved.ok) << unsaved.error;
    EXPECT_EQ(unsaved.result, "true");
    EXPECT_TRUE(fs::exists(temp() / "KestrineFluid_diag.txt"));

    // Once the scene has a folder, the same call writes there instead.
    kfx::max::setDirectory(APP_SCENE_DIR, scenes().string());
    EXPECT_EQ(kfx::max::callCoreFunction("KestrineFluidEngine.writeDiag \"\"", 0).result, "true");
    EXPECT_TRUE(fs::exists(scenes() / "KestrineFluid_diag.txt"));

    const fs::path chosen = root_ / "chosen.txt";
    EXPECT_EQ(
        kfx::max::callCoreFunction("KestrineFluidEngine.writeDiag \"" + chosen.string() + "\"", 0).result,
        "true");
    // The file is recognised as a diagnostic log by its particles line.
    EXPECT_NE(fileText(chosen).find("Particles (fluid): "), std::string::npos);
    // Missing parent folders of a given path are created.
    EXPECT_EQ(kfx::max::callCoreFunction(
                  "KestrineFluidEngine.writeDiag \"" + (root_ / "new" / "x.txt").string() + "\"", 0)
                  .result,
              "true")
        << "a folder not made yet is made, as a bake makes its own";
    EXPECT_NE(fileText(root_ / "new" / "x.txt").find("Particles (fluid): "), std::string::npos);
    // chosen is a file, so no folder can be made at its place and the result is "false".
    EXPECT_EQ(
        kfx::max::callCoreFunction("KestrineFluidEngine.writeDiag \"" + (chosen / "x.txt").string() + "\"", 0)
            .result,
        "false")
        << "a folder that cannot be made: a file stands in its place";
}

TEST_F(DiagnosticLogTest, APathThatDoesNotFitIsRefusedNotCut) {
    // 259 UTF-16 units fit; 260 do not, and nothing is written under a shortened name either.
    const std::string folder = (root_ / std::string(180, 'd')).string();
    fs::create_directories(folder);
    // Sized so the whole path is 259 characters: the folder, one slash and 258 - folder.size()
    // letters. Every character is ASCII, so characters and UTF-16 units agree.
    const std::string fits = folder + "/" + std::string(258 - folder.size(), 'f');
    // Makes sure the first write tests exactly the longest path that fits.
    ASSERT_EQ(fits.size(), 259u);
    std::string problem;
    EXPECT_TRUE(writeDiagnosticLog(fits.c_str(), nullptr, &problem)) << problem;
    const std::string tooLong = fits + "g";
    EXPECT_FALSE(writeDiagnosticLog(tooLong.c_str(), nullptr, &problem));
    // The message gives both the length and the limit.
    EXPECT_NE(problem.find("260 characters long and at most 259 fit"), std::string::npos) << problem;
    // Only the first call's file is in the folder; the refused path left nothing, not even under a
    // shortened name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(tooLong));

    // The report's own path is refused the same way, with the path named in the message.
    const std::string desktop = (home() / "Desktop").string();
    // A 230-letter home folder makes the Desktop report path longer than 259 characters.
    setenv("HOME", (root_ / std::string(230, 'h')).c_str(), 1);
    fs::create_directories(root_ / std::string(230, 'h') / "Desktop");
    kfx::win32::clearPromptRecords();
    // Button 2457 writes the support report, as the button test below shows. The call returns true
    // even though the report is refused.
    EXPECT_TRUE(runPanelButton(nullptr, 2457));
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    // Exactly one message box, and it opens with the failure line.
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].text.rfind("Could not write the support report.\n\n", 0), 0u);
    EXPECT_NE(kfx::win32::messageBoxCalls()[0].text.find("is longer than 259 characters"), std::string::npos);
    // Neither the long Desktop nor the earlier one received a file.
    EXPECT_TRUE(fs::is_empty(root_ / std::string(230, 'h') / "Desktop"));
    EXPECT_TRUE(fs::is_empty(desktop));
}

TEST_F(DiagnosticLogTest, TheHomeFolderIsWrittenAsTilde) {
    simulateFrames();
    const std::string homePath = home().string();
    // The home path followed by a slash is expected as ~ in the report.
    logEvent(kEventWarn, "bake", "frame 3 not written: %s/shots/water_0003.kes", homePath.c_str());
    // A longer name that starts the same is another user's folder, and stays.
    logEvent(kEventWarn, "bake", "frame 4 not written: %sson/water_0004.kes", homePath.c_str());
    // The cache status text appears in the diagnostic log, so it carries the home path there too.
    kfx::os::copyCut(simSettings().cacheStatusText,
                     std::string_view("cache: playing " + homePath + "/shots/water"));
    std::string path;
    ASSERT_TRUE(writeSupportReport(&path));
    const std::string report = fileText(path);
    // No home path followed by a slash remains anywhere in the report.
    EXPECT_EQ(report.find(homePath + "/"), std::string::npos) << report;
    EXPECT_NE(report.find("frame 3 not written: ~/shots/water_0003.kes"), std::string::npos);
    // The "son" folder shares the prefix but is another name, so it is written unchanged.
    EXPECT_NE(report.find(homePath + "son/water_0004.kes"), std::string::npos);
    const std::string log = fileText(path + ".diag.txt");
    // The diagnostic log holds the home path in no form at all.
    EXPECT_EQ(log.find(homePath), std::string::npos);
    EXPECT_NE(log.find("cache: playing ~/shots/water\r\n"), std::string::npos);
}

// The account's name is scrubbed wherever it stands, in any case and after either slash: in a home folder on
// another drive, in a folder it begins, in the text of an event; a longer word that holds it stays.
TEST_F(DiagnosticLogTest, TheUserNameIsWrittenAsUserInAnyCase) {
    // USERNAME is JDoe while the home folder ends in artist; both names are expected to be
    // scrubbed.
    setenv("USERNAME", "JDoe", 1);
    const struct {
        const char* logged;
        const char* written;
    } cases[] = {
        {"C:\\Users\\ARTIST\\shots\\water_0003.kes", "C:\\Users\\<user>\\shots\\water_0003.kes"},
        {"D:/projects/Artist_take2/water.kes", "D:/projects/<user>_take2/water.kes"},
        {"baked by jdoe at noon", "baked by <user> at noon"},
        {"\\\\server\\JDOE\\cache", "\\\\server\\<user>\\cache"},
        {"the martist's own folder", "the martist's own folder"},
    };
    // Each case goes in as its own event, passed through "%s" so its text is not read as a format.
    for (const auto& c : cases)
        logEvent(kEventInfo, "test", "%s", c.logged);
    // The home folder in capitals with backslashes: still the home folder.
    std::string shouted = home().string();
    std::transform(shouted.begin(), shouted.end(), shouted.begin(),
                   [](unsigned char ch) { return ch == '/' ? '\\' : char(std::toupper(ch)); });
    // Capitals and backslashes are still matched as the home folder and written as "~\shots".
    logEvent(kEventInfo, "test", "%s\\shots", shouted.c_str());
    std::string path;
    ASSERT_TRUE(writeSupportReport(&path));
    const std::string report = fileText(path);
    for (const auto& c : cases) {
        // Names the case in any failure inside this loop.
        SCOPED_TRACE(c.logged);
        EXPECT_NE(report.find(c.written), std::string::npos);
    }
    EXPECT_NE(report.find("~\\shots\r\n"), std::string::npos);
    // A lowercased copy checks every case at once: neither name may remain between separators or
    // as a spaced word. "martist's" has no separator before "artist", so it stays.
    std::string lower = report;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return std::tolower(ch); });
    for (const char* name : {"\\artist\\", "/artist/", " jdoe ", "\\jdoe\\"})
        EXPECT_EQ(lower.find(name), std::string::npos) << name;
}

TEST_F(DiagnosticLogTest, AfterACrashTheReportEndsWithThePreviousSessionsTail) {
    // Closed first, so the marker and log written below are found when the session opens again.
    closeEventSession();
    // A session that never closed: its marker is left and its log is the one rotated aside on the next open.
    const fs::path appFolder = home() / "AppData" / "KestrineFX";
    fs::create_directories(appFolder);
    // The marker left behind marks the previous session as not closed.
    std::ofstream(appFolder / kSessionMarkerFile) << "open";
    // 200000 bytes, with a newline at every index divisible by 100 from 0 on.
    std::string previous(200000, 'a');
    for (std::size_t i = 0; i < previous.size(); i += 100)
        previous[i] = '\n';
    // TAILSTART goes 65535 bytes from the end, at index 134465. None of its 9 bytes lands on a
    // multiple of 100, so no newline breaks it.
    previous.replace(previous.size() - 65535, 9, "TAILSTART");
    std::ofstream(appFolder / kEventLogFile, std::ios::binary) << previous;
    // Opening now finds the marker, sets the old log aside and reports a crash.
    openEventSession();
    ASSERT_TRUE(previousSessionCrashed());

    std::string path;
    ASSERT_TRUE(writeSupportReport(&path));
    const std::string report = fileText(path);
    EXPECT_NE(report.find("  PREVIOUS RUN  DID NOT SHUT DOWN CLEANLY"), std::string::npos);
    const std::string heading = "\r\n--- THE END OF THE SESSION THAT DID NOT CLOSE ---\r\n";
    const std::size_t tail = report.find(heading);
    ASSERT_NE(tail, std::string::npos);
    std::string expected;
    // The expected tail is exactly the last 65535 bytes, cut mid-line, with each newline widened
    // to CRLF.
    for (const char c : previous.substr(previous.size() - 65535))
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Compared to the end of the report, so the tail must be its last section.
    EXPECT_EQ(report.substr(tail + heading.size()), expected) << "its lines end as the report's do";
    // The cut starts at the planted word, not at the start of a line.
    EXPECT_EQ(report.substr(tail + heading.size(), 9), "TAILSTART");
}

TEST_F(DiagnosticLogTest, TheEventSectionHoldsTheRingOldestFirst) {
    // The end of the events section's introduction; the events follow it.
    const std::string heading = "them with it)\r\n";
    std::string path;
    ASSERT_TRUE(writeSupportReport(&path));
    std::string report = fileText(path);
    // A new session's ring is empty, and the events section ends the report.
    EXPECT_EQ(report.substr(report.find(heading) + heading.size()), "  (nothing recorded)\r\n");

    // The ring keeps the newest 4,096 of 5,000: the section starts with the 905th and ends with the last.
    for (int i = 1; i <= 5000; ++i)
        logEvent(kEventInfo, "test", "event %d", i);
    ASSERT_TRUE(writeSupportReport(&path));
    report = fileText(path);
    const std::string events = report.substr(report.find(heading) + heading.size());
    // The first event line, including its '\n'.
    const std::string first = events.substr(0, events.find('\n') + 1);
    // The line's last 11 characters must be "event 905" and CRLF; its start holds other text.
    EXPECT_EQ(first.substr(first.size() - 11), "event 905\r\n") << first;
    // event 5000 ends the report, so the "report written" event of this very write is not in it.
    EXPECT_EQ(events.substr(events.size() - 12), "event 5000\r\n");
    EXPECT_TRUE(everyLineEndsWithCrLf(report));
}

TEST_F(DiagnosticLogTest, ButtonMessagesNameTheFileWritten) {
    simulateFrames();
    // Button 2274 writes the diagnostic log; with no scene folder it goes to TEMP.
    EXPECT_TRUE(runPanelButton(nullptr, 2274));
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    // The log's message box uses the caption KestrineFluid; the report's, further down, uses
    // KestrineFX.
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].caption, "KestrineFluid");
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].text,
              "Diagnostic log written to the temporary folder (the scene has no folder yet).\n\n" +
                  (temp() / "KestrineFluid_diag.txt").string());

    kfx::max::setDirectory(APP_SCENE_DIR, scenes().string());
    EXPECT_TRUE(runPanelButton(nullptr, 2274));
    EXPECT_EQ(kfx::win32::messageBoxCalls()[1].text, "Diagnostic log written next to the scene.\n\n" +
                                                         (scenes() / "KestrineFluid_diag.txt").string());

    // The report's message names its path, and explorer.exe is opened with that file selected.
    EXPECT_TRUE(runPanelButton(nullptr, 2457));
    const std::string report =
        (home() / "Desktop" / ("KestrineFX_support_" + eventSessionStamp() + ".txt")).string();
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 3u);
    EXPECT_EQ(kfx::win32::messageBoxCalls()[2].caption, "KestrineFX");
    EXPECT_NE(kfx::win32::messageBoxCalls()[2].text.find(report), std::string::npos);
    ASSERT_EQ(kfx::win32::shellExecuteCalls().size(), 1u);
    EXPECT_EQ(kfx::win32::shellExecuteCalls()[0].file, "explorer.exe");
    EXPECT_EQ(kfx::win32::shellExecuteCalls()[0].parameters, "/select,\"" + report + "\"");

    // A log that cannot be written says so.
    kfx::max::setDirectory(APP_SCENE_DIR, (root_ / "gone").string());
    EXPECT_TRUE(runPanelButton(nullptr, 2274));
    EXPECT_EQ(kfx::win32::messageBoxCalls()[3].text.rfind("Could not write the log file.\n\n", 0), 0u);
}

} // namespace
