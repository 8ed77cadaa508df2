// The WAV analyser: windows per frame rate, the envelope of a sine burst in every sample format, streamed and
// cut files read for the samples they hold, damaged and unsupported files (pipes and devices among them)
// refused with their reason and without touching the loaded envelope, samples that are not numbers read as
// silence; the wrapping lookup and the timeline script.
#include "io/audio_envelope.h"

#include "kfx_max_host.h"
#include "tests/time_limit.h"
#include "tests/wav_writer.h"

#include <maxapi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Also clears the MAXScript record, so the timeline test sees only its own script.
class AudioEnvelopeTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kfx_wav_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        SetFrameRate(30);
        clearAudioEnvelope();
        kfx::max::clearMaxscriptRecord();
    }
    void TearDown() override {
        SetFrameRate(30);
        clearAudioEnvelope();
        kfx::max::clearMaxscriptRecord();
        fs::remove_all(folder);
    }
    std::string put(const std::string& name, const wav::Bytes& bytes) {
        wav::write(folder / name, bytes);
        return (folder / name).string();
    }
};

TEST_F(AudioEnvelopeTest, WindowsFollowTheFrameRateWithASixtyFourFrameMinimum) {
    wav::Format stereo;
    stereo.channels = 2;
    // Two interleaved channels: 96000 values are 48000 sample frames, one second, or 30 windows of
    // 1600 at 30 fps.
    std::vector<double> samples(2 * 48000, 0.25); // one second
    ASSERT_TRUE(analyseWavEnvelope(put("stereo.wav", wav::file(stereo, samples))));
    EXPECT_EQ(audioEnvelopeFrameCount(), 30); // 1,600 sample frames each
    EXPECT_FLOAT_EQ(audioDurationSeconds(), 1.0f);
    EXPECT_EQ(audioSourceRate(), 30);
    EXPECT_TRUE(audioFromWav());
    EXPECT_EQ(audioInfoText(), "16-bit PCM, 2 ch, 48000 Hz");

    SetFrameRate(120);
    wav::Format low;
    low.rate = 4000;
    ASSERT_TRUE(analyseWavEnvelope(put("low.wav", wav::file(low, std::vector<double>(4000, 0.25)))));
    // 4000 / 120 = 33 is below the minimum: 62 windows of 64, the last 32 frames too few for another.
    EXPECT_EQ(audioEnvelopeFrameCount(), 62);
    // The recorded rate is the frame rate, 120, even though the windows were widened to 64 sample
    // frames.
    EXPECT_EQ(audioSourceRate(), 120);
}

