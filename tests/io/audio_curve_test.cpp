// The curve importer: the time-column rule, normalising, what counts as a number (never words, hex prefixes
// or values beyond float), stretching to a loaded WAV and the refusals that leave everything as it was,
// pipes, devices and endless lines among them.
#include "io/audio_envelope.h"

#include "tests/time_limit.h"
#include "tests/wav_writer.h"

#include <maxapi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each process gets its own scratch folder; the frame rate is set to 30 and the envelope cleared
// before and after, so no test sees another's curve.
class AudioCurveTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kfx_csv_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        SetFrameRate(30);
        clearAudioEnvelope();
    }
    void TearDown() override {
        SetFrameRate(30);
        clearAudioEnvelope();
        fs::remove_all(folder);
    }
    // Binary mode keeps CR LF bytes intact for the importer; a repeated name overwrites the
    // previous case's file.
    std::string put(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return (folder / name).string();
    }
};

// The sizes must match exactly, each value must be within 0.001, and the failing index is printed.
void expectValues(const std::vector<float>& values, const std::vector<float>& expected) {
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 0.001f) << i;
}

TEST_F(AudioCurveTest, RowsBecomeFramesFromTheRightColumn) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> envelope;
    };
    // Worked: a rising first column is time, so 0.5, 0.7, 0.9 divide by the largest, 0.9, giving
    // 0.556, 0.778, 1; in the beyond-float case 0, 2, 1 give 0, 1, 0.5; "0x10" yields 10 and then
    // 2, giving 1 and 0.2.
    const Case cases[] = {
        {"rising time column", "0,0.5\n1,0.7\n2,0.9\n", {0.556f, 0.778f, 1.0f}},
        {"first column not rising", "0.5,9\n0.25,9\n1,9\n0.75,9\n", {0.5f, 0.25f, 1.0f, 0.75f}},
        {"one column", "2\n4\n1\n", {0.5f, 1.0f, 0.25f}},
        {"header, CR LF, semicolons and tabs", "time;level\r\n0;2\r\n0.1\t4\r\n", {0.5f, 1.0f}},
        // Words are skipped a character at a time: neither "info" nor "nan" nor "inf" is a number.
        {"words", "info 0 nano 1\ninf 1 nan 3\n", {1.0f / 3.0f, 1.0f}},
        {"negative values count as zero", "0,-2\n1,4\n", {0.0f, 1.0f}},
        // Values beyond float read as zero: they can neither be the maximum nor make NaN.
        {"beyond float", "0,1e39\n1,2\n2,1\n", {0.0f, 1.0f, 0.5f}},
        {"hex is read as decimal digits", "0x10\n2\n", {1.0f, 0.2f}},
        {"exponents and signs", "+1e0\n-.5\n.5e1\n", {0.2f, 0.0f, 1.0f}},
        {"many band columns: the first quarter", "0,1,1,1,1,9,9,9,9\n1,2,2,2,2,9,9,9,9\n", {0.5f, 1.0f}},
    };
    // A curve alone sets no WAV state: no WAV flag, zero duration and zero source rate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(importAudioCurve(put("curve.csv", c.text)));
        expectValues(audioEnvelope(), c.envelope);
        EXPECT_FALSE(audioFromWav());
        EXPECT_EQ(audioDurationSeconds(), 0.0f);
        EXPECT_EQ(audioSourceRate(), 0);
    }
}

TEST_F(AudioCurveTest, CandidatesAverageTheFirstQuarterOfTheColumns) {
    // With one column nothing is set aside as time, so both candidates are that column.
    const float one[] = {7.0f};
    EXPECT_EQ(audioCurveCandidates(one, 1).a, 7.0f);
    EXPECT_EQ(audioCurveCandidates(one, 1).b, 7.0f);
    const float eight[] = {0.0f, 2.0f, -4.0f, 6.0f, 8.0f, 8.0f, 8.0f, 8.0f};
    EXPECT_EQ(audioCurveCandidates(eight, 8).a, 1.0f); // columns 0 and 1
    EXPECT_EQ(audioCurveCandidates(eight, 8).b, 2.0f); // column 1 alone: (8 - 1) / 4 = 1
}

