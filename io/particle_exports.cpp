// The liquid, sand-bed and whitewater PRT exports: one record array per export, built from the solver's
// read-backs and handed to the PRT writer in one piece. Loops run over the counts the read-backs returned.
#include "io/particle_exports.h"

#include "settings/settings_record.h"
#include "particles/staging.h"
#include "platform/os/format_text.h"
#include "solver/solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <new>
#include <vector>

namespace {

using kfx::os::formatText;

constexpr const char* kClassNames[kWhitewaterClassCount] = {"foam",   "spray", "bubbles",
                                                            "embers", "smoke", "mist"};
constexpr float kClassColours[kWhitewaterClassCount][3] = {
    {0.95f, 0.97f, 1.0f}, {0.8f, 0.88f, 1.0f},   {0.55f, 0.7f, 0.95f},
    {1.0f, 0.62f, 0.22f}, {0.42f, 0.42f, 0.45f}, {0.9f, 0.92f, 0.94f},
};
// Speeds are binned over [0, fastest] to find the colour window's top, the speed 92 % of the particles
// stay below.
constexpr int kSpeedBins = 512;
constexpr double kSpeedWindowShare = 0.92;
constexpr float kLeastSpeedTop = 0.0001f;

bool fail(std::string* problem, std::string why) {
    if (problem) *problem = std::move(why);
    return false;
}

// No file, and no failure either: the problem stays empty.
bool nothingToWrite(std::string* problem) {
    if (problem) problem->clear();
    return false;
}

// Appends 32-bit words to a record array.
struct RecordWriter {
    PrtRecords& words;
    void add(float value) { words.push_back(std::bit_cast<std::uint32_t>(value)); }
    void add(std::int32_t value) { words.push_back(static_cast<std::uint32_t>(value)); }
    void add3(float x, float y, float z) {
        add(x);
        add(y);
        add(z);
    }
};

float lengthOf(const float4& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The speed at the top of the colour window: the manual ramp's top when it is a window, else the speed
// 92 % of the particles do not exceed, measured in 512 bins.
float speedWindowTop(const std::vector<float4>& velocities, const SimSettings& s) {
    if (s.rampManual && s.rampMaxVelocity > s.rampMinVelocity) return s.rampMaxVelocity;
    float fastest = kLeastSpeedTop;
    for (const float4& v : velocities)
        fastest = std::max(fastest, lengthOf(v));
    std::array<long long, kSpeedBins> bins{};
    for (const float4& v : velocities) {
        // Clamped as a float: a speed that is not finite must not reach the integer conversion.
        const float scaled = std::clamp(lengthOf(v) * kSpeedBins / fastest, 0.0f, float(kSpeedBins - 1));
        ++bins[std::isnan(scaled) ? 0 : std::size_t(scaled)];
    }
    const long long target = static_cast<long long>(kSpeedWindowShare * double(velocities.size()));
    long long running = 0;
    int bin = 0;
    for (; bin < kSpeedBins - 1; ++bin) {
        running += bins[std::size_t(bin)];
        if (running >= target) break;
    }
    return std::max(kLeastSpeedTop, float(bin + 1) / kSpeedBins * fastest);
}

// Dark red through orange to a pale yellow over temperatures 0 to 1.
std::array<float, 3> temperatureColour(float temperature) {
    const float g = std::clamp(temperature, 0.0f, 1.0f);
    if (g < 0.25f) return {0.03f + 1.68f * g, 0.02f, 0.02f};
    if (g < 0.6f) {
        const float t = (g - 0.25f) / 0.35f;
        return {0.45f + 0.5f * t, 0.02f + 0.28f * t, 0.02f};
    }
    const float t = (g - 0.6f) / 0.4f;
    return {0.95f + 0.05f * t, 0.3f + 0.6f * t, 0.02f + 0.55f * t};
}

// Deep blue at rest to white at the window's top.
std::array<float, 3> speedColour(float speed, float top) {
    const float k = std::clamp(speed / top, 0.0f, 1.0f);
    return {0.1f + 0.9f * k, 0.35f + 0.65f * k, 0.9f + 0.1f * k};
}

// A grain's earth tone from its shade key, pulled towards grey as the tint falls.
std::array<float, 3> grainColour(float shade, float tint) {
    const float d = std::clamp(shade, 0.0f, 1.0f);
    std::array<float, 3> colour = {0.36f + 0.46f * d, 0.27f + 0.43f * d, 0.17f + 0.31f * d};
    constexpr float kGrey[3] = {0.55f, 0.5f, 0.42f};
    if (tint < 0.999f)
        for (int k = 0; k < 3; ++k)
            colour[std::size_t(k)] = kGrey[k] + tint * (colour[std::size_t(k)] - kGrey[k]);
    return colour;
}

// The live slots of the whitewater pool whose class passes `keep`, as whitewater records.
template <class Keep> bool exportWhitewater(const std::string& path, Keep keep, std::string* problem) {
    const int window = std::min(getWhitewaterSlots(), getWhitewaterCapacity());
    if (window < 1) return nothingToWrite(problem);
    const std::size_t slots = static_cast<std::size_t>(window);
    std::vector<float4> positions(slots), velocities(slots);
    const int read = readWhitewater(positions.data(), velocities.data(), window);
    if (read < 1) return fail(problem, "the whitewater read-back failed");
    PrtRecords records;
    RecordWriter out{records};
    long long kept = 0;
    for (int i = 0; i < read; ++i) {
        const float4& p = positions[std::size_t(i)];
        const float4& v = velocities[std::size_t(i)];
        if (p.w < 0.0f) continue; // a free slot
        // A class beyond any there is (or not a number) matches no filter.
        const float classPart = std::trunc(std::fabs(v.w));
        const int whitewaterClass = classPart < float(kWhitewaterClassCount) ? int(classPart) : -1;
        if (!keep(whitewaterClass)) continue;
        const float remaining = 1.0f - (v.w - std::trunc(v.w));
        const float lifeSpan = remaining > 0.02f ? p.w / remaining : p.w + 2.0f;
        const float* colour = kClassColours[std::clamp(whitewaterClass, 0, kWhitewaterClassCount - 1)];
        out.add3(p.x, p.y, p.z);
        out.add3(v.x, v.y, v.z);
        out.add(p.w);
        out.add(lifeSpan);
        out.add3(colour[0], colour[1], colour[2]);
        ++kept;
    }
    if (kept == 0) return nothingToWrite(problem);
    return writePrtFile(path, std::move(records), kept, kWhitewaterChannels, problem);
}

// Runs an export, turning a failed allocation into a refusal.
template <class Export> bool guarded(Export run, std::string* problem) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return fail(problem, "not enough memory for the export");
    }
}

} // namespace

