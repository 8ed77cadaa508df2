// The particle file writer: Extensible Particle Format (PRT) version 1 - header, channel table and a zlib
// stream of the interleaved 32-bit records in stored deflate blocks - with the export upsampler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

// PRT data types of the channel table.
enum PrtType : std::int32_t { kPrtInt32 = 1, kPrtFloat32 = 4 };

// One channel of a record, in record order: at most 31 ASCII characters of name, arity 32-bit values of
// one type (0 counts as float32).
struct PrtChannel {
    const char* name;
    std::int32_t arity;
    std::int32_t type;
};

// Records are 32-bit words: a float32 channel holds the float's bits, an int32 channel the integer.
using PrtRecords = std::vector<std::uint32_t>;

// File layout, little-endian: 0 magic C0 50 52 54 0D 0A 1A 0A | 8 int32 56 | 12 char[32] "Extensible
// Particle Format" | 44 int32 version 1 | 48 int64 particle count | 56 int32 4 | 60 int32 channel count C |
// 64 int32 44 | 68 C x {char[32] name, int32 type, int32 arity, int32 byte offset in the record} | then the
// zlib stream of count x record bytes.
inline constexpr unsigned char kPrtMagic[8] = {0xC0, 0x50, 0x52, 0x54, 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::int32_t kPrtHeaderBytes = 56;
inline constexpr std::int32_t kPrtChannelBytes = 44;
inline constexpr std::size_t kPrtStoredBlockBytes = 65535;
// Upsampling never makes a file of more particles than this.
inline constexpr long long kPrtMaxUpsampled = 400000000;

// The settings that multiply an export: every particle followed by `count` copies scattered in a ball of
// `radius`, their velocities jittered by up to +-jitter/2 of each component.
struct ReplicateSettings {
    std::int32_t count;
    float radius;
    float jitter;
};

// Adler-32 of `data` continuing from `adler` (1 for a new stream).
std::uint32_t adler32Of(std::span<const std::uint8_t> data, std::uint32_t adler = 1);

// A zlib stream of `data` in stored (uncompressed) deflate blocks of at most kPrtStoredBlockBytes: header
// 78 01, the blocks (an empty set gives one final empty block), the Adler-32 big-endian. False when a
// write fails.
bool writeZlibStored(std::ostream& out, std::span<const std::uint8_t> data);

// Replaces `records` (count records of `width` words) by the upsampled set and `count` by count x (R + 1):
// each particle's record unchanged, then R copies moved by a random offset in the ball, with "Velocity"
// jittered and "Random" redrawn when the table has them. Leaves both unchanged when R < 1, there are no
// particles or channels, the result would exceed kPrtMaxUpsampled, the table has no "Position" channel,
// or the memory for the result is not there.
void upsampleExport(PrtRecords& records, long long& count, std::span<const PrtChannel> channels,
                    const ReplicateSettings& replicate);

// Writes `count` records (the channels' values in table order) as a PRT file at `path` (UTF-8), after the
// export upsampler with the settings' replicateCount, replicateRadius and replicateJitter. The file at
// `path` is replaced only once the new one is complete. False, with the reason in `problem` when given,
// for a non-positive count, an empty or malformed channel table, records that are not count records of
// the table's width, or a failed write, close or rename; an existing file is then left as it was.
bool writePrtFile(const std::string& path, PrtRecords records, long long count,
                  std::span<const PrtChannel> channels, std::string* problem = nullptr);
