// The event log: ring, folding and truncation, the line format, and the session file lifecycle against a
// private application-data folder (open, crash detection, rotation, immediate ERROR lines, close, reopen).
#include "solver/core/event_log.h"
#include "tests/file_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {


// getline drops the final newline, so a log holding only its header counts as one line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

std::string formatted(const EventEntry& entry) {
    char line[kEventLineChars];
    formatEventLine(entry, line);
    return line;
}

// Each test gets its own application-data folder (ctest runs tests in parallel) and leaves no session open.
class EventLogTest : public ::testing::Test {
protected:
    // Each test gets its own folder, named by test name and process id, and LOCALAPPDATA points
    // there. A session left open earlier in this process is closed first, so each test opens its
    // own.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        base_ = fs::path(::testing::TempDir()) /
                (std::string("kfx_events_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_);
        setenv("LOCALAPPDATA", base_.c_str(), 1);
        closeEventSession();
    }
    void TearDown() override {
        closeEventSession();
        fs::remove_all(base_);
    }
    fs::path folder() const { return base_ / "KestrineFX"; }
    std::string logText() const { return fileText(folder() / kEventLogFile); }

    fs::path base_;
};

// This runs in a death-test child, so no earlier session exists there and the entry must reach
// neither the ring nor a file.
TEST(EventLogBeforeSession, EntriesBeforeTheFirstSessionAreDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: no test before this one has opened a session.
    EXPECT_EXIT(
        {
            logEvent(kEventError, "early", "dropped");
            std::exit(readEventRing().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EventLogTest, SessionFileLifecycle) {
    openEventSession();
    EXPECT_FALSE(previousSessionCrashed());
    EXPECT_TRUE(fs::exists(folder() / kSessionMarkerFile));
    const std::string header = "==== KestrineFX session " + eventSessionStamp() + " ====\n";
    // The stamp is 15 characters and forms part of the header line.
    EXPECT_EQ(eventSessionStamp().size(), 15u);
    EXPECT_EQ(logText(), header);

    logEvent(kEventInfo, "fill", "made %d particles", 42);
    logEvent(kEventWarn, "foam", "fell back");
    EXPECT_EQ(logText(), header) << "info and WARN stay in the ring";

    logEvent(kEventError, "cuda", "boom %d", 7);
    std::vector<std::string> fileLines = lines(logText());
    ASSERT_EQ(fileLines.size(), 2u) << "an ERROR reaches the file at once";
    // The tag is padded to a fixed column, so "cuda" is followed by spaces up to the message.
    EXPECT_NE(fileLines[1].find("] ERROR cuda         boom 7"), std::string::npos) << fileLines[1];

    // The first FATAL writes its line at once. The two repeats only raise the ring entry's repeat
    // to 3, so the file line carries no "(x" suffix while the ring's formatted line does.
    for (int i = 0; i < 3; ++i)
        logEventFolded(kEventFatal, "gpu", "lost");
    fileLines = lines(logText());
    ASSERT_EQ(fileLines.size(), 3u) << "a folded repeat writes nothing more";
    EXPECT_EQ(fileLines[2].find("(x"), std::string::npos);
    const std::vector<EventEntry> ring = readEventRing();
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[3].repeat, 3);
    EXPECT_NE(formatted(ring[3]).find("FATAL gpu          lost  (x3)\n"), std::string::npos);
    // Level counts go up once per entry, not per folded repeat: one entry each of info, WARN,
    // ERROR and FATAL gives 4.
    int counts[4];
    readEventLevelCounts(counts);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 4);

    const std::string beforeSecondOpen = logText();
    openEventSession();
    EXPECT_EQ(logText(), beforeSecondOpen) << "a second open while open changes nothing";
    EXPECT_EQ(readEventRing().size(), 4u);

    closeEventSession();
    EXPECT_FALSE(fs::exists(folder() / kSessionMarkerFile));
    const std::string closedLog = logText();
    EXPECT_EQ(lines(closedLog).back(), "==== closed cleanly ====");
    // After the close an ERROR lands only in the ring, which grows to 5.
    logEvent(kEventError, "late", "after close");
    EXPECT_EQ(logText(), closedLog) << "after the close entries reach only the ring";
    EXPECT_EQ(readEventRing().size(), 5u);

    // Reopening rotates the cleanly closed log to the previous-log file and starts a header-only
    // log with an empty ring. No crash is reported, because the close removed the marker.
    openEventSession();
    EXPECT_FALSE(previousSessionCrashed());
    EXPECT_EQ(fileText(folder() / kPreviousEventLogFile), closedLog)
        << "rotation keeps the old log byte for byte";
    EXPECT_EQ(lines(logText()).size(), 1u);
    EXPECT_EQ(logText().find("DID NOT CLOSE"), std::string::npos);
    EXPECT_TRUE(readEventRing().empty()) << "a new session starts an empty ring";
}

TEST_F(EventLogTest, MarkerLeftByACrashIsReported) {
    // A crash is staged by leaving an old log and the session marker in place.
    fs::create_directories(folder());
    std::ofstream(folder() / kEventLogFile, std::ios::binary) << "old session\n";
    std::ofstream(folder() / kSessionMarkerFile, std::ios::binary);

    openEventSession();
    EXPECT_TRUE(previousSessionCrashed());
    EXPECT_EQ(fileText(folder() / kPreviousEventLogFile), "old session\n");
    EXPECT_EQ(logText(),
              "==== KestrineFX session " + eventSessionStamp() + " ====  (PREVIOUS SESSION DID NOT CLOSE)\n");
    // The crash is also recorded as a single WARN entry tagged "session" in the new ring.
    const std::vector<EventEntry> ring = readEventRing();
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].level, kEventWarn);
    EXPECT_STREQ(ring[0].tag, "session");
    EXPECT_STREQ(ring[0].message,
                 "the previous session ended without shutting down - its log is in kfx_events_prev.log");
    int counts[4];
    readEventLevelCounts(counts);
    EXPECT_EQ(counts[kEventWarn], 1);
}

