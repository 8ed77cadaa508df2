// The wave tank end to end through kfx simulate and the real plug-in: a domain with the reset's liquid
// layer, the wave maker and a closed surface writes a watertight, outward surface for every frame, holding
// the liquid's volume while the waves move it, and a preview picture of every frame.
#include "plugin_test_support.h"

#include "commands.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every directed edge once and its reverse once: closed, manifold and consistently wound.
bool watertight(const ObjSurface& s) {
    std::map<std::pair<int, int>, int> directed;
    for (const auto& f : s.faces)
        for (int c = 0; c < 3; ++c)
            ++directed[{f[c], f[(c + 1) % 3]}];
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1) return false;
    }
    return !s.faces.empty();
}

double volume(const ObjSurface& s) {
    double v = 0.0;
    for (const auto& f : s.faces) {
        const auto &a = s.vertices[std::size_t(f[0])], &b = s.vertices[std::size_t(f[1])],
                   &c = s.vertices[std::size_t(f[2])];
        v += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
              a[2] * (b[0] * c[1] - b[1] * c[0])) /
             6.0;
    }
    return v;
}

// The highest vertex in each of `bins` slices along x: the height profile of the water line.
std::vector<double> heightProfile(const ObjSurface& s, double xMin, double xMax, int bins) {
    std::vector<double> top(std::size_t(bins), 0.0);
    for (const auto& v : s.vertices) {
        const int bin = std::clamp(int((v[0] - xMin) / (xMax - xMin) * bins), 0, bins - 1);
        top[std::size_t(bin)] = std::max(top[std::size_t(bin)], v[2]);
    }
    return top;
}

constexpr float kDomX = 240.0f, kDomY = 60.0f, kDomZ = 80.0f, kFill = 0.45f;
constexpr int kResolution = 32, kLastFrame = 11;

using WaveTankTest = FluidPluginTest;

TEST_F(WaveTankTest, WritesAClosedMovingSurfaceEveryFrame) {
    // The tank is saved as a scene whose settings are then rewritten: the closed walls of the surface
    // (capWave) are not among the script's named values.
    INode* node = createFluidNode();
    ASSERT_NE(node, nullptr);
    node->SetName(u"Tank");
    const fs::path scene = root / "tank.kfxscene";
    std::string error;
    ASSERT_TRUE(kfx::max::saveSceneFile(scene.string(), error)) << error;
    std::string bytes = fileText(scene);
    SimSettings s;
    ASSERT_TRUE(readSettings(bytes, s));
    s.domX = kDomX, s.domY = kDomY, s.domZ = kDomZ, s.resolution = kResolution, s.fillHeight = kFill;
    s.maxParticles = 200000;
    s.waveMode = 0, s.waveAmp = 3000.0f, s.waveSpacing = 120.0f, s.waveFreq = 2.0f, s.wavePaddle = 0.2f;
    s.surfaceMesh = 1, s.capWave = 1;
    writeSettings(bytes, s);
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << bytes;
    unload();

    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    options.frames = std::make_pair(0, kLastFrame);
    options.outFolder = (root / "out").string();
    options.preview = true;
    std::ostringstream out, err;
    ASSERT_EQ(kfx::host::runSimulate(scene.string(), options, out, err), 0) << err.str();

    const double filled = double(kDomX) * kDomY * kDomZ * kFill;
    double firstVolume = 0.0, movement = 0.0;
    std::vector<double> previous;
    for (int frame = 0; frame <= kLastFrame; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        char name[32];
        std::snprintf(name, sizeof name, "Tank_%04d.obj", frame);
        const ObjSurface surface = readObj(root / "out" / name);
        ASSERT_GT(surface.faces.size(), 200u);
        EXPECT_TRUE(watertight(surface));
        const double v = volume(surface);
        if (frame == 0) firstVolume = v;
        // The surface lies about a cell outside the outermost particles, so it encloses more than the
        // particles fill, and more as the paddle's steep waves lengthen it (up to a tenth in these frames).
        EXPECT_NEAR(v, firstVolume, 0.1 * firstVolume) << "the liquid keeps its volume";
        EXPECT_GT(v, filled);
        EXPECT_LT(v, 1.4 * filled);
        const std::vector<double> profile = heightProfile(surface, -0.5 * kDomX, 0.5 * kDomX, 12);
        for (std::size_t i = 0; i < previous.size(); ++i)
            movement = std::max(movement, std::fabs(profile[i] - previous[i]));
        previous = profile;
        std::snprintf(name, sizeof name, "preview_%04d.png", frame);
        EXPECT_TRUE(fs::exists(root / "out" / name));
    }
    const double cell = kDomX / kResolution;
    EXPECT_GT(movement, 0.5 * cell) << "the water line moves between frames";
}

} // namespace