TEST_F(AudioEnvelopeTest, ASineBurstGivesTheSameEnvelopeInEverySampleFormat) {
    // Half a second of silence, one second of 440 Hz, half a second of silence: 60 frames at 30 fps.
    // 450 Hz fits 15 whole periods in each window, so every window of the burst has the same level.
    const std::vector<double> burst = wav::sineBurst(48000, 0.5, 1.0, 0.5, 450.0);
    struct Case {
        const char* name;
        wav::Format format;
        const char* info;
    };
    // Fields as used here: format tag (1 PCM, 3 float), channels, rate, bits, and whether the
    // extensible header is written.
    const Case cases[] = {
        {"8-bit", {1, 1, 48000, 8, false}, "8-bit PCM, 1 ch, 48000 Hz"},
        {"16-bit", {1, 1, 48000, 16, false}, "16-bit PCM, 1 ch, 48000 Hz"},
        {"24-bit", {1, 1, 48000, 24, false}, "24-bit PCM, 1 ch, 48000 Hz"},
        {"32-bit", {1, 1, 48000, 32, false}, "32-bit PCM, 1 ch, 48000 Hz"},
        {"float", {3, 1, 48000, 32, false}, "32-bit float, 1 ch, 48000 Hz"},
        {"extensible float", {3, 1, 48000, 32, true}, "32-bit float, 1 ch, 48000 Hz"},
        {"extensible 24-bit", {1, 1, 48000, 24, true}, "24-bit PCM, 1 ch, 48000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(analyseWavEnvelope(put("burst.wav", wav::file(c.format, burst)))) << audioInfoText();
        EXPECT_EQ(audioInfoText(), c.info);
        const std::vector<float>& e = audioEnvelope();
        ASSERT_EQ(e.size(), 60u);
        // 8-bit quantisation leaves a higher floor in silence, hence the wider tolerance.
        const float tolerance = c.format.bits == 8 ? 0.02f : 0.002f;
        for (int i = 0; i < 15; ++i)
            EXPECT_NEAR(e[std::size_t(i)], 0.0f, tolerance) << i;
        // The 140 Hz low-pass settles within a millisecond: the burst's windows hold one level, its first
        // one (with the filter's onset) a little more.
        EXPECT_NEAR(e[15], 1.0f, 0.02f);
        EXPECT_NEAR(e[16], 1.0f, 0.02f);
        for (int i = 17; i < 45; ++i)
            EXPECT_NEAR(e[std::size_t(i)], e[16], 0.002f) << i;
        // Window 45, the first after the tone, is left out of both checks.
        for (int i = 46; i < 60; ++i)
            EXPECT_NEAR(e[std::size_t(i)], 0.0f, tolerance) << i;
    }
}

TEST_F(AudioEnvelopeTest, SilenceGivesZerosAndTheLoudestLastWindowGivesOne) {
    wav::Format eight;
    eight.bits = 8;
    ASSERT_TRUE(analyseWavEnvelope(put("silent.wav", wav::file(eight, std::vector<double>(48000, 0.0)))));
    for (float v : audioEnvelope())
        EXPECT_EQ(v, 0.0f);

    // One second at amplitude 0.1, then one 1/30 s window at 0.9: 31 windows, the last the loudest
    // and so 1; a quiet window comes to about 0.1 / 0.9 ≈ 0.11, under 0.2.
    std::vector<double> rising = wav::sineBurst(48000, 0.0, 1.0, 0.0, 440.0, 0.1);
    const std::vector<double> loud = wav::sineBurst(48000, 0.0, 1.0 / 30.0, 0.0, 440.0, 0.9);
    rising.insert(rising.end(), loud.begin(), loud.end()); // exactly the last window
    ASSERT_TRUE(analyseWavEnvelope(put("rising.wav", wav::file(wav::Format{}, rising))));
    ASSERT_EQ(audioEnvelopeFrameCount(), 31);
    EXPECT_FLOAT_EQ(audioEnvelope().back(), 1.0f);
    EXPECT_LT(audioEnvelope()[20], 0.2f);
}

TEST_F(AudioEnvelopeTest, SamplesThatAreNoNumbersReadAsSilence) {
    wav::Format f32;
    f32.tag = 3;
    f32.bits = 32;
    std::vector<double> samples = wav::sineBurst(48000, 0.0, 1.0, 0.0);
    // One NaN, one infinity and one huge finite sample in an otherwise normal second; every window
    // must stay finite and within 0 to 1.
    samples[100] = std::nan("");
    samples[20000] = INFINITY;
    samples[30000] = -1e30;
    ASSERT_TRUE(analyseWavEnvelope(put("nan.wav", wav::file(f32, samples))));
    ASSERT_EQ(audioEnvelopeFrameCount(), 30);
    for (float v : audioEnvelope()) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST_F(AudioEnvelopeTest, OtherChunksAndOddSizesAreWalkedOver) {
    const wav::Format f;
    // The walker must skip the pad byte after the 11-byte chunk and the 3-byte junk chunk to reach
    // fmt and data.
    const wav::Bytes list = wav::chunk("LIST", wav::Bytes(11, 'x')); // odd: one pad byte follows
    const wav::Bytes bytes = wav::riff({list, wav::fmtChunk(f), wav::chunk("junk", wav::Bytes(3, 0)),
                                        wav::chunk("data", wav::encode(f, std::vector<double>(48000, 0.5)))});
    ASSERT_TRUE(analyseWavEnvelope(put("chunks.wav", bytes))) << audioInfoText();
    EXPECT_EQ(audioEnvelopeFrameCount(), 30);
}

// What players accept is read for the samples it holds: a stream that never wrote its sizes, a recording
// cut short, a last chunk cut short after complete samples.
TEST_F(AudioEnvelopeTest, FilesThatPlayersAcceptAreReadForTheSamplesTheyHold) {
    const wav::Format pcm;
    const std::vector<double> second = wav::sineBurst(48000, 0.0, 1.0, 0.0);
    const wav::Bytes fmt = wav::fmtChunk(pcm), samples = wav::encode(pcm, second);
    ASSERT_TRUE(analyseWavEnvelope(put("whole.wav", wav::file(pcm, second))));
    const std::vector<float> whole = audioEnvelope();
    ASSERT_EQ(whole.size(), 30u);

    // Patches the RIFF size at bytes 4 to 7, little-endian, and passes the data chunk's declared
    // size; 0xFFFFFFFF stands for a size never written.
    const auto withSizes = [&](std::uint32_t riffSize, std::uint32_t dataSize) {
        wav::Bytes b = wav::riff({fmt, wav::chunk("data", samples, dataSize)});
        for (int i = 0; i < 4; ++i)
            b[4 + i] = std::uint8_t(riffSize >> (8 * i));
        return b;
    };
    wav::Bytes cutShort = wav::file(pcm, second);
    // 96000 sample bytes minus 48001 leaves 47999: 23999 whole samples and one stray byte, 15
    // values.
    cutShort.resize(cutShort.size() - 48001); // half the samples and one byte: whole sample frames only
    wav::Bytes cutTail =
        wav::riff({fmt, wav::chunk("data", samples), wav::chunk("LIST", wav::Bytes(60, 'x'))});
    // Cuts 30 bytes from the 60-byte LIST, after all samples are complete.
    cutTail.resize(cutTail.size() - 30);
    struct Case {
        const char* name;
        wav::Bytes bytes;
        std::size_t values;
        float seconds;
        bool sameAsWhole;
    };
    const Case cases[] = {
        {"streamed: RIFF size unknown", withSizes(0xFFFFFFFFu, std::uint32_t(samples.size())), 30, 1.0f,
         true},
        {"streamed: data size unknown", withSizes(std::uint32_t(samples.size() + 36), 0xFFFFFFFFu), 30, 1.0f,
         true},
        {"streamed: both sizes unknown", withSizes(0xFFFFFFFFu, 0xFFFFFFFFu), 30, 1.0f, true},
        {"a last chunk cut short after the samples", cutTail, 30, 1.0f, true},
        {"samples cut short", cutShort, 15, 23999.0f / 48000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearAudioEnvelope();
        ASSERT_TRUE(analyseWavEnvelope(put("accepted.wav", c.bytes))) << audioInfoText();
        EXPECT_EQ(audioInfoText(), "16-bit PCM, 1 ch, 48000 Hz");
        EXPECT_EQ(audioEnvelope().size(), c.values);
        EXPECT_FLOAT_EQ(audioDurationSeconds(), c.seconds);
        if (c.sameAsWhole) {
            EXPECT_EQ(audioEnvelope(), whole);
        }
    }
}

TEST_F(AudioEnvelopeTest, DamagedAndUnsupportedFilesAreRefusedAndKeepTheEnvelope) {
    const wav::Format pcm;
    const wav::Bytes data = wav::chunk("data", wav::encode(pcm, std::vector<double>(4800, 0.5)));
    const auto withFormat = [&](wav::Format f) {
        return wav::riff({wav::fmtChunk(f), wav::chunk("data", wav::Bytes(9600, 0))});
    };
    const auto withTag = [&](std::uint16_t tag) {
        wav::Bytes b = withFormat(pcm);
        // The format tag sits at bytes 20 and 21: the 12-byte RIFF header plus the fmt chunk's
        // 8-byte header.
        b[20] = std::uint8_t(tag), b[21] = std::uint8_t(tag >> 8);
        return b;
    };
    wav::Bytes cutBefore = wav::riff({wav::fmtChunk(pcm), wav::chunk("LIST", wav::Bytes(40, 'x')), data});
    // 12 RIFF bytes, a 24-byte fmt chunk and the 8-byte LIST header, then 20 of its 40 bytes.
    cutBefore.resize(12 + 24 + 8 + 20); // inside the LIST chunk
    wav::Bytes hugeFmt = wav::riff({wav::fmtChunk(pcm), data});
    // Bytes 16 to 19 are the fmt chunk's size; all 0xFF reads as 4294967295, as the expected
    // reason shows.
    hugeFmt[16] = hugeFmt[17] = hugeFmt[18] = hugeFmt[19] = 0xFF;
    struct Case {
        const char* name;
        wav::Bytes bytes;
        std::string reason;
    };
    // Both short-data cases hold fewer samples than a 1600-sample window: 100 bytes despite a
    // declared 9600, and 2000 bytes, 1000 samples.
    const Case cases[] = {
        {"empty file", {}, "not a RIFF file"},
        {"only the RIFF tag", {'R', 'I', 'F', 'F'}, "RIFF file is not WAVE"},
        {"AVI", wav::chunk("RIFF", {'A', 'V', 'I', ' '}), "RIFF file is not WAVE"},
        {"no data chunk", wav::riff({wav::fmtChunk(pcm)}), "no data chunk in WAV"},
        {"no fmt chunk", wav::riff({data}), "no fmt chunk in WAV"},
        {"short fmt chunk", wav::riff({wav::chunk("fmt ", wav::Bytes(14, 1)), data}), "no fmt chunk in WAV"},
        {"ADPCM", withTag(2), "compressed WAV (format 2) - save as PCM"},
        {"no channels", withFormat({1, 0, 48000, 16, false}), "unsupported channel count (0)"},
        {"nine channels", withFormat({1, 9, 48000, 16, false}), "unsupported channel count (9)"},
        {"3 kHz", withFormat({1, 1, 3000, 16, false}), "odd sample rate (3000 Hz)"},
        {"12-bit", withFormat({1, 1, 48000, 12, false}), "unsupported bit depth (12-bit int)"},
        {"64-bit float", withFormat({3, 1, 48000, 64, false}), "unsupported bit depth (64-bit float)"},
        {"a chunk cut short before the samples", cutBefore,
         "malformed WAV: chunk \"LIST\" of 40 bytes runs past the end of the file"},
        {"samples cut to less than a window",
         wav::riff({wav::fmtChunk(pcm), wav::chunk("data", wav::Bytes(100, 0), 9600)}),
         "WAV is too short to analyse"},
        {"huge fmt size", hugeFmt,
         "malformed WAV: chunk \"fmt \" of 4294967295 bytes runs past the end of the file"},
        {"too short", wav::riff({wav::fmtChunk(pcm), wav::chunk("data", wav::Bytes(2000, 0))}),
         "WAV is too short to analyse"},
    };
    // A one-second file is loaded first, so each refusal can be checked against it.
    ASSERT_TRUE(analyseWavEnvelope(put("good.wav", wav::file(pcm, wav::sineBurst(48000, 0.5, 0.5, 0.0)))));
    const std::vector<float> loaded = audioEnvelope();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(analyseWavEnvelope(put("bad.wav", c.bytes)));
        EXPECT_EQ(audioInfoText(), c.reason);
        EXPECT_EQ(audioEnvelope(), loaded);
    }
    // An absent file gives the plain "cannot open file", without the ordinary-file reason that
    // follows it below.
    EXPECT_FALSE(analyseWavEnvelope((folder / "missing.wav").string()));
    EXPECT_EQ(audioInfoText(), "cannot open file");
    EXPECT_EQ(audioEnvelope(), loaded);
}

TEST_F(AudioEnvelopeTest, PipesDevicesAndFoldersAreNeverOpened) {
    const wav::Format pcm{1, 1, 48000, 16, false};
    ASSERT_TRUE(analyseWavEnvelope(put("good.wav", wav::file(pcm, wav::sineBurst(48000, 0.5, 0.5, 0.0)))));
    const std::vector<float> loaded = audioEnvelope();
    ::mkfifo((folder / "pipe.wav").c_str(), 0600);
    fs::create_directory(folder / "folder.wav");
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a pipe (opening it would wait for a writer)", (folder / "pipe.wav").string()},
        {"an endless device", "/dev/zero"},
        {"a folder", (folder / "folder.wav").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool analysed = true;
        runWithHangLimit(c.name, [&] { analysed = analyseWavEnvelope(c.path); });
        EXPECT_FALSE(analysed);
        EXPECT_EQ(audioInfoText(), "cannot open file: not an ordinary file (a folder, device or pipe)");
        EXPECT_EQ(audioEnvelope(), loaded);
    }
}

// Empty, a lookup gives 0 and the timeline is not changed; with 100 values lookups wrap modulo
// 100: -1 → 99, 250 → 50, -10000000000 → 0.
TEST_F(AudioEnvelopeTest, LookupWrapsBothWaysAndTheTimelineFollowsTheLength) {
    EXPECT_EQ(audioEnvelopeValue(5), 0.0f);
    EXPECT_FALSE(syncTimelineToAudio());
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[std::size_t(i)] = float(i) / 99.0f;
    installAudioLoad({ramp, 0.0f, 0, false});
    EXPECT_EQ(audioEnvelopeValue(-1), ramp[99]);
    EXPECT_EQ(audioEnvelopeValue(250), ramp[50]);
    EXPECT_EQ(audioEnvelopeValue(-10000000000LL), ramp[0]);
    EXPECT_TRUE(syncTimelineToAudio());
    ASSERT_EQ(kfx::max::maxscriptRecord().size(), 1u);
    // The range ends at the last frame index, 100 values minus one, 99.
    EXPECT_EQ(kfx::max::maxscriptRecord()[0], "try ( animationRange = interval 0f 99f ) catch ()");
}

} // namespace
