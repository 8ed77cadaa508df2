// PNG pictures read back pixel for pixel as they were given: every channel, alpha included, on pictures
// of the shapes the encoder treats apart (one pixel, odd widths, gradients, noise, pictures tall enough to
// be compressed in many bands). An opaque picture is stored without its alpha channel.
#include "png_writer.h"
#include "probe_host.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The picture in the file as RGBA, empty when it cannot be read.
std::vector<std::uint8_t> decoded(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    width = int(image.width);
    height = int(image.height);
    return rgba;
}

TEST(PngWriter, PicturesReadBackPixelForPixel) {
    struct Case {
        const char* name;
        int width, height;
        std::uint8_t (*channel)(int x, int y, int c);
        int colourType; // as the file's header gives it: 2 red, green and blue; 6 with alpha
    };
    const Case cases[] = {
        {"one pixel", 1, 1, [](int, int, int c) { return std::uint8_t(60 * c + 7); }, 6},
        {"a sky gradient, opaque", 97, 64,
         [](int x, int y, int c) {
             return c == 3 ? std::uint8_t(255) : std::uint8_t(200 - y + c * 9 + x / 40);
         },
         2},
        {"noise in every channel, alpha included", 33, 17,
         [](int x, int y, int c) {
             return std::uint8_t((x * 7919 + y * 104729 + c * 1299709) * 2654435761u >> 24);
         },
         6},
        {"hard edges", 64, 3, [](int x, int, int c) { return std::uint8_t((x / 4 + c) % 2 ? 255 : 0); }, 6},
        // Compressed in bands side by side that join into one stream.
        {"a tall picture in many bands, noise in every channel", 37, 700,
         [](int x, int y, int c) {
             return std::uint8_t((x * 7919 + y * 104729 + c * 1299709) * 2654435761u >> 24);
         },
         6},
        {"a tall opaque picture in many bands", 301, 517,
         [](int x, int y, int c) {
             return c == 3 ? std::uint8_t(255) : std::uint8_t((x * x + y * 3 + c * 50) / 7);
         },
         2},
        {"opaque hard edges", 64, 3,
         [](int x, int, int c) {
             return c == 3 ? std::uint8_t(255) : std::uint8_t((x / 4 + c) % 2 ? 255 : 0);
         },
         2},
    };
    ScratchFolder folder("png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int channel = 0; channel < 4; ++channel)
                    rgba.push_back(c.channel(x, y, channel));
        const std::string path = folder.file("picture.png");
        std::string error;
        ASSERT_TRUE(kfx::host::writePng(path, c.width, c.height, rgba, error)) << error;
        int width = 0, height = 0;
        EXPECT_EQ(decoded(path, width, height), rgba);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        std::ifstream file(path, std::ios::binary);
        char header[26] = {};
        file.read(header, sizeof header);
        EXPECT_EQ(int(header[25]), c.colourType);
    }
}

} // namespace