// 480000 samples at the default 48000 Hz make 10 s; at 25 fps that is 250 frames, and the three
// rows are spread linearly over them.
TEST_F(AudioCurveTest, AfterAWavTheCurveIsStretchedToItsLength) {
    SetFrameRate(25);
    const wav::Format f;
    wav::write(folder / "ten.wav", wav::file(f, std::vector<double>(480000, 0.25)));
    ASSERT_TRUE(analyseWavEnvelope((folder / "ten.wav").string()));
    ASSERT_TRUE(importAudioCurve(put("curve.csv", "0,0\n1,1\n2,0.5\n")));
    const std::vector<float>& e = audioEnvelope();
    ASSERT_EQ(e.size(), 250u);
    EXPECT_FLOAT_EQ(e.front(), 0.0f);
    // Frame 124 sits at 124 * 2 / 249, about 0.996 of the way from row 0 to row 1, so its value is
    // about 0.996.
    EXPECT_NEAR(e[124], 124.0f * 2.0f / 249.0f, 0.001f);
    EXPECT_FLOAT_EQ(e.back(), 0.5f);
    EXPECT_EQ(audioSourceRate(), 0); // 3 rows over 10 s
    EXPECT_TRUE(audioFromWav());
    EXPECT_FLOAT_EQ(audioDurationSeconds(), 10.0f);
}

TEST_F(AudioCurveTest, UnreadableOrTooShortCurvesChangeNothing) {
    ASSERT_TRUE(importAudioCurve(put("good.csv", "1\n2\n")));
    const std::vector<float> loaded = audioEnvelope();
    // Each text gives fewer than two rows of numbers: empty, words only, one value, or one value
    // among a header, a blank line and "nan".
    for (const std::string text : {"", "only words\n", "3\n", "time\n\n5\nnan\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(importAudioCurve(put("bad.csv", text)));
        EXPECT_EQ(audioEnvelope(), loaded);
    }
    EXPECT_FALSE(importAudioCurve((folder / "missing.csv").string()));
    EXPECT_EQ(audioEnvelope(), loaded);
}

TEST_F(AudioCurveTest, HostileFilesAreRefusedWithTheirReasonAndNoHang) {
    ASSERT_TRUE(importAudioCurve(put("good.csv", "1\n2\n")));
    const std::vector<float> loaded = audioEnvelope();
    const std::string endless(std::size_t(1) << 21, '7'); // digits without a line end: 2 MB in one line
    ::mkfifo((folder / "pipe.csv").c_str(), 0600);
    fs::create_directory(folder / "folder.csv");
    struct Case {
        const char* name;
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"a pipe (opening it would wait for a writer)", (folder / "pipe.csv").string(),
         "not an ordinary file (a folder, device or pipe)"},
        {"an endless device", "/dev/zero", "not an ordinary file (a folder, device or pipe)"},
        {"a folder", (folder / "folder.csv").string(), "not an ordinary file (a folder, device or pipe)"},
        {"one endless line", put("endless.csv", endless),
         "line 1 is longer than 1048576 characters - not a curve of numbers"},
        {"an endless line after rows", put("late.csv", "1\n2\n" + endless),
         "line 3 is longer than 1048576 characters - not a curve of numbers"},
        {"no file", (folder / "missing.csv").string(), "cannot open the file"},
        {"one row", put("short.csv", "3\n"), "fewer than two rows of numbers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        bool imported = true;
        // Each import runs through runWithHangLimit under the case's name, because opening the
        // pipe or reading /dev/zero could block or never end.
        runWithHangLimit(c.name, [&] { imported = importAudioCurve(c.path, &problem); });
        EXPECT_FALSE(imported);
        EXPECT_EQ(problem, c.reason);
        EXPECT_EQ(audioEnvelope(), loaded);
    }
}

} // namespace