// Of 5000 entries the ring keeps the newest 4096, so the oldest kept is 5000 - 4096 = 904. The
// counts cover every entry: levels alternate 0 and 1, giving 2500 each.
TEST_F(EventLogTest, RingKeepsTheNewest4096AndCountsAll) {
    openEventSession();
    for (int i = 0; i < 5000; ++i)
        logEvent(i % 2, "ring", "entry %d", i);
    const std::vector<EventEntry> ring = readEventRing();
    ASSERT_EQ(ring.size(), 4096u);
    EXPECT_STREQ(ring.front().message, "entry 904");
    EXPECT_STREQ(ring.back().message, "entry 4999");
    int counts[4];
    readEventLevelCounts(counts);
    EXPECT_EQ(counts[0], 2500);
    EXPECT_EQ(counts[1], 2500);
}

TEST_F(EventLogTest, TagsAndMessagesAreCutToTheirFields) {
    openEventSession();
    const std::string longMessage(300, 'm');
    // 158 ASCII bytes and a two-byte character: cutting at 159 bytes would leave half of it.
    const std::string accented = std::string(158, 'a') + "\xC3\xA9";
    // A null tag is stored as "-".
    logEvent(kEventInfo, nullptr, "untagged");
    logEvent(kEventInfo, "abcdefghijklmnopqrst", "%s", longMessage.c_str());
    logEvent(kEventInfo, "utf8", "%s", accented.c_str());
    const std::vector<EventEntry> ring = readEventRing();
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_STREQ(ring[0].tag, "-");
    // The tag keeps 15 characters of 20, and the 300-byte message keeps 159 bytes.
    EXPECT_STREQ(ring[1].tag, "abcdefghijklmno");
    EXPECT_EQ(std::string(ring[1].message), std::string(159, 'm'));
    // 158 + 2 = 160 bytes would not fit in 159, so the whole two-byte character is dropped rather
    // than half of it.
    EXPECT_EQ(std::string(ring[2].message), std::string(158, 'a'));
}

