// The WAV analyser: a RIFF/WAVE file streamed in blocks of 1024 sample frames, mixed to mono, smoothed by
// a one-pole low-pass at 140 Hz and reduced to the root mean square of each frame's window of samples.
// Every chunk size is checked against the file's size before it is trusted.
#include "io/audio_envelope.h"

#include "platform/os/format_text.h"
#include "platform/os/regular_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using kfx::os::formatText;

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kBlockFrames = 1024;
constexpr double kLowPassSeconds = 0.001136821; // a corner at 140 Hz

std::uint16_t u16(const unsigned char* b) {
    return std::uint16_t(b[0] | b[1] << 8);
}

std::uint32_t u32(const unsigned char* b) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

// A chunk id for a message: its four characters when they are printable, else "?".
std::string chunkName(const unsigned char* id) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E || id[i] == '"') return "?";
    return std::string(reinterpret_cast<const char*>(id), 4);
}

struct WavFormat {
    bool found = false;
    std::uint16_t tag = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
};

struct WavLayout {
    WavFormat format;
    bool hasData = false;
    std::uint64_t dataOffset = 0, dataSize = 0;
};

// The chunk walk. Returns an empty text, or why the file is malformed. The samples are what the file holds:
// a data chunk whose size runs past the end (a recording cut short, or a stream that never wrote its size
// and left 0xFFFFFFFF) reaches to the end of the file, and a chunk cut short after the samples ends the walk.
// Only a chunk cut short before them makes the file malformed.
std::string readLayout(std::ifstream& in, std::uint64_t fileSize, WavLayout& layout) {
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), 4) || std::memcmp(head, "RIFF", 4) != 0)
        return "not a RIFF file";
    if (!in.read(reinterpret_cast<char*>(head + 4), 8) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return "RIFF file is not WAVE";
    for (std::uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char chunk[8];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) break;
        const std::uint32_t size = u32(chunk + 4);
        const std::uint64_t body = at + 8;
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        const bool runsPast = body + size > fileSize;
        if (id == "data") {
            layout.hasData = true;
            layout.dataOffset = body;
            layout.dataSize = runsPast ? fileSize - body : size;
            if (runsPast) break;
        } else if (runsPast) {
            if (layout.hasData) break;
            return formatText("malformed WAV: chunk \"%s\" of %u bytes runs past the end of the file",
                              chunkName(chunk).c_str(), size);
        } else if (id == "fmt " && size > 15) {
            unsigned char f[40];
            const std::size_t wanted = size > 39 ? 40 : 16;
            if (!in.read(reinterpret_cast<char*>(f), std::streamsize(wanted))) break;
            WavFormat& format = layout.format;
            format = {true, u16(f), u16(f + 2), u16(f + 14), u32(f + 4)};
            if (format.tag == kFormatExtensible && size > 39) format.tag = u16(f + 24);
        }
        at = body + size + (size & 1);
    }
    return {};
}

std::string checkFormat(const WavLayout& layout) {
    const WavFormat& f = layout.format;
    if (!layout.hasData) return "no data chunk in WAV";
    if (!f.found) return "no fmt chunk in WAV";
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        return formatText("compressed WAV (format %u) - save as PCM", unsigned(f.tag));
    if (f.channels < 1 || f.channels > 8)
        return formatText("unsupported channel count (%u)", unsigned(f.channels));
    if (f.rate < 4000 || f.rate > 384000) return formatText("odd sample rate (%u Hz)", unsigned(f.rate));
    const bool isFloat = f.tag == kFormatFloat;
    if ((isFloat && f.bits != 32) || (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32))
        return formatText("unsupported bit depth (%u-bit %s)", unsigned(f.bits), isFloat ? "float" : "int");
    return {};
}

