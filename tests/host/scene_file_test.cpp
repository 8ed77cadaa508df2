// Scene files: a save, load and save again gives the same bytes; damaged and hostile files (classes of the
// wrong kind, nesting without end) load nothing and say why; keys far apart interpolate; a failed save
// leaves nothing half-written behind.
#include "probe_host.h"
#include "chunk_stream.h"
#include "scene_file_format.h"
#include "scene_input.h"
#include "tests/time_limit.h"
#include "tests/write_failures.h"

#include <cstring>
#include <functional>

namespace {

// Saved scenes built chunk by chunk, as a hostile or damaged file may hold them.
namespace hostile {

using namespace kfx::max::scene_format;
using kfx::max::ChunkWriter;

// Writes the class chunk that opens every target: the super class id, then the two halves of the
// class id, as three 32-bit words in that order.
void writeClass(ChunkWriter& w, ClassDesc* desc) {
    const std::uint32_t ids[3] = {desc->SuperClassID(), desc->ClassID().PartA(), desc->ClassID().PartB()};
    kfx::max::writeDataChunk(&w, kTargetClass, ids, sizeof ids);
}

// `desc` with, in parameter 4 of its block 0 (a texture map's place), `levels` more of `inner` each
// inside the last one's parameter 0: written without recursion, as deep as asked.
void writeNested(ChunkWriter& w, ClassDesc* desc, ClassDesc* inner, int levels) {
    // Each pass writes one target's class, then opens a block chunk, a parameter chunk and that
    // parameter's target chunk, and leaves all three open for the next pass. The last pass (level
    // == levels) writes only its class, so with levels 0 the object is a bare class followed by an
    // empty data chunk.
    for (int level = 0; level <= levels; ++level) {
        writeClass(w, level == 0 ? desc : inner);
        if (level == levels) break;
        w.BeginChunk(kTargetBlock);
        // The outermost target holds the map in parameter 4, and each map holds the next one in
        // its parameter 0; the second word marks the value as a texture map.
        const std::int32_t block = 0, value[2] = {level == 0 ? 4 : 0, TYPE_TEXMAP};
        kfx::max::writeDataChunk(&w, kBlockId, &block, sizeof block);
        w.BeginChunk(kBlockParam);
        kfx::max::writeDataChunk(&w, kParamValue, value, sizeof value);
        w.BeginChunk(kParamTarget);
    }
    // The innermost target's empty data chunk, which ends that target.
    kfx::max::writeDataChunk(&w, kTargetData, nullptr, 0);
    // Closes the chunks innermost first, three for each level opened, and after each block writes
    // the enclosing target's empty data chunk, so every target reads class, block, data. For
    // levels 1 the bytes run: desc's class, block, parameter, target (inner's class, inner's
    // data), three ends, desc's data.
    for (int level = 0; level < levels; ++level) {
        w.EndChunk(); // the texture map's place
        w.EndChunk(); // the parameter
        w.EndChunk(); // the block
        kfx::max::writeDataChunk(&w, kTargetData, nullptr, 0);
    }
}

// A scene of one node "Hostile" (handle 1) with the given keys and an object written by `object`.
std::string sceneWithOneNode(const std::function<void(ChunkWriter&)>& object,
                             const std::vector<StoredKey>& keys = {}) {
    ChunkWriter w;
    // The stored scene settings; 100 * 160 is 100 frames at 160 ticks a frame, the rate the key
    // test counts with.
    const SceneInfo info{30, 160, 0, 100 * 160, 0};
    kfx::max::writeDataChunk(&w, kSceneInfo, &info, sizeof info);
    w.BeginChunk(kNode);
    // Only the first id is set, giving the node the handle 1.
    const NodeIds ids{1, 0, 0, 0, 0, 0};
    kfx::max::writeDataChunk(&w, kNodeIds, &ids, sizeof ids);
    // The name is stored without a terminating NUL; 7 is the byte count of "Hostile".
    kfx::max::writeDataChunk(&w, kNodeName, "Hostile", 7);
    NodeTransform transform{};
    // Sets 1 on the matrix's diagonal entries and as the w of the offset rotation, which puts w
    // last as the stored keys do, so the node itself neither moves, turns nor scales.
    transform.tm[0] = transform.tm[4] = transform.tm[8] = transform.offsetRot[3] = 1.0f;
    kfx::max::writeDataChunk(&w, kNodeTransform, &transform, sizeof transform);
    // With no keys the chunk is left out, not stored with a count of 0.
    if (!keys.empty()) {
        kfx::max::ByteSink stored;
        // The keys chunk is a 32-bit count followed by the keys' raw bytes, in the order given, so
        // out-of-order and repeated keys reach the loader unchanged.
        stored.put(std::uint32_t(keys.size()));
        for (const StoredKey& key : keys)
            stored.put(key);
        kfx::max::writeDataChunk(&w, kNodeKeys, stored.bytes.data(), stored.bytes.size());
    }
    // A null `object` gives a node with no object chunk, as the key test uses it.
    if (object) {
        w.BeginChunk(kNodeObject);
        object(w);
        w.EndChunk();
    }
    w.EndChunk();
    // A selection of no nodes; the loader requires this chunk, as the damaged-file cases show.
    const std::uint32_t noSelection = 0;
    kfx::max::writeDataChunk(&w, kSelection, &noSelection, sizeof noSelection);
    std::vector<std::uint8_t> chunks;
    std::string error;
    // An unbalanced BeginChunk/EndChunk makes finish fail; the failure is reported, but whatever
    // bytes there are are still returned.
    EXPECT_TRUE(w.finish(chunks, error)) << error;
    // File layout: the signature, the format version's raw bytes, then the chunks.
    std::string bytes(kSignature, sizeof kSignature);
    bytes.append(reinterpret_cast<const char*>(&kFormatVersion), sizeof kFormatVersion);
    bytes.append(chunks.begin(), chunks.end());
    return bytes;
}

} // namespace hostile

// Saved-scene tests on the ProbeHost fixture; `folder` holds the files each test writes.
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
        // The label comes from a core call, not from the description, so the saved file must also
        // carry state the plug-in set on its own.
        ASSERT_TRUE(kfx::max::callCoreFunction("TestProbe.setLabel \"saved label\"", 0).ok);
        std::string mapError;
        ClassDesc* mapClass = kfx::max::findClassByName("ProbeMap", mapError);
        auto* map = static_cast<Texmap*>(mapClass->Create(FALSE));
        // The map's first float parameter is set to 0.125, which the round-trip test reads back
        // after loading.
        map->GetParamBlock(0)->SetValue(0, 0, 0.125f);
        // Parameter 4 of the probe's block takes the map: the same place the hostile scenes fill
        // with the wrong classes.
        probeBlock(ip->GetINodeByName(u"Probe01"))->SetValue(4, 0, map);
        // Frame 12 differs from the start frame of 5, so the loaded current time shows that the
        // time was saved.
        ip->SetTime(12 * GetTicksPerFrame());
    }

    ScratchFolder folder{"scenes"};
};

