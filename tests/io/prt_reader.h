// An independent reader of Extensible Particle Format (PRT) v1 files for the suites that check written
// files: written from the published format, not from the writer - header, channel table, and the body
// inflated by zlib (which also checks the stream's Adler-32).
#pragma once

#include "tests/file_text.h"

#include <zlib.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

struct PrtChannelRead {
    std::string name;
    std::int32_t type = 0;
    std::int32_t arity = 0;
    std::int32_t offset = 0; // bytes into a record
};

struct PrtRead {
    std::string error; // empty when the file read as a PRT file
    std::int32_t headerLength = 0, version = 0, reserved = 0, channelLength = 0;
    std::string signature;
    std::int64_t count = 0;
    std::vector<PrtChannelRead> channels;
    std::size_t recordBytes = 0;
    std::vector<std::uint8_t> body; // the inflated records
    std::string stream;             // the zlib stream as stored

    const PrtChannelRead* channel(const std::string& name) const {
        for (const PrtChannelRead& c : channels)
            if (c.name == name) return &c;
        return nullptr;
    }
    std::uint32_t word(std::int64_t particle, const std::string& name, int component = 0) const {
        const PrtChannelRead* c = channel(name);
        std::uint32_t value = 0;
        if (c) std::memcpy(&value, body.data() + particle * recordBytes + c->offset + 4 * component, 4);
        return value;
    }
    float value(std::int64_t particle, const std::string& name, int component = 0) const {
        return std::bit_cast<float>(word(particle, name, component));
    }
    std::int32_t integer(std::int64_t particle, const std::string& name) const {
        return static_cast<std::int32_t>(word(particle, name));
    }
};

template <class T> T prtField(const std::string& bytes, std::size_t at) {
    T value{};
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// No channel of a PRT file has more components than this (a matrix has 16).
inline constexpr std::int32_t kPrtMostArity = 64;

inline PrtRead readPrt(const std::filesystem::path& path) {
    PrtRead prt;
    const std::string bytes = fileText(path);
    static const unsigned char magic[8] = {0xC0, 'P', 'R', 'T', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 68 || std::memcmp(bytes.data(), magic, 8) != 0) {
        prt.error = "no PRT magic";
        return prt;
    }
    prt.headerLength = prtField<std::int32_t>(bytes, 8);
    prt.signature = std::string(bytes.data() + 12, strnlen(bytes.data() + 12, 32));
    prt.version = prtField<std::int32_t>(bytes, 44);
    prt.count = prtField<std::int64_t>(bytes, 48);
    prt.reserved = prtField<std::int32_t>(bytes, 56);
    const std::int32_t channelCount = prtField<std::int32_t>(bytes, 60);
    prt.channelLength = prtField<std::int32_t>(bytes, 64);
    if (channelCount < 1 || prt.channelLength != 44 ||
        bytes.size() < 68 + 44 * std::uint64_t(std::uint32_t(channelCount))) {
        prt.error = "bad channel table";
        return prt;
    }
    for (std::int32_t i = 0; i < channelCount; ++i) {
        const std::size_t at = 68 + 44 * std::size_t(i);
        PrtChannelRead c;
        c.name = std::string(bytes.data() + at, strnlen(bytes.data() + at, 32));
        c.type = prtField<std::int32_t>(bytes, at + 32);
        c.arity = prtField<std::int32_t>(bytes, at + 36);
        c.offset = prtField<std::int32_t>(bytes, at + 40);
        if (c.arity < 1 || c.arity > kPrtMostArity) {
            prt.error = "bad channel arity";
            return prt;
        }
        prt.recordBytes += 4 * std::size_t(c.arity);
        prt.channels.push_back(c);
    }
    prt.stream = bytes.substr(68 + 44 * std::size_t(channelCount));
    // zlib inflates at most some 1032 bytes from one: a count that needs more than the stream can give is a
    // damaged header, not a body to make room for.
    const double bodyBytes = double(prt.count) * double(prt.recordBytes);
    if (prt.count < 0 || bodyBytes > 1032.0 * double(prt.stream.size()) + 64.0) {
        prt.error = "the count needs more records than the body holds";
        return prt;
    }
    prt.body.resize(std::size_t(bodyBytes));
    uLongf length = static_cast<uLongf>(prt.body.size());
    // uncompress needs a non-null output buffer even for an empty body.
    std::uint8_t none = 0;
    const int status =
        uncompress(prt.body.empty() ? &none : prt.body.data(), &length,
                   reinterpret_cast<const Bytef*>(prt.stream.data()), uLong(prt.stream.size()));
    if (status != Z_OK || length != prt.body.size()) prt.error = "the body does not inflate to count records";
    return prt;
}
