// The PRT writer: records stream straight into stored deflate blocks with a running Adler-32, so a very
// large export costs memory copies and disk bandwidth only; the file replaces its predecessor only whole.
#include "io/prt_file.h"

#include "io/file_stem.h"
#include "io/replace_file.h"
#include "settings/settings_record.h"
#include "platform/os/format_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <numbers>
#include <stdexcept>
#include <string_view>

// put() writes each value in host byte order, so this check is what makes the header, the block
// lengths and the records little-endian; only the Adler-32 trailer is ordered by hand.
static_assert(std::endian::native == std::endian::little,
              "the PRT format is little-endian, as our hosts are");

namespace {

using kfx::os::formatText;

// Both running sums of adler32Of are reduced modulo this after each run of bytes.
constexpr std::uint32_t kAdlerModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulus is taken (zlib's NMAX).
constexpr std::size_t kAdlerRun = 5552;
// The signature and each channel name fill a fixed, zero-padded 32-byte field, so a name holds at
// most 31 characters and keeps a terminating zero.
constexpr std::size_t kChannelNameBytes = 32;
constexpr char kSignature[] = "Extensible Particle Format";

// Writes the object bytes of `value` as they are; callers pass fixed-width types, so each field
// has the width the layout gives it.
template <class T> void put(std::ostream& out, T value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// The offset of the channel named `name` in a record, in words; -1 when the table has none.
long long channelOffset(std::span<const PrtChannel> channels, std::string_view name) {
    // The offset sums the arities of the channels before the first match. In kLiquidChannels,
    // Random is at 3 + 3 + 1 + 3 = 10 words.
    long long offset = 0;
    for (const PrtChannel& channel : channels) {
        if (name == channel.name) return offset;
        offset += channel.arity;
    }
    return -1;
}

// bit_cast turns a record word into a float and back without reading a uint32_t through a float
// pointer.
float wordFloat(std::uint32_t word) {
    return std::bit_cast<float>(word);
}
std::uint32_t floatWord(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Why the table cannot describe records; empty when it can. Sets `width` to the words of a record.
std::string tableProblem(std::span<const PrtChannel> channels, long long& width) {
    width = 0;
    if (channels.empty()) return "the channel table is empty";
    for (const PrtChannel& channel : channels) {
        // A null name counts as length 0 and is refused, so writeHead may call strlen and memcpy
        // on every name of a table that passed here.
        const std::size_t length = channel.name ? std::strlen(channel.name) : 0;
        if (length == 0 || length >= kChannelNameBytes)
            return formatText("channel name of %zu characters (1 to 31 allowed)", length);
        if (channel.arity < 1) return formatText("channel %s has arity %d", channel.name, channel.arity);
        // Type 0 passes here; writeHead writes it as float32.
        if (channel.type != 0 && channel.type != kPrtInt32 && channel.type != kPrtFloat32)
            return formatText("channel %s has data type %d", channel.name, channel.type);
        width += channel.arity;
    }
    return {};
}

// Header and channel definitions.
void writeHead(std::ostream& out, long long count, std::span<const PrtChannel> channels) {
    out.write(reinterpret_cast<const char*>(kPrtMagic), sizeof kPrtMagic);
    put(out, kPrtHeaderBytes);
    // The signature's terminator is not copied; the zeroed array pads its 26 characters to 32.
    char signature[kChannelNameBytes] = {};
    std::memcpy(signature, kSignature, sizeof kSignature - 1);
    out.write(signature, sizeof signature);
    put(out, std::int32_t{1});
    put(out, std::int64_t{count});
    put(out, std::int32_t{4});
    put(out, static_cast<std::int32_t>(channels.size()));
    put(out, kPrtChannelBytes);
    // Every type is 32 bits, so byte offsets grow by 4 per value: Position at 0, Velocity at 12,
    // and a third channel at 24.
    std::int32_t offset = 0;
    for (const PrtChannel& channel : channels) {
        char name[kChannelNameBytes] = {};
        std::memcpy(name, channel.name, std::strlen(channel.name));
        out.write(name, sizeof name);
        put(out, channel.type == 0 ? std::int32_t{kPrtFloat32} : channel.type);
        put(out, channel.arity);
        put(out, offset);
        offset += 4 * channel.arity;
    }
}

} // namespace

std::uint32_t adler32Of(std::span<const std::uint8_t> data, std::uint32_t adler) {
    // The low half carries the byte sum and the high half the sum of sums. From 1, the bytes {1,
    // 2} give a = 2, b = 2, then a = 4, b = 6: 0x00060004.
    std::uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (!data.empty()) {
        // Runs of at most kAdlerRun bytes keep b below 2^32 before the modulus is taken.
        const std::size_t run = std::min(data.size(), kAdlerRun);
        for (std::size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= kAdlerModulus;
        b %= kAdlerModulus;
        data = data.subspan(run);
    }
    return (b << 16) | a;
}

bool writeZlibStored(std::ostream& out, std::span<const std::uint8_t> data) {
    // CMF 0x78 (deflate, 32 KB window), FLG 0x01: no dictionary, fastest level, check bits make 0x7801
    // a multiple of 31.
    out.put(char(0x78)).put(char(0x01));
    std::uint32_t adler = 1;
    // An empty stream still holds one final block, of length 0.
    for (bool last = false; !last;) {
        // 70000 bytes become a block of 65535, not final, then a final block of 4465.
        const std::size_t length = std::min(data.size(), kPrtStoredBlockBytes);
        last = length == data.size();
        const std::uint16_t len = static_cast<std::uint16_t>(length);
        // The header bits sit in the low bits of this byte and the rest is padding, which puts LEN
        // and NLEN on the byte boundary a stored block needs.
        out.put(char(last ? 1 : 0)); // BFINAL, block type 00 (stored)
        put(out, len);
        put(out, static_cast<std::uint16_t>(~len));
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(length));
        // A failed write returns without the trailer; the stream stays failed.
        if (!out) return false;
        adler = adler32Of(data.first(length), adler);
        data = data.subspan(length);
    }
    // zlib stores the checksum big-endian, unlike every other field of the file.
    const unsigned char trailer[4] = {
        static_cast<unsigned char>(adler >> 24), static_cast<unsigned char>(adler >> 16),
        static_cast<unsigned char>(adler >> 8), static_cast<unsigned char>(adler)};
    out.write(reinterpret_cast<const char*>(trailer), sizeof trailer);
    return bool(out);
}

void upsampleExport(PrtRecords& records, long long& count, std::span<const PrtChannel> channels,
                    const ReplicateSettings& replicate) {
    const long long copies = replicate.count;
    // The division keeps count x (copies + 1) from overflowing: with 3 copies, more than 100000000
    // particles leaves the export as it is.
    if (copies < 1 || count < 1 || channels.empty() || count > kPrtMaxUpsampled / (copies + 1)) return;
    const long long position = channelOffset(channels, "Position");
    if (position < 0) return;
    const long long velocity = channelOffset(channels, "Velocity");
    const long long random = channelOffset(channels, "Random");
    long long width = 0;
    for (const PrtChannel& channel : channels)
        width += channel.arity;
    // A record buffer that does not match count and width is left alone rather than read past its
    // end.
    if (width < 1 || static_cast<long long>(records.size()) != count * width) return;

    PrtRecords upsampled;
    // A refused reservation leaves records and count as they were. Once reserved, the inserts
    // never reallocate, so `copy` stays valid.
    try {
        upsampled.reserve(static_cast<std::size_t>(count * (copies + 1) * width));
    } catch (const std::bad_alloc&) {
        return;
    } catch (const std::length_error&) {
        return;
    }
    // One stream of draws per call, so an export is the same every time it is written.
    std::uint32_t state = 0x9E3779B9u;
    const auto draw = [&state] {
        // The state wraps modulo 2^32; 16 of its upper bits divided by 65535 give values from 0 to
        // 1 inclusive.
        state = state * 1664525u + 1013904223u;
        return float((state >> 8) & 0xFFFF) / 65535.0f;
    };
    const float jitter = replicate.jitter;
    for (long long p = 0; p < count; ++p) {
        const auto source = records.begin() + p * width;
        // Each particle's own record comes first, unchanged, followed by its copies.
        upsampled.insert(upsampled.end(), source, source + width);
        for (long long c = 0; c < copies; ++c) {
            const std::size_t at = upsampled.size();
            upsampled.insert(upsampled.end(), source, source + width);
            std::uint32_t* copy = upsampled.data() + at;
            // Each copy takes exactly four draws, so the sequence does not depend on which
            // channels the table has.
            const float u1 = draw(), u2 = draw(), u3 = draw(), u4 = draw();
            const float angle = 2.0f * std::numbers::pi_v<float> * u1;
            const float z = 2.0f * u2 - 1.0f;
            // A uniform angle and a uniform z give a uniform direction on the sphere. The cube
            // root spreads copies evenly through the volume: u3 = 0.125 gives half the radius,
            // which encloses an eighth of the ball.
            const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float r = replicate.radius * std::cbrt(u3);
            const float offset[3] = {std::cos(angle) * ring * r, std::sin(angle) * ring * r, z * r};
            for (int k = 0; k < 3; ++k)
                copy[position + k] = floatWord(wordFloat(copy[position + k]) + offset[k]);
            if (velocity >= 0 && jitter > 0.0f) {
                // With jitter 0.2, each component is scaled by 0.9 to 1.1.
                const float scale[3] = {(u4 - 0.5f) * jitter + 1.0f, (u1 - 0.5f) * jitter + 1.0f,
                                        (u2 - 0.5f) * jitter + 1.0f};
                for (int k = 0; k < 3; ++k)
                    copy[velocity + k] = floatWord(wordFloat(copy[velocity + k]) * scale[k]);
            }
            // The new Random value is u4, the draw that also scales the x velocity.
            if (random >= 0) copy[random] = floatWord(u4);
        }
    }
    records = std::move(upsampled);
    // count is updated only once records hold the larger set.
    count *= copies + 1;
}

bool writePrtFile(const std::string& path, PrtRecords records, long long count,
                  std::span<const PrtChannel> channels, std::string* problem) {
    // Messages name the file, not its folder.
    const std::string name(fileNameOf(path));
    const auto refuse = [&](const std::string& why) {
        if (problem) *problem = "cannot write " + name + ": " + why;
        return false;
    };
    if (count < 1) return refuse("no particles");
    long long width = 0;
    if (const std::string bad = tableProblem(channels, width); !bad.empty()) return refuse(bad);
    // These checks run before upsampling. Two liquid particles of width 20 need exactly 40 values.
    if (static_cast<long long>(records.size()) != count * width)
        return refuse(formatText("%zu values for %lld particles of %lld", records.size(), count, width));
    try {
        const SimSettings& s = simSettings();
        // Upsampling changes this function's own records and count, so the header written next
        // carries the multiplied count.
        upsampleExport(records, count, channels, {s.replicateCount, s.replicateRadius, s.replicateJitter});

        ReplacingFile file(path);
        if (!file.opened(problem)) return false;
        writeHead(file.stream(), count, channels);
        const auto bytes = std::as_bytes(std::span<const std::uint32_t>(records));
        // The result is not checked here: a failed write leaves the stream failed, commit() then
        // reports it and removes the temporary file.
        writeZlibStored(
            file.stream(),
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        return file.commit(problem);
    } catch (const std::exception& error) {
        return refuse(error.what());
    }
}