// An entry folds only when logEventFolded repeats the newest entry's level, tag and message
// exactly. A plain logEvent always adds a new entry, but a folded call may still fold into it.
TEST_F(EventLogTest, OnlyAnExactRepeatOfTheNewestEntryFolds) {
    openEventSession();
    logEventFolded(kEventError, "cuda", "same");
    logEventFolded(kEventError, "cuda", "same");
    logEventFolded(kEventWarn, "cuda", "same");  // another level
    logEventFolded(kEventWarn, "other", "same"); // another tag
    logEventFolded(kEventWarn, "other", "else"); // another message
    logEvent(kEventWarn, "other", "else");       // never folds
    logEventFolded(kEventWarn, "other", "else");
    const std::vector<EventEntry> ring = readEventRing();
    ASSERT_EQ(ring.size(), 5u);
    const int repeats[] = {2, 1, 1, 1, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ring[i].repeat, repeats[i]) << "entry " << i;
    int counts[4];
    readEventLevelCounts(counts);
    // Four separate WARN entries and one ERROR entry. The folded ERROR added no line, so the file
    // holds the header plus one line.
    EXPECT_EQ(counts[kEventError], 1);
    EXPECT_EQ(counts[kEventWarn], 4);
    EXPECT_EQ(lines(logText()).size(), 2u) << "the folded ERROR wrote one line";
}

TEST(EventLineFormat, LevelWordsAndRepeatSuffix) {
    struct Case {
        int level;
        int repeat;
        const char* expected;
    };
    // 1234 is shown as 1.234 s and frame 0 as f0. Levels outside 0 to 3 print as info, and a
    // repeat above 1 adds "  (xN)".
    const Case cases[] = {
        {0, 1, "[   1.234 s | f0     ] info  cuda         msg\n"},
        {1, 1, "[   1.234 s | f0     ] WARN  cuda         msg\n"},
        {2, 3, "[   1.234 s | f0     ] ERROR cuda         msg  (x3)\n"},
        {3, 1, "[   1.234 s | f0     ] FATAL cuda         msg\n"},
        {7, 1, "[   1.234 s | f0     ] info  cuda         msg\n"},
        {-1, 2, "[   1.234 s | f0     ] info  cuda         msg  (x2)\n"},
    };
    for (const Case& c : cases) {
        EventEntry entry{1234, 0, c.level, c.repeat, "cuda", "msg"};
        char line[kEventLineChars];
        const int length = formatEventLine(entry, line);
        EXPECT_EQ(std::string(line), c.expected);
        // The returned length must equal the text length, newline included.
        EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size()));
    }
}

// 8 threads write 200 ERROR lines each. The file must hold the header plus all 1600 lines, each
// whole and parseable, with exactly 200 per thread.
TEST_F(EventLogTest, ErrorsFromManyThreadsAllReachTheFile) {
    openEventSession();
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                logEvent(kEventError, "worker", "thread %d line %d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<std::string> fileLines = lines(logText());
    ASSERT_EQ(fileLines.size(), 1u + kThreads * kPerThread);
    std::vector<int> perThread(kThreads, 0);
    for (std::size_t i = 1; i < fileLines.size(); ++i) {
        int thread = -1, line = -1;
        const std::size_t at = fileLines[i].find("thread ");
        ASSERT_NE(at, std::string::npos) << "a torn line: " << fileLines[i];
        ASSERT_EQ(std::sscanf(fileLines[i].c_str() + at, "thread %d line %d", &thread, &line), 2);
        // at() fails loudly on a thread number outside 0 to 7 instead of writing past the vector.
        ++perThread.at(thread);
    }
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(perThread[t], kPerThread) << "thread " << t;
    int counts[4];
    readEventLevelCounts(counts);
    EXPECT_EQ(counts[kEventError], kThreads * kPerThread);
}

TEST_F(EventLogTest, AppDataFolderFallsBackWhenAPathWouldNotFit) {
    const fs::path work = base_ / "cwd";
    fs::create_directories(work);
    const fs::path previousCwd = fs::current_path();
    // The current directory is moved into the test folder, so the "./KestrineFX/" fallback is
    // created there.
    fs::current_path(work);

    // Folder + "/KestrineFX/" + the longest file name kept there + terminator must fit in 260 bytes.
    const std::size_t room =
        kAppPathChars - 1 - std::string("/KestrineFX/").size() - std::string(kLongestProcessLogFile).size();
    std::string longest = base_.string() + "/";
    // A '/' every hundred bytes keeps each path component short while the whole path reaches
    // exactly the room.
    while (longest.size() < room)
        longest += longest.size() % 100 == 99 ? '/' : 'd';
    ASSERT_EQ(longest.size(), room);
    struct Case {
        const char* name;
        std::string localAppData;
        std::string expected;
    };
    const Case cases[] = {
        {"fits exactly", longest, longest + "/KestrineFX/"},
        {"one byte too long", longest + "e", "./KestrineFX/"},
        {"empty", "", "./KestrineFX/"},
    };
    for (const Case& c : cases) {
        setenv("LOCALAPPDATA", c.localAppData.c_str(), 1);
        // With XDG_DATA_HOME empty and HOME unset, only LOCALAPPDATA or the current-directory
        // fallback can be chosen. HOME is put back after each case.
        setenv("XDG_DATA_HOME", "", 1);
        const char* home = std::getenv("HOME");
        const std::string savedHome = home ? home : "";
        unsetenv("HOME");
        EXPECT_EQ(ensureAppDataFolder(), c.expected) << c.name;
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
        if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
    }

    // A session under an over-long folder writes into the fallback, never under a cut path.
    setenv("LOCALAPPDATA", (longest + "e").c_str(), 1);
    // Even under an over-long folder the session writes header, ERROR and close lines (3) into the
    // fallback, and never creates the over-long path.
    openEventSession();
    logEvent(kEventError, "path", "here");
    closeEventSession();
    EXPECT_EQ(lines(fileText(work / "KestrineFX" / kEventLogFile)).size(), 3u);
    EXPECT_FALSE(fs::exists(longest + "e"));
    fs::current_path(previousCwd);
}

} // namespace

