// PNG output through libpng: the image goes to a temporary file of its own beside the target, which
// replaces the target only once it is complete.
#include "png_writer.h"

#include "platform/os/file_replacement.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace kfx::host {
namespace {

constexpr int kCompressionLevel = 1; // zlib's Z_BEST_SPEED

// libpng reports errors by longjmp; nothing with a destructor may live across setjmp here.
bool encode(std::FILE* file, int width, int height, const std::vector<std::uint8_t>& rgba, bool opaque,
            std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory for the PNG encoder";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba.data() + std::size_t(y) * std::size_t(width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "the PNG encoder failed";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Pictures are written every frame and read by people, not archived: zlib's fastest level makes files
    // a little larger in a fraction of the default level's time. Rows go unfiltered: trying every filter on
    // every row cost twice the compression, and on rendered pictures at this level it saved no bytes.
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER); // the rows' fourth bytes are left out
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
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
    os::FileReplacement replacement(path);
    if (!replacement.file()) {
        error = "cannot write " + path + ": " + replacement.problem();
        return false;
    }
    // An opaque picture (every preview and window picture) goes without its alpha channel: a quarter less
    // to compress and to store.
    bool opaque = true;
    for (std::size_t i = 3; i < rgba.size() && opaque; i += 4)
        opaque = rgba[i] == 255;
    if (!encode(replacement.file(), width, height, rgba, opaque, error)) return false;
    if (!replacement.commit()) {
        error = "cannot write " + path + ": " + replacement.problem();
        return false;
    }
    return true;
}

} // namespace kfx::host
