// PNG output: the image goes to a temporary file of its own beside the target, which replaces the target
// only once it is complete. The pixels are compressed in bands of rows side by side, each band deflated on
// its own and ended on a byte boundary by a flush, so that the bands' blocks follow one another as one zlib
// stream (as parallel gzip writes them): a reader sees an ordinary PNG.
#include "png_writer.h"

#include "platform/os/file_replacement.h"
#include "side_by_side.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace kfx::host {
namespace {

constexpr int kCompressionLevel = 1; // zlib's Z_BEST_SPEED
// A band smaller than this is not worth a thread of its own.
constexpr int kLeastRowsPerBand = 32;

void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(word >> shift));
}

// A chunk: its length, type, data and the CRC of its type and data.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
              std::size_t bytes) {
    putWord(out, std::uint32_t(bytes));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + bytes);
    putWord(out, std::uint32_t(crc32(0, out.data() + typeAt, uInt(4 + bytes))));
}

// Rows first..end-1 as PNG stores them (a filter byte, none, before each), red, green, blue and, unless
// opaque, alpha; deflated raw, with a sync flush after the last row (a band before the picture's last) or
// the stream's end. False when zlib fails.
struct Band {
    std::vector<std::uint8_t> deflated;
    uLong adler = 0;
    std::size_t rawBytes = 0;
    bool ok = false;
};

void deflateBand(const std::vector<std::uint8_t>& rgba, int width, int first, int end, bool opaque, bool last,
                 Band& band) {
    const std::size_t channels = opaque ? 3 : 4, rowBytes = 1 + channels * std::size_t(width);
    if (rowBytes * std::size_t(end - first) > std::size_t(UINT_MAX)) return; // beyond what one call deflates
    std::vector<std::uint8_t> raw(rowBytes * std::size_t(end - first));
    std::uint8_t* out = raw.data();
    for (int y = first; y < end; ++y) {
        *out++ = 0;
        const std::uint8_t* pixel = rgba.data() + 4 * std::size_t(y) * std::size_t(width);
        if (!opaque) {
            out = std::copy_n(pixel, 4 * std::size_t(width), out);
            continue;
        }
        for (int x = 0; x < width; ++x, pixel += 4)
            out = std::copy_n(pixel, 3, out);
    }
    band.rawBytes = raw.size();
    band.adler = adler32(adler32(0, nullptr, 0), raw.data(), uInt(raw.size()));
    z_stream stream{};
    if (deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    // The bound is for a finished stream; a flush adds at most an empty stored block's few bytes.
    band.deflated.resize(deflateBound(&stream, uLong(raw.size())) + 16);
    stream.next_in = raw.data();
    stream.avail_in = uInt(raw.size());
    stream.next_out = band.deflated.data();
    stream.avail_out = uInt(band.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok =
        stream.avail_in == 0 && (last ? result == Z_STREAM_END : result == Z_OK && stream.avail_out > 0);
    band.deflated.resize(stream.total_out);
    deflateEnd(&stream);
}

// The whole file, or false with `error` set.
bool encode(int width, int height, const std::vector<std::uint8_t>& rgba, bool opaque,
            std::vector<std::uint8_t>& file, std::string& error) {
    const int bands = std::clamp(height / kLeastRowsPerBand, 1, hostThreads());
    std::vector<Band> deflated(static_cast<std::size_t>(bands));
    runSideBySide(bands, [&](int b) {
        try {
            deflateBand(rgba, width, height * b / bands, height * (b + 1) / bands, opaque, b == bands - 1,
                        deflated[std::size_t(b)]);
        } catch (const std::bad_alloc&) {
            deflated[std::size_t(b)].ok = false;
        }
    });
    std::size_t bytes = 0;
    uLong adler = adler32(0, nullptr, 0);
    for (const Band& band : deflated) {
        if (!band.ok) {
            error = "the PNG encoder failed";
            return false;
        }
        bytes += band.deflated.size();
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawBytes));
    }
    static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    file.assign(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    putWord(header, std::uint32_t(width));
    putWord(header, std::uint32_t(height));
    // 8 bits a channel, colour type 2 (red, green, blue) or 6 (with alpha), deflate, adaptive filtering
    // (each row says its filter), no interlace.
    header.insert(header.end(), {8, std::uint8_t(opaque ? 2 : 6), 0, 0, 0});
    putChunk(file, "IHDR", header.data(), header.size());
    std::vector<std::uint8_t> data{0x78, 0x01}; // deflate, 32 KB window, fastest level
    data.reserve(2 + bytes + 4);
    for (const Band& band : deflated)
        data.insert(data.end(), band.deflated.begin(), band.deflated.end());
    putWord(data, std::uint32_t(adler));
    putChunk(file, "IDAT", data.data(), data.size());
    putChunk(file, "IEND", nullptr, 0);
    return true;
}

} // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
        error = "cannot write " + path + ": the image is " + std::to_string(width) + " x " +
                std::to_string(height) + " with " + std::to_string(rgba.size()) + " bytes of pixels";
        return false;
    }
    // An opaque picture (every preview and window picture) goes without its alpha channel: a quarter less
    // to compress and to store.
    bool opaque = true;
    for (std::size_t i = 3; i < rgba.size() && opaque; i += 4)
        opaque = rgba[i] == 255;
    std::vector<std::uint8_t> file;
    try {
        if (!encode(width, height, rgba, opaque, file, error)) {
            error = "cannot write " + path + ": " + error;
            return false;
        }
    } catch (const std::bad_alloc&) {
        error = "cannot write " + path + ": out of memory for the PNG encoder";
        return false;
    }
    os::FileReplacement replacement(path);
    if (!replacement.file()) {
        error = "cannot write " + path + ": " + replacement.problem();
        return false;
    }
    if (std::fwrite(file.data(), 1, file.size(), replacement.file()) != file.size()) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!replacement.commit()) {
        error = "cannot write " + path + ": " + replacement.problem();
        return false;
    }
    return true;
}

} // namespace kfx::host
