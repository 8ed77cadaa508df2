// The fluid domain in the host: created, cloned and deleted as the user would, the example scene run
// through kfx simulate, and a baked cache sequence named in a scene played back frame by frame.
#include "plugin_test_support.h"

#include "commands.h"
#include "io/cache_file.h"
#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Counts the lines of `text` that begin with `prefix`: rfind from position 0 can only match at the
// start, so "vn 0 0 1" is not counted for "v ". Empty text gives 0.
int countLines(const std::string& text, const std::string& prefix) {
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

using FluidDomainHostTest = FluidPluginTest;

TEST_F(FluidDomainHostTest, IsCreatedClonedAndDeletedThroughTheHost) {
    INode* original = createFluidNode();
    ASSERT_NE(original, nullptr);
    Mesh& mesh = meshAt(original, 0);
    // The domain placeholder has 8 vertices and 2 faces; the simulate test below expects the same
    // counts in the exported OBJ.
    ASSERT_EQ(mesh.getNumVerts(), 8); // the domain placeholder
    EXPECT_EQ(mesh.getNumFaces(), 2);
    EXPECT_EQ(mesh.getVert(6), Point3(100.0f, 100.0f, 150.0f));
    IParamBlock2* block = original->GetObjectRef()->GetParamBlock(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetInt(0), 1000000);
    // 2500 differs from the default 1000000, so the clone check can tell a copied value from a
    // freshly created one.
    block->SetValue(0, 0, 2500);

    RemapDir* remap = NewRemapDir();
    auto* clone = static_cast<Object*>(remap->CloneRef(original->GetObjectRef()));
    // The remap directory is deleted right after cloning. The clone must not depend on it, and it
    // holds a parameter block distinct from the original's.
    remap->DeleteThis();
    ASSERT_NE(clone, nullptr);
    INode* copy = GetCOREInterface()->CreateObjectNode(clone);
    EXPECT_EQ(clone->ClassID(), original->GetObjectRef()->ClassID());
    EXPECT_EQ(clone->GetParamBlock(0)->GetInt(0), 2500);
    EXPECT_NE(clone->GetParamBlock(0), block);
    EXPECT_EQ(meshAt(copy, 30).getNumVerts(), 8);

    // Deleting the original first shows that the copy still evaluates on its own at a later time.
    GetCOREInterface()->DeleteNode(original);
    EXPECT_EQ(meshAt(copy, 60).getNumVerts(), 8);
    GetCOREInterface()->DeleteNode(copy);
    // After both deletions the scene holds no nodes.
    EXPECT_TRUE(kfx::max::sceneNodes().empty());
}

TEST_F(FluidDomainHostTest, TheExampleSceneSimulatesWithItsFluidDomain) {
    unload(); // kfx simulate loads the library itself
    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    // Frames 0 to 3 inclusive are four frames, hence "[4/4]" and the last file Fluid_0003.obj.
    options.frames = std::make_pair(0, 3);
    options.outFolder = (root / "out").string();
    std::ostringstream out, err;
    ASSERT_EQ(kfx::host::runSimulate(KFX_EXAMPLES_DIR "/fluid_domain.json", options, out, err), 0)
        << err.str();
    EXPECT_NE(out.str().find("frame 3  [4/4]"), std::string::npos) << out.str();
    const std::string obj = fileText(root / "out" / "Fluid_0003.obj");
    EXPECT_EQ(countLines(obj, "v "), 8) << obj;
    EXPECT_EQ(countLines(obj, "f "), 2);
}

TEST_F(FluidDomainHostTest, PlaysTheBakedSequenceTheSceneNames) {
    // Frames 0..3 of a sequence, 40 + frame particles each.
    const std::string stem = (root / "bake" / "wave").string();
    fs::create_directories(root / "bake");
    for (int frame = 0; frame < 4; ++frame) {
        // Frame 0 holds 40 particles and frame 3 holds 43; the saved status expects frame 0's
        // count of 40.
        std::vector<float4> positions(std::size_t(40 + frame), make_float4(1.0f, 2.0f, 3.0f, 20.0f));
        std::vector<float4> velocities(positions.size(), make_float4(0.0f, 0.0f, -1.0f, 0.5f));
        const CacheFrameView view{
            GridP{96, 96, 72, 200.0f / 96.0f, -100.0f, -100.0f, 0.0f}, positions, velocities, {}, {}, {}};
        std::string problem;
        // Stops the case at the first frame that fails to write, showing the writer's reason.
        ASSERT_TRUE(writeCacheFrameFile(*cacheFramePath(stem, frame), view, &problem)) << problem;
    }
    // A scene whose domain plays that sequence.
    INode* node = createFluidNode();
    node->SetName(u"Fluid");
    const fs::path scene = root / "playback.kfxscene";
    std::string error;
    // Playback settings are not set here through the script interface: the scene is saved, its
    // settings record is patched in the bytes, and the file is rewritten whole.
    ASSERT_TRUE(kfx::max::saveSceneFile(scene.string(), error)) << error;
    std::string bytes = fileText(scene);
    SimSettings s;
    ASSERT_TRUE(readSettings(bytes, s));
    s.playFromCache = 1;
    kfx::os::copyCut(s.cacheStem, stem);
    writeSettings(bytes, s);
    // trunc keeps no bytes of the earlier file beyond the rewritten length.
    std::ofstream(scene, std::ios::binary | std::ios::trunc) << bytes;
    // Unloads so that each command below loads the library itself from the plugins folder.
    unload();

    kfx::host::CommandOptions options;
    options.pluginFolder = (root / "plugins").string();
    std::ostringstream out, err;
    options.frames = std::make_pair(0, 3);
    EXPECT_EQ(kfx::host::runSimulate(scene.string(), options, out, err), 0) << err.str();
    // kfx save shows the scene at its first frame before it saves: the status line names that frame.
    options.frames.reset();
    const fs::path saved = root / "saved.kfxscene";
    ASSERT_EQ(kfx::host::runSave(scene.string(), saved.string(), options, out, err), 0) << err.str();
    SimSettings after;
    ASSERT_TRUE(readSettings(fileText(saved), after));
    EXPECT_EQ(kfx::os::fieldToUtf8(after.cacheStatusText),
              "cache: frame 0 -> 40 particles  - press PLAY or drag the time slider, or tick LIVE RUN");
    // 40 is frame 0's particle count, matching the status text above.
    EXPECT_EQ(after.simulatedParticles, 40);
    EXPECT_EQ(after.cacheDomainMismatch, 0);
}

} // namespace