const char* whitewaterClassName(int whitewaterClass) {
    return whitewaterClass >= 0 && whitewaterClass < kWhitewaterClassCount ? kClassNames[whitewaterClass]
                                                                           : "unknown";
}

bool exportLiquidPrt(const std::string& path, std::string* problem) {
    return guarded(
        [&] {
            const int count = getParticleCount();
            if (count < 1) return nothingToWrite(problem);
            const std::size_t n = std::size_t(count);
            std::vector<float4> positions(n), velocities(n);
            if (readParticles(positions.data(), velocities.data(), count) != count)
                return fail(problem, "the particle read-back did not return every particle");
            std::vector<std::uint32_t> ids(n);
            const bool withIds = readParticleIds(ids.data(), count) == count;

            const SimSettings& s = simSettings();
            const float top = speedWindowTop(velocities, s);
            PrtRecords records;
            records.reserve(n * 18);
            RecordWriter out{records};
            for (std::size_t i = 0; i < n; ++i) {
                const float4& p = positions[i];
                const float4& v = velocities[i];
                const float speed = lengthOf(v);
                const std::array<float, 3> colour =
                    s.colorByTemperature ? temperatureColour(p.w) : speedColour(speed, top);
                out.add3(p.x, p.y, p.z);
                out.add3(v.x, v.y, v.z);
                out.add(p.w);
                out.add3(colour[0], colour[1], colour[2]);
                out.add(std::fabs(v.w));
                out.add(speed);
                out.add(1.0f);
                out.add(withIds ? std::int32_t(ids[i]) : std::int32_t(i + 1));
                out.add(0.0f);
                if (speed > 0.000001f)
                    out.add3(v.x / speed, v.y / speed, v.z / speed);
                else
                    out.add3(0.0f, 0.0f, 0.0f);
            }
            return writePrtFile(path, std::move(records), count, kLiquidChannels, problem);
        },
        problem);
}

bool exportWetnessPrt(const std::string& path, std::string* problem) {
    return guarded(
        [&] {
            const int count = getSandCount();
            if (count < 1) return nothingToWrite(problem);
            const std::size_t n = std::size_t(count);
            std::vector<float4> positions(n), velocities(n);
            if (readSand(positions.data(), velocities.data(), count) != count)
                return fail(problem, "the sand read-back did not return every grain");
            const float tint = std::clamp(simSettings().sandEarthyTint, 0.0f, 1.0f);
            PrtRecords records;
            records.reserve(n * 11);
            RecordWriter out{records};
            for (std::size_t i = 0; i < n; ++i) {
                const float4& p = positions[i];
                const float4& v = velocities[i];
                const std::array<float, 3> colour = grainColour(p.w, tint);
                out.add3(p.x, p.y, p.z);
                out.add3(v.x, v.y, v.z);
                out.add3(colour[0], colour[1], colour[2]);
                out.add(std::clamp(v.w, 0.0f, 1.0f));
                out.add(std::int32_t(i + 1));
            }
            return writePrtFile(path, std::move(records), count, kSandBedChannels, problem);
        },
        problem);
}

bool exportWhitewaterClassPrt(const std::string& path, int whitewaterClass, std::string* problem) {
    if (whitewaterClass < 0 || whitewaterClass >= kWhitewaterClassCount)
        return fail(problem, formatText("there is no whitewater class %d", whitewaterClass));
    return guarded(
        [&] {
            return exportWhitewater(
                path, [whitewaterClass](int c) { return c == whitewaterClass; }, problem);
        },
        problem);
}

bool exportFoamSplashPrt(const std::string& path, std::string* problem) {
    return guarded(
        [&] {
            return exportWhitewater(
                path, [](int c) { return c == 0 || c == 1; }, problem);
        },
        problem);
}
