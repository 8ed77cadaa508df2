// kfx simulate --snapshots pictures the fluid domain's editing as a user sees it: the rollup, the editor
// window whole and with most sections folded, and the about window.
#include "plugin_test_support.h"

#include "commands.h"
#include "window_snapshots.h"

#include <png.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

using EditorPicturesTest = FluidPluginTest;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

Picture readPicture(const std::filesystem::path& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) return Picture{};
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

// The box around every pixel where the two pictures differ; empty (right < left) when none does.
RECT differingBox(const Picture& a, const Picture& b) {
    RECT box{a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::size_t at = 4 * (std::size_t(y) * std::size_t(a.width) + std::size_t(x));
            if (std::equal(a.rgba.begin() + at, a.rgba.begin() + at + 4, b.rgba.begin() + at)) continue;
            box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
                       std::max<LONG>(box.bottom, y)};
        }
    return box;
}

TEST_F(EditorPicturesTest, TheEditorIsPicturedWholeFoldedAndWithItsAboutWindow) {
    unload(); // kfx simulate loads the library itself
    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    options.frames = std::make_pair(0, 0);
    const std::filesystem::path pictures = root / "pictures";
    kfx::host::setWindowSnapshotFolder(pictures.string());
    std::ostringstream out, err;
    const int result = kfx::host::runSimulate(KFX_EXAMPLES_DIR "/fluid_domain.json", options, out, err);
    kfx::host::setWindowSnapshotFolder("");
    ASSERT_EQ(result, 0) << err.str();
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"KestrineFluid_folded.png", "01-Command_Panel.png",
                                            "02-KestrineFluid.png", "03-About_KestrineFX_Dazuzi.png"}))
        << err.str();
    EXPECT_EQ(err.str(), "") << "a run that went right says nothing on standard error";
    EXPECT_NE(out.str().find("4 window picture(s) written to " + pictures.string() + "\n"), std::string::npos)
        << out.str();
    // The panel's layout is as it was before the folded picture: the headers were opened again.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\KestrineFX\\Dazuzi"), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    WCHAR folded[64] = {1};
    DWORD size = sizeof folded, type = 0;
    EXPECT_EQ(
        RegQueryValueExW(key, TEXT("PanelFolded"), nullptr, &type, reinterpret_cast<BYTE*>(folded), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(folded[0], 0);
}

// The about window open over the panel (a scene pressed ABOUT / HELP) does not take the clicks that fold
// the sections for the folded picture: it shows the panel as it shows without the about window, but for the
// run read-out's step time (measured, so different in any two runs), a few figures on one line.
TEST_F(EditorPicturesTest, TheFoldedPictureIsTheSameWithTheAboutWindowOpen) {
    unload();
    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    Picture pictures[2];
    for (int about = 0; about < 2; ++about) {
        SCOPED_TRACE(about);
        const std::filesystem::path scene = root / "domain.json";
        std::ofstream(scene) << R"({"start": 0, "end": 0,
            "nodes": [{"name": "Domain", "object": {"class": "KestrineFluid"}}],
            "settings": {"resolution": 32, "maxParticles": 2000},
            "actions": [)" << (about ? R"({"frame": 0, "press": "ABOUT / HELP"})" : "")
                             << "]}";
        const std::filesystem::path folder = root / ("pictures" + std::to_string(about));
        kfx::win32::useRegistryFolder((root / ("registry" + std::to_string(about))).string());
        kfx::host::setWindowSnapshotFolder(folder.string());
        std::ostringstream out, err;
        const int result = kfx::host::runSimulate(scene.string(), options, out, err);
        kfx::host::setWindowSnapshotFolder("");
        ASSERT_EQ(result, 0) << err.str();
        pictures[about] = readPicture(folder / "KestrineFluid_folded.png");
        ASSERT_FALSE(pictures[about].rgba.empty());
    }
    ASSERT_EQ(pictures[0].width, pictures[1].width);
    ASSERT_EQ(pictures[0].height, pictures[1].height);
    const RECT differing = differingBox(pictures[0], pictures[1]);
    EXPECT_LT(differing.bottom - differing.top, 16) << "the folded pictures differ beyond one line";
    EXPECT_LT(differing.right - differing.left, 80) << "the folded pictures differ beyond a few figures";
}

} // namespace
