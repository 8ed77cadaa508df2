// Preset files: the bytes written, a save and load that restores every named value, what the reader takes
// and skips, files it refuses without changing a setting, values held to their controls' ranges with a
// warning, and the SAVE / LOAD buttons with their dialogs.
#include "settings/control_ranges.h"
#include "settings/named_values.h"
#include "editor/commands/panel_commands.h"
#include "editor/presets/preset_files.h"
#include "editor_test_support.h"
#include "tests/file_text.h"
#include "tests/object/event_capture.h"

#include <commdlg.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each case works in a folder under the test temp directory named with the process id, emptied in
// SetUp and removed in TearDown. write() places raw bytes there to hand to readPresetFile.
// recordImage copies the whole SimSettings record as bytes, so equal images before and after show
// that a refused file changed no field. giveEveryNamedValueItsOwnValue feeds the save and load
// round trip. The button cases queue answers for the stubbed file dialog and message box before
// pressing through runPanelButton.
class PresetFileTest : public EditorTest {
protected:
    fs::path folder;

    void SetUp() override {
        EditorTest::SetUp();
        // The process id in the name keeps separate test processes apart. remove_all first clears
        // anything left by an earlier run with the same id.
        folder = fs::path(::testing::TempDir()) / ("kfx_preset_files_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        EditorTest::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        // Binary mode writes the bytes unchanged, so CR LF, zero bytes and marks reach the reader
        // exactly as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

std::vector<unsigned char> recordImage() {
    // The copy covers sizeof(SimSettings) bytes, the whole record rather than only the named
    // values.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&simSettings());
    return {bytes, bytes + sizeof(SimSettings)};
}

// A value of each named setting that differs from its default and lies inside what its control allows.
void giveEveryNamedValueItsOwnValue() {
    NamedValue table[kNamedValueCount];
    namedValueTable(table);
    int n = 0;
    for (const NamedValue& v : table) {
        ++n;
        const ControlRow* slider = sliderRowAt(namedValueOffset(v));
        // A named value with no slider gets a range of -1e6..1e6. Wider ranges are clipped to the
        // same bounds on the next line.
        const SettingRange range = slider ? sliderValueRange(*slider) : SettingRange{-1e6, 1e6};
        const double low = std::max(range.low, -1e6), high = std::min(range.high, 1e6);
        // The value sits between 10% and 90% of the span, stepping with n mod 17, plus 1/7 so it
        // is not round. With n = 1 on a 0..100 slider: 100 * (0.1 + 0.8/17) + 1/7 ≈ 14.849.
        const double value = low + (high - low) * (0.1 + 0.8 * (n % 17) / 17.0) + 1.0 / 7.0;
        if (v.floatField) *v.floatField = float(value);
        // Integer fields take the value truncated. Yes/no fields are simply flipped from whatever
        // they hold.
        if (v.intField) *v.intField = int32_t(value);
        if (v.boolField) *v.boolField = *v.boolField ? 0 : 1;
    }
}

TEST_F(PresetFileTest, TheFileIsMarkedUtf8TextWithOneLinePerNamedValue) {
    const std::string text = presetFileText();
    // The text must open with the UTF-8 byte order mark and the header comment line, followed by
    // domX and domY at their defaults with six decimals.
    EXPECT_EQ(
        text.rfind("\xEF\xBB\xBF# KestrineFluid preset v1\r\ndomX=200.000000\r\ndomY=200.000000\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\nresolution=96\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nrk2=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\ngravity=-981.000000\r\n"), std::string::npos);
    std::size_t lines = 0;
    // Every LF must follow a CR. Counting the LFs counts the lines.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        EXPECT_EQ(text[at - 1], '\r');
        ++lines;
    }
    // One line for each named value, plus the header comment.
    EXPECT_EQ(lines, std::size_t(kNamedValueCount) + 1);
    EXPECT_TRUE(text.ends_with("\r\n"));
}

TEST_F(PresetFileTest, SavingAndLoadingRestoresEveryNamedValue) {
    giveEveryNamedValueItsOwnValue();
    NamedValue table[kNamedValueCount];
    namedValueTable(table);
    std::vector<double> saved;
    for (const NamedValue& v : table) {
        double value = 0;
        getNamedValue(v.name, &value);
        saved.push_back(value);
    }
    const std::string path = (folder / "all.kfpre").string();
    std::string problem;
    ASSERT_TRUE(writePresetFile(path, &problem)) << problem;
    resetSettingsToDefaults();
    ASSERT_TRUE(readPresetFile(path, &problem)) << problem;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        double loaded = 0;
        getNamedValue(table[i].name, &loaded);
        // Six decimals, then back into a float.
        const double tolerance = table[i].floatField ? 5e-7 + std::fabs(saved[i]) * 1e-7 : 0.0;
        EXPECT_NEAR(loaded, saved[i], tolerance) << table[i].name;
    }
}

TEST_F(PresetFileTest, TheReaderTakesNameValueLinesAndSkipsTheRest) {
    struct Case {
        const char* name;
        std::string bytes;
        float domX;
        int resolution;
        int rk2;
    };
    // Each character is followed by a zero byte after the FF FE mark, which makes little-endian
    // UTF-16 text.
    const std::string utf16 = [] {
        std::string bytes = "\xFF\xFE";
        for (char c : std::string("domX=321\r\nresolution=48\r\n"))
            bytes += {c, '\0'};
        return bytes;
    }();
    // Each row gives the expected domX, resolution and rk2. A field the bytes leave untouched
    // keeps its default: 200, 96 or 1.
    const Case cases[] = {
        {"bare LF lines, no mark", "domX=300\nresolution=64\n", 300, 64, 1},
        {"marked, CR LF, comments",
         "\xEF\xBB\xBF# KestrineFluid preset v1\r\n# domX=1\r\ndomX=250.500000\r\n", 250.5f, 96, 1},
        {"blanks around '=' make another name", "domX = 300\r\nresolution=64\r\n", 200, 64, 1},
        {"the last line needs no line end", "domX=310", 310, 96, 1},
        {"unknown names and lines without '='", "futureSetting=5\nno equals here\nresolution=80\n", 200, 80,
         1},
        {"integers truncate toward zero", "resolution=64.9\n", 200, 64, 1},
        {"yes/no: any non-zero is yes", "rk2=0\nresolution=64\n", 200, 64, 0},
        {"yes/no: a fraction is yes", "rk2=0.5\n", 200, 96, 1},
        {"the last of two lines wins", "resolution=64\nresolution=72\n", 200, 72, 1},
        {"blanks and a plus sign around the number", "domX=  +275 \t\r\n", 275, 96, 1},
        {"UTF-16 from a text editor", utf16, 321, 48, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsToDefaults();
        // Cleared first, so the check below shows that loading a file does not set the restart
        // request.
        simSettings().resetRequest = 0;
        std::string problem;
        ASSERT_TRUE(readPresetFile(write("case.kfpre", c.bytes), &problem)) << problem;
        EXPECT_EQ(simSettings().domX, c.domX);
        EXPECT_EQ(simSettings().resolution, c.resolution);
        EXPECT_EQ(simSettings().rk2, c.rk2);
        EXPECT_EQ(simSettings().resetRequest, 0) << "a preset file does not restart the simulation";
    }
}

TEST_F(PresetFileTest, MalformedFilesAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    const Case cases[] = {
        {"a value that is no number", "resolution=64\ndomX=abc\n", "line 2 gives domX no number: \"abc\""},
        {"an empty value", "resolution=64\r\ndomX=\r\n", "line 2 gives domX no number"},
        {"text after the number", "domX=300abc\n", "gives domX no number"},
        {"an empty file", "", "not a preset file"},
        {"comments only", "\xEF\xBB\xBF# KestrineFluid preset v1\r\n", "not a preset file"},
        {"binary bytes", std::string("KES\0\x01\x02domX=5\n", 12), "not a text file"},
        {"UTF-16 cut in half",
         "\xFF\xFE"
         "d\0o",
         "cut short"},
    };
    // domX is moved off its default, so a reader that reset the record would also show up as a
    // changed image.
    simSettings().domX = 123;
    const std::vector<unsigned char> before = recordImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(readPresetFile(write("bad.kfpre", c.bytes), &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_EQ(recordImage(), before);
    }
    std::string problem;
    EXPECT_FALSE(readPresetFile((folder / "missing.kfpre").string(), &problem));
    EXPECT_EQ(problem, "there is no such file");
    EXPECT_FALSE(readPresetFile(folder.string(), &problem));
    EXPECT_NE(problem.find("not an ordinary file"), std::string::npos) << problem;
    // 2u << 20 is 2 MiB of comment characters, which the reader refuses as too large before it
    // parses anything.
    EXPECT_FALSE(readPresetFile(write("huge.kfpre", std::string(2u << 20, '#')), &problem));
    EXPECT_NE(problem.find("larger than"), std::string::npos) << problem;
    EXPECT_EQ(recordImage(), before);
}

TEST_F(PresetFileTest, ValuesOutsideWhatTheirControlsAllowAreSkippedOrHeldAndSaid) {
    EventCapture capture;
    // nan, inf and 1e400 (beyond double range) are skipped. 1e30 first fails to fit a 32-bit
    // integer, is taken as 2147483647 (shown as 2.14748e+09), and is then held at the slider's
    // maximum, as the 2e9 iteration count is.
    const std::string path = write("hostile.kfpre", "domX=nan\n"
                                                    "domY=inf\n"
                                                    "domZ=1e400\n"
                                                    "pressureIters=2000000000\n"
                                                    "resolution=1e30\n"
                                                    "cfl=0.75\n");
    std::string problem;
    ASSERT_TRUE(readPresetFile(path, &problem)) << problem;
    const SimSettings& s = simSettings();
    EXPECT_EQ(s.domX, 200.0f) << "not a number: skipped";
    EXPECT_EQ(s.domY, 200.0f);
    // 150 is the default domZ, so the line with 1e400 left it untouched.
    EXPECT_EQ(s.domZ, 150.0f) << "beyond double range: skipped";
    EXPECT_EQ(s.cfl, 0.75f) << "the sound lines of the file still load";
    const ControlRow* iterations = sliderRowAt(offsetof(SimSettings, pressureIters));
    const ControlRow* resolution = sliderRowAt(offsetof(SimSettings, resolution));
    ASSERT_TRUE(iterations && resolution);
    EXPECT_EQ(s.pressureIters, int32_t(sliderValueRange(*iterations).high));
    EXPECT_EQ(s.resolution, int32_t(sliderValueRange(*resolution).high));
    std::string said;
    for (const EventEntry& e : capture.logged())
        if (std::string(e.tag) == "preset" && e.level == kEventWarn) said += std::string(e.message) + "\n";
    for (const char* expected :
         {"domX=nan is no finite number - skipped", "domY=inf is no finite number",
          "domZ=1e400 is no finite number", "resolution=1e30 does not fit a 32-bit integer",
          "pressureIters was 2e+09, beyond what its control allows - held at",
          "resolution was 2.14748e+09, beyond what its control allows"})
        EXPECT_NE(said.find(expected), std::string::npos) << expected << "\nin:\n" << said;
    // cfl=0.75 lies inside its control's range, so it is loaded without any warning.
    EXPECT_EQ(said.find("cfl"), std::string::npos) << said;
}

TEST_F(PresetFileTest, TheButtonsSaveAndLoadThroughTheFileDialogs) {
    const std::string path = (folder / "tank").string();
    simSettings().domX = 456;
    // The dialog is answered with a path that has no extension. The saved file is expected at that
    // path with .kfpre appended.
    kfx::win32::queueFileDialogPath(path);
    ASSERT_TRUE(runPanelButton(panel, 2104));
    const auto& saveCall = kfx::win32::fileDialogCalls().back();
    EXPECT_TRUE(saveCall.save);
    EXPECT_EQ(saveCall.initialFile, "MyFluid.kfpre");
    EXPECT_EQ(saveCall.defaultExt, "kfpre");
    EXPECT_EQ(saveCall.filter,
              (std::vector<std::string>{"KestrineFluid Preset (*.kfpre)", "*.kfpre", "All", "*.*"}));
    EXPECT_TRUE(saveCall.flags & OFN_OVERWRITEPROMPT);
    EXPECT_EQ(fileText(path + ".kfpre"), presetFileText());

    simSettings().domX = 100;
    kfx::win32::queueFileDialogPath(path + ".kfpre");
    ASSERT_TRUE(runPanelButton(panel, 2105));
    EXPECT_TRUE(kfx::win32::fileDialogCalls().back().flags & OFN_FILEMUSTEXIST);
    // Loading the file restores the saved 456 over the 100 set just before.
    EXPECT_EQ(simSettings().domX, 456.0f);

    // A cancelled open dialog changes no setting and shows no message box.
    kfx::win32::queueFileDialogCancel();
    ASSERT_TRUE(runPanelButton(panel, 2105));
    EXPECT_EQ(simSettings().domX, 456.0f);
    EXPECT_TRUE(kfx::win32::messageBoxCalls().empty());
}

TEST_F(PresetFileTest, APresetThatCannotBeWrittenOrReadIsReported) {
    const std::string good = write("good.kfpre", "domX=300\n");
    // A folder where the file should go: nothing can be written there.
    const std::string blocked = (folder / "blocked.kfpre").string();
    // A directory takes the file's place, so writing the preset there fails.
    fs::create_directories(blocked);
    kfx::win32::queueFileDialogPath(blocked);
    // The first message box is the replace prompt, answered yes, and the second reports the
    // failure. That is why two calls are expected.
    kfx::win32::queueMessageBoxAnswer(IDYES); // the save dialog's "replace it?"
    ASSERT_TRUE(runPanelButton(panel, 2104));
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 2u);
    EXPECT_NE(kfx::win32::messageBoxCalls()[1].text.find("The preset was NOT saved."), std::string::npos);
    EXPECT_NE(kfx::win32::messageBoxCalls()[1].text.find(blocked), std::string::npos);
    EXPECT_TRUE(fs::is_directory(blocked));

    // A preset never leaves a half-written file in place of a good one.
    EXPECT_FALSE(writePresetFile((folder / "no-such-folder" / "x.kfpre").string()));
    // The failed write elsewhere leaves the existing good file's bytes as they were.
    EXPECT_EQ(fileText(good), "domX=300\n");

    const std::string bad = write("bad.kfpre", "domX=wide\n");
    // The bad file fails on its only line, and the record image must match the one taken before
    // the load.
    const std::vector<unsigned char> before = recordImage();
    kfx::win32::queueFileDialogPath(bad);
    ASSERT_TRUE(runPanelButton(panel, 2105));
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 3u);
    EXPECT_NE(kfx::win32::messageBoxCalls()[2].text.find("no setting changed"), std::string::npos);
    EXPECT_NE(kfx::win32::messageBoxCalls()[2].text.find("line 1 gives domX no number"), std::string::npos);
    EXPECT_EQ(recordImage(), before);
}

} // namespace
