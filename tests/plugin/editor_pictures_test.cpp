// kfx simulate --snapshots pictures the fluid domain's editing as a user sees it: the rollup, the editor
// window whole and with most sections folded, and the about window.
#include "plugin_test_support.h"

#include "commands.h"
#include "window_snapshots.h"

#include <set>
#include <sstream>

namespace {

using EditorPicturesTest = FluidPluginTest;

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
// the sections for the folded picture: it shows the panel as it shows without the about window.
TEST_F(EditorPicturesTest, TheFoldedPictureIsTheSameWithTheAboutWindowOpen) {
    unload();
    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    std::string pictures[2];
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
        pictures[about] = fileText(folder / "KestrineFluid_folded.png");
        EXPECT_FALSE(pictures[about].empty());
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the folded pictures differ";
}

} // namespace
