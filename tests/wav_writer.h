// Small RIFF/WAVE files made in the tests: chunks laid out byte by byte, so that suites can write good files
// in every sample format and damaged ones (short chunks, lying sizes) alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wav {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

inline Bytes chunk(const char* id, const Bytes& body, std::uint32_t sizeField) {
    Bytes b(id, id + 4);
    put32(b, sizeField);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}
inline Bytes chunk(const char* id, const Bytes& body) {
    return chunk(id, body, std::uint32_t(body.size()));
}

struct Format {
    std::uint16_t tag = 1; // 1 PCM, 3 float
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    std::uint16_t bits = 16;
    bool extensible = false; // tag 0xFFFE with `tag` as the sub-format
};

inline Bytes fmtChunk(const Format& f) {
    Bytes body;
    put16(body, f.extensible ? 0xFFFE : f.tag);
    put16(body, f.channels);
    put32(body, f.rate);
    put32(body, f.rate * f.channels * f.bits / 8);
    put16(body, std::uint16_t(f.channels * f.bits / 8));
    put16(body, f.bits);
    if (f.extensible) {
        put16(body, 22);
        put16(body, f.bits);
        put32(body, 0);
        put32(body, f.tag); // the sub-format GUID's first 32 bits
        const unsigned char rest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        body.insert(body.end(), rest, rest + 12);
    }
    return chunk("fmt ", body);
}

// Samples (-1..1, channel-interleaved) in the format's encoding.
inline Bytes encode(const Format& f, const std::vector<double>& samples) {
    Bytes b;
    for (double s : samples) {
        if (f.tag == 3) {
            const float v = float(s);
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put32(b, bits);
        } else if (f.bits == 8) {
            b.push_back(std::uint8_t(std::lround(std::fmin(255.0, 128.0 + s * 128.0))));
        } else {
            const double scale = std::ldexp(1.0, f.bits - 1);
            const std::int64_t v = std::llround(std::fmax(-scale, std::fmin(scale - 1.0, s * scale)));
            for (int i = 0; i < f.bits / 8; ++i)
                b.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
        }
    }
    return b;
}

inline Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return chunk("RIFF", body);
}

inline Bytes file(const Format& f, const std::vector<double>& samples) {
    return riff({fmtChunk(f), chunk("data", encode(f, samples))});
}

inline void write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// `seconds` of a sine of `hz` at `amplitude` between `quietBefore` and `quietAfter` seconds of silence, mono.
inline std::vector<double> sineBurst(std::uint32_t rate, double quietBefore, double seconds,
                                     double quietAfter, double hz = 440.0, double amplitude = 0.5) {
    std::vector<double> s;
    const auto frames = [&](double t) { return std::size_t(std::lround(t * rate)); };
    s.assign(frames(quietBefore), 0.0);
    for (std::size_t i = 0, n = frames(seconds); i < n; ++i)
        s.push_back(amplitude * std::sin(2.0 * 3.14159265358979 * hz * double(i) / rate));
    s.insert(s.end(), frames(quietAfter), 0.0);
    return s;
}

} // namespace wav