// One sample as -1..1. A float sample that is not finite reads as silence, and one beyond full scale is
// clipped, so one bad value can neither poison the filter nor overflow the window sums.
float sampleValue(const unsigned char* b, const WavFormat& f) {
    switch (f.bits) {
    case 8:
        return (float(b[0]) - 128.0f) / 128.0f;
    case 16:
        return float(std::int16_t(u16(b))) / 32768.0f;
    case 24: {
        const std::int32_t v =
            std::int32_t(std::uint32_t(b[0]) << 8 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 24) >>
            8;
        return float(v) / 8388608.0f;
    }
    default:
        if (f.tag == kFormatFloat) {
            float v;
            const std::uint32_t bits = u32(b);
            std::memcpy(&v, &bits, sizeof v);
            return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
        return float(double(std::int32_t(u32(b))) / 2147483648.0);
    }
}

// Windowed RMS of the low-passed mono mix. Empty with `problem` set when the data cannot be read.
std::vector<float> windowedLoudness(std::ifstream& in, const WavLayout& layout, int fps,
                                    std::string& problem) {
    const WavFormat& f = layout.format;
    const std::size_t bytesPerSample = f.bits / 8u;
    const std::size_t frameBytes = bytesPerSample * f.channels;
    const std::uint64_t frames = layout.dataSize / frameBytes;
    const std::uint64_t window = std::max<std::uint64_t>(64, f.rate / std::uint32_t(fps));
    const double a = (1.0 / f.rate) / (1.0 / f.rate + kLowPassSeconds);

    std::vector<float> loudness;
    std::vector<unsigned char> block(std::size_t(kBlockFrames) * frameBytes);
    in.clear();
    in.seekg(std::streamoff(layout.dataOffset));
    double y = 0.0, sum = 0.0;
    std::uint64_t inWindow = 0;
    for (std::uint64_t done = 0; done < frames;) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(kBlockFrames, frames - done));
        if (!in.read(reinterpret_cast<char*>(block.data()), std::streamsize(count * frameBytes))) {
            problem = "cannot read the WAV's samples";
            return {};
        }
        for (std::size_t i = 0; i < count; ++i) {
            const unsigned char* frame = block.data() + i * frameBytes;
            double mono = 0.0;
            for (unsigned c = 0; c < f.channels; ++c)
                mono += sampleValue(frame + c * bytesPerSample, f);
            y += a * (mono / f.channels - y);
            sum += y * y;
            if (++inWindow == window) {
                loudness.push_back(float(std::sqrt(sum / double(window))));
                sum = 0.0;
                inWindow = 0;
            }
        }
        done += count;
    }
    // A short last window is measured over the frames it holds, not diluted by the ones it lacks.
    if (inWindow > 32) loudness.push_back(float(std::sqrt(sum / double(inWindow))));
    return loudness;
}

bool reject(std::string reason) {
    setAudioInfoText(std::move(reason));
    return false;
}

} // namespace

bool analyseWavEnvelope(const std::string& path) {
    // Asked before the open: a pipe would block it for ever, a device would stream without end. Any size
    // will do: the file is streamed in blocks.
    std::string notFile;
    if (!kfx::os::isOrdinaryFile(path, UINTMAX_MAX, notFile))
        return reject(notFile.empty() ? "cannot open file" : "cannot open file: " + notFile);
    const std::filesystem::path file = kfx::os::pathFromUtf8(path);
    std::ifstream in(file, std::ios::binary);
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, error);
    if (!in || error) return reject("cannot open file");
    WavLayout layout;
    if (std::string problem = readLayout(in, fileSize, layout); !problem.empty())
        return reject(std::move(problem));
    if (std::string problem = checkFormat(layout); !problem.empty()) return reject(std::move(problem));
    const int fps = audioSceneFps();
    std::string problem;
    std::vector<float> envelope = windowedLoudness(in, layout, fps, problem);
    if (!problem.empty()) return reject(std::move(problem));
    if (envelope.size() < 2) return reject("WAV is too short to analyse");
    normaliseEnvelope(envelope);
    const WavFormat& f = layout.format;
    const std::uint64_t frames = layout.dataSize / (f.bits / 8u * f.channels);
    installAudioLoad({std::move(envelope), float(double(frames) / f.rate), fps, true});
    setAudioInfoText(formatText("%u-bit %s, %u ch, %u Hz", unsigned(f.bits),
                                f.tag == kFormatFloat ? "float" : "PCM", unsigned(f.channels),
                                unsigned(f.rate)));
    return true;
}