TEST_F(SceneFiles, SaveLoadSaveGivesTheSameBytes) {
    buildScene();
    std::string error;
    const std::string first = folder.file("first.kfxscene"), second = folder.file("second.kfxscene");
    // Save, clear, load and save again: equal bytes mean the file depends only on the scene, not
    // on whether it was built from a description or loaded.
    ASSERT_TRUE(kfx::max::saveSceneFile(first, error)) << error;
    kfx::max::resetScene();
    ASSERT_TRUE(kfx::max::loadSceneFile(first, error)) << error;
    ASSERT_TRUE(kfx::max::saveSceneFile(second, error)) << error;
    const std::string a = readBytes(first), b = readBytes(second);
    // The size floor keeps an empty or header-only save from passing the byte comparison.
    EXPECT_GT(a.size(), 200u);
    EXPECT_TRUE(a == b) << "the re-saved file differs from the first";
    // Saving writes through temporary files, and none may remain next to the saved ones.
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
    // Overwrites the first two bytes of the first chunk, which the expected message reads as chunk
    // id 0x7777.
    unknown[firstChunk] = '\x77';
    unknown[firstChunk + 1] = '\x77';
    std::string version = bytes;
    // Offset 8 is the first byte of the format version, so the file claims version 9.
    version[8] = '\x09';
    std::string cutName = bytes;
    // Turns one letter of the file's first "Crate" into a NUL without changing the length, so the
    // chunks stay well formed and only the name check can refuse the file.
    cutName[cutName.find("Crate") + 2] = '\0';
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
        {"name with a NUL", cutName, "a node's name holds a NUL byte"},
    };
    // The node count before the loads, so each case can show that a refused file leaves the scene
    // untouched.
    const std::size_t nodesBefore = kfx::max::sceneNodes().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so each message starts with the same path.
        const std::string path = folder.write("damaged.kfxscene", c.bytes);
        error.clear();
        EXPECT_FALSE(kfx::max::loadSceneFile(path, error));
        // rfind at position 0 tests that the error begins with the path and ": ".
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(kfx::max::sceneNodes().size(), nodesBefore) << "the scene is left as it was";
    }
}

