// The settings record in the scene: saved raw in chunk 0x1000, loaded back only from a well-formed chunk,
// a shorter record replacing only its prefix, and a loaded record made safe to act on.
#include "fluid_test_support.h"

#include "platform/max/src/chunk_stream.h"
#include "platform/os/text.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using kfx::max::ChunkReader;
using kfx::max::ChunkWriter;

using Bytes = std::vector<std::uint8_t>;

Bytes recordBytes() {
    const auto* at = reinterpret_cast<const std::uint8_t*>(&simSettings());
    return Bytes(at, at + kSimSettingsSize);
}

void setRecordBytes(const Bytes& bytes) {
    std::memcpy(&simSettings(), bytes.data(), kSimSettingsSize);
}

// An object's data chunk as the host stores it: the object's own chunks inside one container.
Bytes saveObject(KestrineFluidObject* object) {
    ChunkWriter w;
    w.BeginChunk(0x0100);
    EXPECT_EQ(object->Save(&w), IO_OK);
    w.EndChunk();
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(w.finish(bytes, error)) << error;
    return bytes;
}

IOResult loadObject(const Bytes& bytes) {
    ChunkReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.OpenChunk(), IO_OK);
    KestrineFluidObject* object = static_cast<KestrineFluidObject*>(KestrineFluidClassDesc.Create(TRUE));
    const IOResult result = object->Load(&reader);
    object->DeleteThis();
    return result;
}

// A data chunk holding a settings chunk header and `payload` bytes of `image`.
Bytes settingsChunk(int32_t version, int32_t size, const Bytes& image, std::size_t payload) {
    ChunkWriter w;
    ULONG written = 0;
    w.BeginChunk(0x0100);
    w.BeginChunk(0x0777); // a chunk of a later version: skipped
    w.Write("????", 4, &written);
    w.EndChunk();
    w.BeginChunk(0x1000);
    w.Write(&version, 4, &written);
    w.Write(&size, 4, &written);
    if (payload) w.Write(image.data(), ULONG(payload), &written);
    w.EndChunk();
    w.EndChunk();
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(w.finish(bytes, error)) << error;
    return bytes;
}

// A stored record unlike the defaults everywhere, texts included, but with valid texts' ends cut off.
Bytes storedImage() {
    Bytes image(kSimSettingsSize);
    std::mt19937 random(7);
    for (auto& byte : image)
        byte = std::uint8_t(random() | 1); // no zero byte: no text ends early
    return image;
}

template <typename T> T fieldOf(const Bytes& image, const char* name) {
    T value;
    std::memcpy(&value, image.data() + findSettingsField(name)->offset, sizeof value);
    return value;
}

using FluidChunksTest = FluidSceneTest;

TEST_F(FluidChunksTest, TheRecordRoundTripsExceptTheRunStateAndRequests) {
    const Bytes image = storedImage();
    setRecordBytes(image);
    auto* object = static_cast<KestrineFluidObject*>(KestrineFluidClassDesc.Create(TRUE));
    const Bytes saved = saveObject(object);
    object->DeleteThis();
    resetSettingsToDefaults();
    ASSERT_EQ(loadObject(saved), IO_OK);
    const Bytes loaded = recordBytes();
    // Everything arrives as stored but the few bytes a load decides itself.
    std::vector<std::string> changed;
    for (const SettingsField& field : settingsFields())
        if (std::memcmp(loaded.data() + field.offset, image.data() + field.offset, field.size) != 0)
            changed.push_back(std::string(field.name));
    const std::vector<std::string> expected = {
        "statusText",       "gpuTemperature",  "ventText",       "fillRequest",
        "explodeRequest",   "liveRun",         "resetRequest",   "cacheStem",
        "objExportRequest", "offlineRunning",  "objExportPath",  "noticeText",
        "colorText",        "cacheStatusText", "renderMeshText", "terrainRebuildRequest",
        "voxeliserText"};
    EXPECT_EQ(changed, expected);
    const SimSettings& s = simSettings();
    EXPECT_EQ(s.resetRequest, 1);
    EXPECT_EQ(s.liveRun, 0);
    EXPECT_EQ(s.fillRequest | s.explodeRequest | s.terrainRebuildRequest | s.offlineRunning, 0);
    EXPECT_EQ(s.objExportRequest, 0);
    EXPECT_EQ(s.gpuTemperature, 0);
    EXPECT_EQ(s.ramCacheClearRequest, image[findSettingsField("ramCacheClearRequest")->offset]);
    // Every text ends inside its field, holding all but its last unit.
    EXPECT_EQ(kfx::os::utf16Length(s.cacheStem), 259u);
    EXPECT_EQ(kfx::os::utf16Length(s.statusText), 127u);
}

