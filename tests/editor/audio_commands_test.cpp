// The audio buttons: a WAV loaded through the file dialog puts its read-out in the audio label, hands the
// file to the sound track only as a verbatim string, and claims the sound track only when the script
// says it appended; failures and a curve loaded after the WAV read out as such.
#include "editor_test_support.h"

#include "editor/audio_commands.h"
#include "io/audio_envelope.h"
#include "kfx_max_host.h"
#include "tests/wav_writer.h"

#include <commdlg.h>
#include <maxapi.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named after the process id, and a 30 fps frame rate. It also
// starts with an empty envelope and script record, so read-outs and recorded scripts begin from
// nothing.
class AudioCommandsTest : public EditorTest {
protected:
    fs::path folder;
    void SetUp() override {
        EditorTest::SetUp();
        // Control 2119 is the label that press() reads back after each button.
        child(TEXT("STATIC"), 0, 2119);
        folder = fs::temp_directory_path() / ("kfx_audio_panel_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        SetFrameRate(30);
        clearAudioEnvelope();
        kfx::max::clearMaxscriptRecord();
    }
    void TearDown() override {
        clearAudioEnvelope();
        kfx::max::clearMaxscriptRecord();
        fs::remove_all(folder);
        EditorTest::TearDown();
    }
    std::string oneSecondWav(const std::string& name) {
        // The file reads out as one second at 48000 Hz. At the 30 fps set in SetUp, that is 30
        // frames.
        wav::write(folder / name, wav::file(wav::Format{}, wav::sineBurst(48000, 0.0, 1.0, 0.0)));
        return (folder / name).string();
    }
    // Queues the path the next file dialog returns, runs the button and returns the label text.
    // The button must report that it handled the command.
    std::string press(int controlId, const std::string& answer) {
        kfx::win32::queueFileDialogPath(answer);
        EXPECT_TRUE(runAudioButton(panel, controlId));
        return text(2119);
    }
};

TEST_F(AudioCommandsTest, LoadingAWavSetsTheSoundTrackThroughAVerbatimString) {
    const std::string path = oneSecondWav("beat.wav");
    EXPECT_EQ(press(2118, path), "audio: 30 frames | 1.00s @ 30 fps (16-bit PCM, 1 ch, 48000 Hz)");
    const kfx::win32::FileDialogCall& dialog = kfx::win32::fileDialogCalls().back();
    EXPECT_FALSE(dialog.save);
    EXPECT_EQ(dialog.filter, (std::vector<std::string>{"WAV audio (*.wav)", "*.wav", "All", "*.*"}));
    EXPECT_TRUE(dialog.flags & OFN_FILEMUSTEXIST);
    const std::vector<std::string>& scripts = kfx::max::maxscriptRecord();
    ASSERT_EQ(scripts.size(), 2u);
    // The path goes into a verbatim string @"..." inside a try, so backslashes in it are taken
    // literally.
    EXPECT_NE(scripts[0].find("    try ( ps.append @\"" + path + "\"\n"), std::string::npos) << scripts[0];
    // A 30-frame clip sets the timeline to frames 0 through 29.
    EXPECT_EQ(scripts[1], "try ( animationRange = interval 0f 29f ) catch ()");

    // The script reports that it appended: only then does the label say so.
    kfx::max::queueMaxscriptResult(true);
    // No result was queued for the first press, so that append counted as not done and its label
    // had no suffix.
    EXPECT_EQ(press(2118, path),
              "audio: 30 frames | 1.00s @ 30 fps (16-bit PCM, 1 ch, 48000 Hz) | ProSound set");
}

// A verbatim string cannot hold a double quote, so a path with one skips the append script. Even
// with a success result queued, only the timeline script runs and the label claims nothing.
TEST_F(AudioCommandsTest, APathTheScriptCannotQuoteNeverReachesIt) {
    const std::string path = oneSecondWav("say \"hi\".wav");
    kfx::max::queueMaxscriptResult(true);
    EXPECT_EQ(press(2118, path), "audio: 30 frames | 1.00s @ 30 fps (16-bit PCM, 1 ch, 48000 Hz)");
    ASSERT_EQ(kfx::max::maxscriptRecord().size(), 1u); // the timeline only
    EXPECT_EQ(kfx::max::maxscriptRecord()[0].rfind("try ( animationRange", 0), 0u);
}

TEST_F(AudioCommandsTest, FailuresCurvesAndTheSyncReadOut) {
    std::ofstream(folder / "notes.wav") << "not audio";
    // Failures read out in the label instead of stopping anything: a text file named .wav is not
    // RIFF, and a missing CSV cannot be opened.
    EXPECT_EQ(press(2118, (folder / "notes.wav").string()), "audio: WAV not loaded - not a RIFF file");
    EXPECT_EQ(press(2117, (folder / "missing.csv").string()), "audio: CSV not loaded - cannot open the file");
    // Sync with nothing loaded still counts as handled and just says so.
    EXPECT_TRUE(runAudioButton(panel, 2535));
    EXPECT_EQ(text(2119), "audio: nothing loaded to sync to");

    std::ofstream(folder / "curve.csv") << "1\n2\n3\n";
    // Without a WAV, the three rows are taken as three frames as they stand.
    EXPECT_EQ(
        press(2117, (folder / "curve.csv").string()),
        "audio: CSV 3 frames | NO WAV LOADED - rows taken as-is. Load the WAV too and re-load the CSV to "
        "guarantee sync.");
    press(2118, oneSecondWav("beat.wav"));
    // After the one-second WAV, the same three rows count as 3 fps over one second and are
    // conformed to 30 fps, which gives 30 frames matching the WAV.
    EXPECT_EQ(press(2117, (folder / "curve.csv").string()),
              "audio: CSV 30 frames | 1.00s | source was 3 fps -> conformed to 30 fps  [IN SYNC]");
    EXPECT_TRUE(runAudioButton(panel, 2535));
    EXPECT_EQ(text(2119), "audio: timeline set to 0..29  (1.00s)");
    // runAudioButton returns false for control 2120, which it does not handle.
    EXPECT_FALSE(runAudioButton(panel, 2120));
}

} // namespace
