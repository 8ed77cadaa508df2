// The curve importer: a text or CSV file of numbers, one row per line, becomes an envelope. Numbers are
// read by a strict decimal parser that ignores the locale and never takes words ("info", "nano") or hex.
#include "io/audio_envelope.h"

#include "platform/os/format_text.h"
#include "platform/os/regular_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using kfx::os::formatText;

constexpr int kNumbersPerLine = 512;
// A row holds at most kNumbersPerLine numbers; a line far longer is no row of a curve (a binary file, or
// one line of gigabytes), and the file is refused before it is held in memory.
constexpr std::size_t kMaxLineChars = std::size_t(1) << 20;
// Millions of rows: far more than an animation has frames.
constexpr std::uintmax_t kCurveFileLimit = std::uintmax_t(1) << 30;

enum class LineRead { Line, TooLong, End };

// The next line of `in` without its line end, cut at kMaxLineChars (then TooLong).
LineRead nextLine(std::streambuf& in, std::string& line) {
    line.clear();
    int c = in.sbumpc();
    if (c == std::char_traits<char>::eof()) return LineRead::End;
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = in.sbumpc()) {
        if (line.size() == kMaxLineChars) return LineRead::TooLong;
        line += char(c);
    }
    return LineRead::Line;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a decimal number starting at `at` (sign, digits, '.', exponent); false when none starts there. A
// value beyond the range of float reads as 0, so it can neither dominate nor poison the curve.
bool readNumber(const std::string& line, std::size_t& at, float& value) {
    std::size_t start = at;
    if (line[start] == '+' || line[start] == '-') ++start;
    const bool digitFirst = start < line.size() && isDigit(line[start]);
    const bool pointFirst = start + 1 < line.size() && line[start] == '.' && isDigit(line[start + 1]);
    if (!digitFirst && !pointFirst) return false;
    double parsed = 0.0;
    const char* begin = line.data() + start;
    const auto [end, error] =
        std::from_chars(begin, line.data() + line.size(), parsed, std::chars_format::general);
    if (error == std::errc::invalid_argument) return false;
    const bool fits = error == std::errc() && std::isfinite(parsed) && std::fabs(parsed) <= 3.4e38;
    value = fits ? float(line[at] == '-' ? -parsed : parsed) : 0.0f;
    at = std::size_t(end - line.data());
    return true;
}

std::vector<float> lineNumbers(const std::string& line) {
    std::vector<float> numbers;
    for (std::size_t at = 0; at < line.size() && numbers.size() < std::size_t(kNumbersPerLine);) {
        float value;
        if (readNumber(line, at, value))
            numbers.push_back(value);
        else
            ++at;
    }
    return numbers;
}

struct CurveRow {
    float first;
    AudioCurveCandidates candidates;
};

std::vector<float> conform(const std::vector<float>& rows, int count) {
    std::vector<float> values(static_cast<std::size_t>(count));
    const std::size_t last = rows.size() - 1;
    for (int j = 0; j < count; ++j) {
        const double x = double(j) * double(last) / double(count - 1);
        const std::size_t i = std::min(std::size_t(x), last - 1);
        const double f = x - double(i);
        values[std::size_t(j)] = float(rows[i] + (rows[i + 1] - rows[i]) * f);
    }
    return values;
}

} // namespace

AudioCurveCandidates audioCurveCandidates(const float* v, int n) {
    if (n < 1) return {0.0f, 0.0f};
    const auto candidate = [&](int from) {
        if (n - from < 1) return std::max(0.0f, v[n - 1]);
        const int m = std::max(1, (n - from) / 4);
        double sum = 0.0;
        for (int k = from; k < from + m; ++k)
            sum += std::max(0.0f, v[k]);
        return float(sum / m);
    };
    return {candidate(0), candidate(1)};
}

bool importAudioCurve(const std::string& path, std::string* problem) {
    const auto refuse = [problem](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    // Asked before the open: a pipe would block it for ever, a device would be read without end.
    std::string notFile;
    if (!kfx::os::isOrdinaryFile(path, kCurveFileLimit, notFile))
        return refuse(notFile.empty() ? "cannot open the file" : notFile);
    std::ifstream in(kfx::os::pathFromUtf8(path), std::ios::binary);
    if (!in) return refuse("cannot open the file");
    std::vector<CurveRow> rows;
    std::string line;
    long long lineNumber = 0;
    for (LineRead read; (read = nextLine(*in.rdbuf(), line)) != LineRead::End;) {
        ++lineNumber;
        if (read == LineRead::TooLong)
            return refuse(formatText("line %lld is longer than %zu characters - not a curve of numbers",
                                     lineNumber, kMaxLineChars));
        const std::vector<float> v = lineNumbers(line);
        if (!v.empty()) rows.push_back({v[0], audioCurveCandidates(v.data(), int(v.size()))});
    }
    if (rows.size() < 2) return refuse("fewer than two rows of numbers");
    std::size_t rising = 0;
    for (std::size_t r = 1; r < rows.size(); ++r)
        rising += rows[r].first > rows[r - 1].first;
    const bool timeColumn = rising >= 95 * (rows.size() - 1) / 100;
    std::vector<float> values;
    for (const CurveRow& row : rows)
        values.push_back(timeColumn ? row.candidates.b : row.candidates.a);
    normaliseEnvelope(values);

    if (audioFromWav() && audioDurationSeconds() > 0.01f) {
        const float seconds = audioDurationSeconds();
        const int count = std::max(2, int(std::lround(audioSceneFps() * double(seconds))));
        const int sourceRate = int(std::lround(double(rows.size()) / seconds));
        installAudioLoad({conform(values, count), seconds, sourceRate, true});
    } else {
        installAudioLoad({std::move(values), 0.0f, 0, false});
    }
    return true;
}