TEST_F(FluidChunksTest, AMalformedSettingsChunkIsIgnored) {
    struct Case {
        const char* name;
        int32_t version;
        int32_t size;
        std::size_t payload;
    };
    const Case cases[] = {
        {"version 2", 2, 5632, 5632},     {"size 0", 1, 0, 0},
        {"size 6000", 1, 6000, 5632},     {"negative size", 1, -5, 5632},
        {"short payload", 1, 5632, 5000}, {"header only", 1, 5632, 0},
    };
    const Bytes image = storedImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsToDefaults();
        simSettings().resetRequest = 0;
        const Bytes before = recordBytes();
        EXPECT_EQ(loadObject(settingsChunk(c.version, c.size, image, c.payload)), IO_OK);
        EXPECT_EQ(recordBytes(), before);
    }
}

TEST_F(FluidChunksTest, AShorterStoredRecordReplacesOnlyItsPrefix) {
    const Bytes image = storedImage();
    simSettings().terrainRebuildRequest = 1; // a request behind the stored part stays pending
    const Bytes before = recordBytes();
    ASSERT_EQ(loadObject(settingsChunk(1, 2000, image, 2000)), IO_OK);
    const Bytes after = recordBytes();
    EXPECT_EQ(fieldOf<float>(after, "domX"), fieldOf<float>(image, "domX"));
    EXPECT_EQ(std::memcmp(after.data() + 2000, before.data() + 2000, kSimSettingsSize - 2000), 0);
    EXPECT_EQ(simSettings().terrainRebuildRequest, 1);
    EXPECT_EQ(simSettings().fillRequest, 0); // at 944, inside the stored part
    EXPECT_EQ(simSettings().resetRequest, 1);
    EXPECT_EQ(simSettings().liveRun, 0);
}

TEST_F(FluidChunksTest, ASaveReportsAFailedWrite) {
    struct FullDisk : public ISave {
        void BeginChunk(USHORT) override {}
        void EndChunk() override {}
        IOResult Write(const void*, ULONG bytes, ULONG* written) override {
            *written = bytes / 2;
            return IO_ERROR;
        }
    } disk;
    KestrineFluidObject* object = createFluid();
    EXPECT_EQ(object->Save(&disk), IO_ERROR);
    object->DeleteThis();
}

TEST_F(FluidChunksTest, AStoredSceneLoadsTheSettingsIntoTheProcess) {
    INode* node = addFluidNode();
    node->SetName(_M("Domain"));
    simSettings().domX = 321.0f;
    simSettings().liveRun = 1;
    simSettings().resetRequest = 0;
    const std::string path = ::testing::TempDir() + "fluid-chunks.kfxscene";
    std::string error;
    ASSERT_TRUE(kfx::max::saveSceneFile(path, error)) << error;
    resetSettingsToDefaults();
    const uint32_t counter = settingsResetCounter();
    ASSERT_TRUE(kfx::max::loadSceneFile(path, error)) << error;
    EXPECT_EQ(settingsResetCounter(), counter); // the loaded object did not reset them
    EXPECT_EQ(simSettings().domX, 321.0f);
    EXPECT_EQ(simSettings().liveRun, 0);
    EXPECT_EQ(simSettings().resetRequest, 1);
    std::remove(path.c_str());
}

} // namespace