TEST_F(SceneFiles, FailedSaveLeavesNothingHalfWritten) {
    buildScene();
    const std::string target = folder.file("occupied");
    // A folder with something inside it stands at the target's name.
    std::filesystem::create_directories(std::filesystem::path(target) / "inside");
    std::string error;
    EXPECT_FALSE(kfx::max::saveSceneFile(target, error));
    EXPECT_NE(error.find("not an ordinary file"), std::string::npos) << error;
    // The refused save leaves that folder and its content as they were.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(target) / "inside"));
    // The target's folder does not exist; the expected error shows the save starts by making a
    // temporary file beside the target.
    EXPECT_FALSE(kfx::max::saveSceneFile(folder.file("missing/folder/x.kfxscene"), error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
}

TEST_F(SceneFiles, HostileSavedScenesAreRefusedWithTheirReason) {
    std::string error;
    // Both lookups write any failure into `error`, which the assertion prints.
    ClassDesc* object = kfx::max::findClassByName("ProbeObject", error);
    ClassDesc* map = kfx::max::findClassByName("ProbeMap", error);
    ASSERT_TRUE(object && map) << error;
    using hostile::ChunkWriter;
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    const Case cases[] = {
        {"a texture map where a node's object belongs",
         hostile::sceneWithOneNode([&](ChunkWriter& w) { hostile::writeNested(w, map, map, 0); }),
         "the object of node \"Hostile\": class 0x2a3b4c5d 0x6e7f8091 (super class 0x0c10) \"Probe Map\" is "
         "not a scene object"},
        {"an object where a texture map belongs",
         hostile::sceneWithOneNode([&](ChunkWriter& w) { hostile::writeNested(w, object, object, 1); }),
         "a texture map: class 0x1f2e3d4c 0x5b6a7988 (super class 0x0010) \"Probe\" is not a texture map"},
        {"texture maps nested 20,000 deep",
         hostile::sceneWithOneNode([&](ChunkWriter& w) { hostile::writeNested(w, object, map, 20000); }),
         "a texture map: texture maps nest deeper than 64 levels"},
    };
    // Built after the cases, so the node count that every refused load must keep is that of a full
    // scene.
    buildScene();
    const std::size_t nodesBefore = kfx::max::sceneNodes().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("hostile.kfxscene", c.bytes);
        bool loaded = true;
        error.clear();
        // A loader that walked the 20,000 levels too slowly would fail this case within the limit
        // instead of stalling the suite.
        runWithHangLimit(c.name, [&] { loaded = kfx::max::loadSceneFile(path, error); });
        EXPECT_FALSE(loaded);
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(kfx::max::sceneNodes().size(), nodesBefore) << "the scene is left as it was";
    }
    // Sixty-four levels are a scene's own: it loads.
    const std::string deepest = folder.write(
        "deepest.kfxscene",
        hostile::sceneWithOneNode([&](ChunkWriter& w) { hostile::writeNested(w, object, map, 63); }));
    // 63 maps under the object, 64 levels counting the object: exactly at the limit, so it must
    // load.
    EXPECT_TRUE(kfx::max::loadSceneFile(deepest, error)) << error;
}

TEST_F(SceneFiles, KeysMostOfTheTickRangeApartInterpolateInOrder) {
    // 13,000,000 frames either side of 0 at 160 ticks a frame: 4.16e9 ticks apart, beyond 32 bits. Stored
    // out of time order, with a repeat, as an edited file may hold them.
    const std::int32_t far = 13000000 * 160;
    const std::vector<kfx::max::scene_format::StoredKey> keys = {
        {far, {100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {-far, {-100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
        {far, {100.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
    };
    const std::string path = folder.write("keys.kfxscene", hostile::sceneWithOneNode(nullptr, keys));
    std::string error;
    ASSERT_TRUE(kfx::max::loadSceneFile(path, error)) << error;
    INode* node = ip->GetINodeByName(u"Hostile");
    ASSERT_NE(node, nullptr);
    // The two keys at +far become one, the later kept: 2 keys remain.
    EXPECT_EQ(kfx::max::transformKeys(node).size(), 2u) << "one key per time";
    // Time 0 lies halfway from -far to far: x halfway from -100 to 100 is 0, and z halfway from 0
    // to the kept key's 8 is 4.
    const Point3 middle = node->GetNodeTM(0).GetTrans();
    EXPECT_NEAR(middle.x, 0.0f, 1e-3f);
    EXPECT_NEAR(middle.z, 4.0f, 1e-3f) << "the later key at a repeated time holds";
    // Time far/2 lies three quarters of the way: x = -100 + 0.75 × 200 = 50.
    EXPECT_NEAR(node->GetNodeTM(far / 2).GetTrans().x, 50.0f, 1e-3f);
}

} // namespace