namespace {

// The second process of the case below: this same test program, started with a filter for this test.
TEST(EventLogSecondProcess, KeepsALogOfItsOwn) {
    // Outside the child started by the test below, this test only skips.
    if (!std::getenv("KFX_EVENT_LOG_SECOND_PROCESS")) GTEST_SKIP() << "runs only as the second process";
    openEventSession();
    // The first process still holds its session marker, yet this process must not report a crash.
    EXPECT_FALSE(previousSessionCrashed()) << "the first process is running, not crashed";
    logEvent(kEventError, "second", "a line of the second process");
    closeEventSession();
}

TEST_F(EventLogTest, TwoProcessesOnOneFolderKeepTheirOwnLogs) {
    openEventSession();
    logEvent(kEventError, "first", "before the second process");
    // The child runs this same program through /proc/<pid>/exe, filtered to the second-process
    // test and flagged by the environment variable. Its exit status is 0 only if its checks pass.
    const std::string command = "KFX_EVENT_LOG_SECOND_PROCESS=1 /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=EventLogSecondProcess.KeepsALogOfItsOwn >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the second process's checks failed";
    logEvent(kEventError, "first", "after the second process");
    closeEventSession();

    const std::string first = logText();
    // The first process's log holds none of the child's lines and ends with its own close.
    EXPECT_EQ(first.find("a line of the second process"), std::string::npos) << first;
    EXPECT_NE(first.find("after the second process"), std::string::npos);
    EXPECT_TRUE(first.ends_with("==== closed cleanly ====\n")) << "nothing after the first process's close";
    EXPECT_EQ(first.find("PREVIOUS SESSION DID NOT CLOSE"), std::string::npos);
    int ownLogs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder())) {
        const std::string name = entry.path().filename().string();
        // An rfind at position 0 is a prefix test. The shared log and the previous log are
        // skipped, so only per-process logs are counted.
        if (name.rfind("kfx_events_", 0) != 0 || name == kEventLogFile || name == kPreviousEventLogFile)
            continue;
        ++ownLogs;
        const std::string text = fileText(entry.path());
        EXPECT_NE(text.find("a line of the second process"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("==== closed cleanly ====\n")) << text;
    }
    EXPECT_EQ(ownLogs, 1);
    EXPECT_FALSE(fs::exists(folder() / kSessionMarkerFile)) << "the first process removed its marker";
    // The child found the folder in use and rotated nothing, so no previous-log file exists.
    EXPECT_FALSE(fs::exists(folder() / kPreviousEventLogFile)) << "the second process rotated nothing";
}

} // namespace
