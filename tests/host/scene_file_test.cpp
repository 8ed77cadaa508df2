// Scene files: a save, load and save again gives the same bytes; damaged files load nothing and say why;
// a failed save leaves nothing half-written behind.
#include "probe_host.h"
#include "scene_input.h"
#include "tests/write_failures.h"

#include <cstring>

namespace {

class SceneFiles : public ProbeHost {
protected:
    // A scene with a probe (parameters, label, a texture map in its block), a keyed box under it, a
    // hidden node without object, a selection and non-default time settings.
    void buildScene() {
        ScratchFolder source("source");
        const std::string json = source.write("scene.json", R"({
            "frameRate": 25, "start": 5, "end": 40,
            "nodes": [
                {"name": "Probe01", "object": {"class": "ProbeObject", "values": {"size": 3.5, "tint": [0.1, 0.2, 0.3]}},
                 "position": [1, 2, 3]},
                {"name": "Crate", "mesh": {"type": "box", "size": [2, 3, 4]}, "parent": "Probe01",
                 "keys": [{"frame": 5, "position": [0, 0, 0]}, {"frame": 20, "position": [0, 0, 9], "scale": [2, 2, 2]}]},
                {"name": "Marker \u00e9", "hidden": true, "rotation": [1, 0, 0, 30]}
            ],
            "selection": ["Crate", "Probe01"]
        })");
        kfx::host::OpenedScene opened;
        std::string error;
        ASSERT_TRUE(kfx::host::openScene(json, opened, error)) << error;
        ASSERT_TRUE(kfx::max::callCoreFunction("TestProbe.setLabel \"saved label\"", 0).ok);
        std::string mapError;
        ClassDesc* mapClass = kfx::max::findClassByName("ProbeMap", mapError);
        auto* map = static_cast<Texmap*>(mapClass->Create(FALSE));
        map->GetParamBlock(0)->SetValue(0, 0, 0.125f);
        probeBlock(ip->GetINodeByName(u"Probe01"))->SetValue(4, 0, map);
        ip->SetTime(12 * GetTicksPerFrame());
    }

    ScratchFolder folder{"scenes"};
};

TEST_F(SceneFiles, SaveLoadSaveGivesTheSameBytes) {
    buildScene();
    std::string error;
    const std::string first = folder.file("first.kfxscene"), second = folder.file("second.kfxscene");
    ASSERT_TRUE(kfx::max::saveSceneFile(first, error)) << error;
    kfx::max::resetScene();
    ASSERT_TRUE(kfx::max::loadSceneFile(first, error)) << error;
    ASSERT_TRUE(kfx::max::saveSceneFile(second, error)) << error;
    const std::string a = readBytes(first), b = readBytes(second);
    EXPECT_GT(a.size(), 200u);
    EXPECT_TRUE(a == b) << "the re-saved file differs from the first";
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());

    INode* probe = ip->GetINodeByName(u"Probe01");
    ASSERT_NE(probe, nullptr);
    EXPECT_FLOAT_EQ(probeBlock(probe)->GetFloat(0), 3.5f);
    Texmap* map = probeBlock(probe)->GetTexmap(4);
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->GetParamBlock(0)->GetFloat(0), 0.125f);
    EXPECT_EQ(ip->GetTime(), 12 * GetTicksPerFrame());
    EXPECT_EQ(GetFrameRate(), 25);
    EXPECT_EQ(ip->GetSelNodeCount(), 2);
    EXPECT_TRUE(ip->GetINodeByName(u"Marker \u00e9")->IsHidden());
    EXPECT_EQ(kfx::max::transformKeys(ip->GetINodeByName(u"Crate")).size(), 2u);
    EXPECT_EQ(kfx::os::utf16ToUtf8(ip->GetCurFileName()), "second.kfxscene")
        << "saving names the scene after the file";
}

TEST_F(SceneFiles, DamagedFilesLoadNothingAndSayWhy) {
    buildScene();
    std::string error;
    const std::string good = folder.file("good.kfxscene");
    ASSERT_TRUE(kfx::max::saveSceneFile(good, error)) << error;
    const std::string bytes = readBytes(good);
    const std::size_t firstChunk = 12; // after the signature and the format version
    std::string pastEnd = bytes;
    pastEnd[firstChunk + 8] = '\x7f'; // the settings chunk's 64-bit length now exceeds the file
    std::string unknown = bytes;
    unknown[firstChunk] = '\x77';
    unknown[firstChunk + 1] = '\x77';
    std::string version = bytes;
    version[8] = '\x09';
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"empty file", "", "the file is empty"},
        {"not a scene file", "{\"nodes\": []}", "not a kfx scene file"},
        {"unknown format version", version, "format version 9 is not supported"},
        {"truncated chunk", bytes.substr(0, bytes.size() / 2), "cut off"},
        {"length past end", pastEnd, "runs past its parent"},
        {"unknown chunk", unknown, "unexpected chunk 0x7777 in the scene"},
        {"selection missing", bytes.substr(0, bytes.size() - 22), "selection chunk is missing"},
    };
    const std::size_t nodesBefore = kfx::max::sceneNodes().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("damaged.kfxscene", c.bytes);
        error.clear();
        EXPECT_FALSE(kfx::max::loadSceneFile(path, error));
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(kfx::max::sceneNodes().size(), nodesBefore) << "the scene is left as it was";
    }
}

TEST_F(SceneFiles, FailedSaveLeavesNothingHalfWritten) {
    buildScene();
    const std::string target = folder.file("occupied");
    std::filesystem::create_directories(std::filesystem::path(target) / "inside");
    std::string error;
    EXPECT_FALSE(kfx::max::saveSceneFile(target, error));
    EXPECT_NE(error.find("not an ordinary file"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(target) / "inside"));
    EXPECT_FALSE(kfx::max::saveSceneFile(folder.file("missing/folder/x.kfxscene"), error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
}

} // namespace
