// The fluid object's scene chunks: the settings record saved raw, loaded back only from a well-formed chunk,
// a shorter record replacing only its prefix, and made safe to act on; the key tracks and node lists
// saved word for word and loaded back only as far as they are well formed.
#include "fluid_test_support.h"

#include "settings/control_ranges.h"
#include "settings/setting_keys.h"
#include "event_capture.h"
#include "object/scene/scene_node_lists.h"
#include "platform/max/src/chunk_stream.h"
#include "platform/os/text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using kfx::max::ChunkReader;
using kfx::max::ChunkWriter;

using Bytes = std::vector<std::uint8_t>;

// Copies the shared settings record byte for byte, so comparisons cover every byte, texts and
// padding included, not only named fields.
Bytes recordBytes() {
    const auto* at = reinterpret_cast<const std::uint8_t*>(&simSettings());
    return Bytes(at, at + kSimSettingsSize);
}

void setRecordBytes(const Bytes& bytes) {
    // Overwrites the whole record, so bytes must hold at least kSimSettingsSize bytes.
    std::memcpy(&simSettings(), bytes.data(), kSimSettingsSize);
}

// An object's data chunk as the host stores it: the object's own chunks inside one container.
Bytes saveObject(KestrineFluidObject* object) {
    ChunkWriter w;
    // The outer chunk plays the host's container; loadObject opens it before handing the reader to
    // Load.
    w.BeginChunk(0x0100);
    EXPECT_EQ(object->Save(&w), IO_OK);
    w.EndChunk();
    Bytes bytes;
    std::string error;
    // finish turns the collected chunks into one byte image and reports a failure through its
    // result and the error text.
    EXPECT_TRUE(w.finish(bytes, error)) << error;
    return bytes;
}

IOResult loadObject(const Bytes& bytes) {
    ChunkReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(reader.OpenChunk(), IO_OK);
    // A fresh object is made for each load, and the test reads the results after DeleteThis, so
    // what a load changes lives in the shared record and lists rather than in the object.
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
    // Version and size are written exactly as given, whatever follows, so a header can claim more
    // or fewer bytes than the payload holds.
    w.Write(&version, 4, &written);
    w.Write(&size, 4, &written);
    // A payload of 0 leaves a chunk that holds only the header.
    if (payload) w.Write(image.data(), ULONG(payload), &written);
    w.EndChunk();
    w.EndChunk();
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(w.finish(bytes, error)) << error;
    return bytes;
}

// A stored record unlike the defaults everywhere, texts included, but with valid texts' ends cut off; the
// settings that have a slider are inside what it reaches (a load holds them there).
Bytes storedImage() {
    Bytes image(kSimSettingsSize);
    // The fixed seed makes the image the same on every run, and OR-ing in 1 makes every byte odd
    // and never zero.
    std::mt19937 random(7);
    for (auto& byte : image)
        byte = std::uint8_t(random() | 1); // no zero byte: no text ends early
    SimSettings record;
    std::memcpy(&record, image.data(), kSimSettingsSize);
    // Settings that have a slider are pulled into range before the image is stored, so the load's
    // own range check leaves them as they are and they compare equal.
    holdSettingsInRange(record);
    std::memcpy(image.data(), &record, kSimSettingsSize);
    return image;
}

template <typename T> T fieldOf(const Bytes& image, const char* name) {
    T value;
    // The name must be a known settings field, because the lookup's result is used for its offset
    // straight away.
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
    // Everything arrives as stored but the few bytes a load decides itself: the key read-outs among them,
    // since a scene without key tracks leaves none.
    std::vector<std::string> changed;
    // Comparing field by field, rather than the whole buffer, names exactly which settings the
    // load changed, in the order settingsFields() lists them.
    for (const SettingsField& field : settingsFields())
        if (std::memcmp(loaded.data() + field.offset, image.data() + field.offset, field.size) != 0)
            changed.push_back(std::string(field.name));
    // This list follows settingsFields() order; any other field that changes, or any of these that
    // does not, fails the comparison.
    const std::vector<std::string> expected = {"statusText",     "gpuTemperature",  "ventText",
                                               "fillRequest",    "explodeRequest",  "liveRun",
                                               "resetRequest",   "cacheStem",       "objExportRequest",
                                               "offlineRunning", "objExportPath",   "noticeText",
                                               "colorText",      "cacheStatusText", "keyedControls",
                                               "keyCount",       "renderMeshText",  "terrainRebuildRequest",
                                               "voxeliserText"};
    EXPECT_EQ(changed, expected);
    const SimSettings& s = simSettings();
    // A load always asks for a reset and clears the live run, even though the stored bytes held
    // nonzero values there.
    EXPECT_EQ(s.resetRequest, 1);
    EXPECT_EQ(s.liveRun, 0);
    EXPECT_EQ(s.fillRequest | s.explodeRequest | s.terrainRebuildRequest | s.offlineRunning, 0);
    EXPECT_EQ(s.objExportRequest, 0);
    EXPECT_EQ(s.gpuTemperature, 0);
    // This request is not among the changed fields: it comes back exactly as stored.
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
    // Each case breaks the chunk in one way: a wrong version, a size of 0, negative or larger than
    // what follows, or a payload shorter than its header claims.
    const Case cases[] = {
        {"version 2", 2, 5632, 5632},     {"size 0", 1, 0, 0},
        {"size 6000", 1, 6000, 5632},     {"negative size", 1, -5, 5632},
        {"short payload", 1, 5632, 5000}, {"header only", 1, 5632, 0},
    };
    const Bytes image = storedImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsToDefaults();
        // A successful load sets resetRequest to 1, so clearing it first makes any change by a
        // refused load show in the comparison.
        simSettings().resetRequest = 0;
        const Bytes before = recordBytes();
        EXPECT_EQ(loadObject(settingsChunk(c.version, c.size, image, c.payload)), IO_OK);
        // The load still returns IO_OK; a refused chunk is skipped rather than failing the whole
        // object.
        EXPECT_EQ(recordBytes(), before);
    }
}

TEST_F(FluidChunksTest, AShorterStoredRecordReplacesOnlyItsPrefix) {
    const Bytes image = storedImage();
    simSettings().terrainRebuildRequest = 1; // a request behind the stored part stays pending
    const Bytes before = recordBytes();
    // The header claims 2000 bytes, and 2000 bytes follow, so only the record's first 2000 bytes
    // come from the image.
    ASSERT_EQ(loadObject(settingsChunk(1, 2000, image, 2000)), IO_OK);
    const Bytes after = recordBytes();
    EXPECT_EQ(fieldOf<float>(after, "domX"), fieldOf<float>(image, "domX"));
    // Every byte from offset 2000 on must match the record as it was before the load.
    EXPECT_EQ(std::memcmp(after.data() + 2000, before.data() + 2000, kSimSettingsSize - 2000), 0);
    EXPECT_EQ(simSettings().terrainRebuildRequest, 1);
    EXPECT_EQ(simSettings().fillRequest, 0); // at 944, inside the stored part
    EXPECT_EQ(simSettings().resetRequest, 1);
    EXPECT_EQ(simSettings().liveRun, 0);
}

TEST_F(FluidChunksTest, SettingsBeyondWhatTheirControlsReachAreHeldThereAndSaid) {
    SimSettings stored = simSettings();
    stored.pressureIters = 2000000000;                        // one flipped bit: hours per frame
    stored.gravity = std::numeric_limits<float>::quiet_NaN(); // would empty the domain
    stored.flipRatio = 0.9f;                                  // in range: kept
    Bytes image(kSimSettingsSize);
    std::memcpy(image.data(), &stored, kSimSettingsSize);
    // The capture starts just before the load, so logged() holds only entries written during it.
    EventCapture capture;
    ASSERT_EQ(loadObject(settingsChunk(1, int32_t(kSimSettingsSize), image, kSimSettingsSize)), IO_OK);
    EXPECT_EQ(simSettings().pressureIters, 2000) << "an amount of work stops at the slider's top";
    EXPECT_EQ(simSettings().gravity, 0.0f) << "not a number: the reachable value nearest 0";
    EXPECT_EQ(simSettings().flipRatio, 0.9f);
    std::vector<std::string> said;
    for (const EventEntry& e : capture.logged())
        if (std::string(e.tag) == "scene" && e.level == kEventWarn) said.push_back(e.message);
    ASSERT_EQ(said.size(), 2u);
    // The gravity warning comes first and the pressureIters warning second; the test relies on
    // that order.
    EXPECT_NE(said[0].find("gravity was nan"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("pressureIters was 2e+09, beyond what its control allows - held at 2000"),
              std::string::npos)
        << said[1];
}

TEST_F(FluidChunksTest, ASaveReportsAFailedWrite) {
    struct FullDisk : public ISave {
        void BeginChunk(USHORT) override {}
        void EndChunk() override {}
        // Each write claims half its bytes and fails, so Save must pass the failure on rather than
        // ignore it.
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
    // The counter is read after the defaults reset, so only replacements made by the scene load
    // are counted.
    const uint32_t counter = settingsResetCounter();
    ASSERT_TRUE(kfx::max::loadSceneFile(path, error)) << error;
    // The record was replaced once, by the load, which the editor's panel sees; the loaded object did not
    // reset it too.
    EXPECT_EQ(settingsResetCounter(), counter + 1);
    EXPECT_EQ(simSettings().domX, 321.0f);
    // liveRun was saved as 1 and resetRequest as 0; a load turns the first off and the second on,
    // as in the single-object round trip.
    EXPECT_EQ(simSettings().liveRun, 0);
    EXPECT_EQ(simSettings().resetRequest, 1);
    std::remove(path.c_str());
}

// --- Key tracks (0x1001) and node lists (0x1002) ------------------------------------------------------

using Words = std::vector<int32_t>;

int32_t bitsOf(float value) {
    // The float's bit pattern as one word, the form in which key values appear among the chunk's
    // words.
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The words of the object's sub-chunk `id` (past the container), or nothing when it is absent.
std::optional<Words> chunkWords(const Bytes& saved, USHORT id) {
    ChunkReader reader(saved.data(), saved.size());
    // The first OpenChunk enters the container; each later one enters the next sub-chunk.
    EXPECT_EQ(reader.OpenChunk(), IO_OK);
    while (reader.OpenChunk() == IO_OK) {
        if (reader.CurChunkID() == id) {
            // Dividing by 4 drops any trailing bytes that do not make up a whole word.
            Words words(reader.CurChunkLength() / 4);
            EXPECT_TRUE(kfx::max::readExact(&reader, words.data(), words.size() * 4));
            return words;
        }
        // Closing a sub-chunk that is not wanted moves the reader on to the next one.
        reader.CloseChunk();
    }
    return std::nullopt;
}

// An object's data holding one chunk `id` of these words.
Bytes objectWith(USHORT id, const Words& words) {
    ChunkWriter w;
    w.BeginChunk(0x0100);
    // The words are written unchecked, so malformed payloads can be built as easily as well-formed
    // ones.
    kfx::max::writeDataChunk(&w, id, words.data(), words.size() * 4);
    w.EndChunk();
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(w.finish(bytes, error)) << error;
    return bytes;
}

using Tracks = std::vector<std::pair<int, std::vector<std::pair<int32_t, float>>>>;

Tracks keyTracks() {
    Tracks tracks;
    // Tracks and keys are copied in the order the store holds them, so comparisons also check
    // their order.
    for (const SettingKeyTrack& track : settingKeyTracks()) {
        std::vector<std::pair<int32_t, float>> keys;
        for (const SettingKey& key : track.keys)
            keys.emplace_back(key.time, key.value);
        tracks.emplace_back(track.controlId, keys);
    }
    return tracks;
}

// The node lists as plain values, for comparing whole states.
struct SceneState {
    Words colliders, fills, floaters;
    // Scaling by 1e6 and rounding lets strengths compare exactly as integers.
    std::vector<std::array<int32_t, 4>> emitters; // handle, type, strength x 1e6 rounded, link
    std::vector<std::pair<int32_t, int32_t>> kinds;
    // The defaulted equality compares every list element by element, so order and duplicates both
    // count.
    bool operator==(const SceneState&) const = default;
};

SceneState sceneState() {
    SceneState s;
    for (int i = 0; i < colliderCount(); ++i)
        s.colliders.push_back(int32_t(colliderHandle(i)));
    for (int i = 0; i < fillShapeCount(); ++i)
        s.fills.push_back(int32_t(fillShapeHandle(i)));
    for (int i = 0; i < floaterCount(); ++i)
        s.floaters.push_back(int32_t(floaterHandle(i)));
    for (const EmitterEntry& e : emitterEntries())
        s.emitters.push_back(
            {int32_t(e.handle), e.type, int32_t(std::lround(e.strength * 1e6)), int32_t(e.link)});
    for (const NodeKindEntry& k : nodeKindEntries())
        s.kinds.emplace_back(int32_t(k.handle), k.kind);
    return s;
}

class SceneChunksTest : public FluidChunksTest {
protected:
    void SetUp() override {
        FluidChunksTest::SetUp();
        // Tracks left by another test would otherwise show up in this test's saves and
        // comparisons.
        clearSettingKeys();
        setEmitterTypeAndStrength(0, 1.0f);
    }
    void TearDown() override {
        clearSettingKeys();
        FluidChunksTest::TearDown();
    }
    // A small fixed state in every list and two key tracks.
    static void fillState() {
        // Each handle from 101 to 106 goes into one list, so a word in the saved chunk points to
        // its section without ambiguity.
        addCollider(101);
        addCollider(102);
        putEmitterEntry({103, 1, 0.12345f, 101});
        addFillShape(104);
        setKindOf(105, 7);
        addFloater(106);
        // The key at 4800 is added before the key at 0, yet the saved words list the key at 0
        // first.
        addSettingKey(2010, 4800, 2.5f);
        addSettingKey(2010, 0, 1.5f);
        addSettingKey(2020, 160, 3.0f);
    }
    static Bytes saveFluid() {
        KestrineFluidObject* object = createFluid(true);
        const Bytes saved = saveObject(object);
        object->DeleteThis();
        return saved;
    }
};

TEST_F(SceneChunksTest, KeysAndListsSaveToTheirExactWordsAndLoadBack) {
    fillState();
    const Bytes saved = saveFluid();
    // Version 1, 11 words following, 2 tracks; control 2010 with 2 keys (0, 1.5) and (4800, 2.5);
    // control 2020 with 1 key (160, 3.0).
    const Words keys = {1, 11, 2, 2010, 2, 0, bitsOf(1.5f), 4800, bitsOf(2.5f), 2020, 1, 160, bitsOf(3.0f)};
    EXPECT_EQ(chunkWords(saved, 0x1001), keys);
    // 22 words: version 1 and 5 sections, each a tag and a count; colliders 101 and 102; one
    // emitter of handle 103, type 1, strength 0.12345 stored as 1234, link 101; fill 104; kind
    // pair (105, 7); floater 106.
    const Words lists = {22,  1, 5, 1,   2, 101, 102, 2, 1, 103, 1,  1234,
                         101, 3, 1, 104, 4, 1,   105, 7, 5, 1,   106};
    EXPECT_EQ(chunkWords(saved, 0x1002), lists);

    // Both stores are emptied, so everything seen after the load comes from the saved chunks.
    clearSceneNodeLists();
    clearSettingKeys();
    ASSERT_EQ(loadObject(saved), IO_OK);
    SceneState expected;
    expected.colliders = {101, 102};
    // 1234 loads back as 0.1234, which the 1e6 scale makes 123400.
    expected.emitters = {{103, 1, 123400, 101}}; // the strength keeps four decimals
    expected.fills = {104};
    expected.kinds = {{105, 7}};
    expected.floaters = {106};
    EXPECT_EQ(sceneState(), expected);
    EXPECT_EQ(keyTracks(), (Tracks{{2010, {{0, 1.5f}, {4800, 2.5f}}}, {2020, {{160, 3.0f}}}}));
    EXPECT_EQ(floaterState(0).restValid, 0) << "a loaded floater has no rest transform";
}

TEST_F(SceneChunksTest, NoKeyTracksNoKeyChunkAndTheLoadDropsTheTracksOfTheSceneBefore) {
    const Bytes saved = saveFluid();
    // A save with no tracks writes no key chunk at all, not an empty one.
    EXPECT_FALSE(chunkWords(saved, 0x1001));
    addSettingKey(2010, 0, 1.0f);
    simSettings().keyCount = 1;
    ASSERT_EQ(loadObject(saved), IO_OK);
    // Loading an object without a key chunk still clears the earlier tracks and the key count.
    EXPECT_TRUE(settingKeyTracks().empty());
    EXPECT_EQ(simSettings().keyCount, 0);
}

TEST_F(SceneChunksTest, AMalformedChunkIsRefusedAndTheStateKept) {
    struct Case {
        const char* name;
        USHORT id;
        Words words;
    };
    // A well-formed node-list payload is {n, version 1, sections, (tag, count, entries)...}.
    const Case cases[] = {
        {"lists: version 2", 0x1002, {5, 2, 1, 1, 1, 7}},
        {"lists: no section", 0x1002, {3, 1, 0, 0}},
        {"lists: 64 sections", 0x1002, {5, 1, 64, 1, 1, 7}},
        {"lists: word count 2", 0x1002, {2, 1, 1}},
        {"lists: word count past the chunk", 0x1002, {400, 1, 1, 1, 1, 7}},
        {"lists: negative word count", 0x1002, {-1, 1, 1}},
        {"lists: header cut short", 0x1002, {}},
        {"keys: version 2", 0x1001, {2, 3, 1, 2010, 0}},
        {"keys: no words", 0x1001, {1, 0}},
        {"keys: word count past the chunk", 0x1001, {1, 39999999, 1, 2010, 0}},
        {"keys: word count above the limit", 0x1001, {1, 40000000, 1, 2010, 0}},
    };
    // The two key cases with counts of 39999999 and 40000000 test the check against the chunk's
    // length and the count limit separately.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSceneNodeLists();
        clearSettingKeys();
        // The state is rebuilt for each case, so one case's load cannot carry over into the next
        // case's comparison.
        fillState();
        const SceneState before = sceneState();
        const Tracks tracksBefore = keyTracks();
        const std::int32_t colliderCounter = colliderChangeCounter();
        EXPECT_EQ(loadObject(objectWith(c.id, c.words)), IO_OK);
        EXPECT_EQ(sceneState(), before);
        // A refused load must not even rewrite the collider list with the same entries, which
        // would bump this counter.
        EXPECT_EQ(colliderChangeCounter(), colliderCounter);
        // Tracks are compared only for key-chunk cases: an object without a key chunk drops the
        // tracks anyway.
        if (c.id == 0x1001) {
            EXPECT_EQ(keyTracks(), tracksBefore);
        }
    }
}

TEST_F(SceneChunksTest, NodeListSectionsTakeWhatIsWellFormedAndClampIt) {
    struct Case {
        const char* name;
        Words payload; // past the word count
        SceneState expected;
    };
    const auto state = [](auto fill) {
        SceneState s;
        fill(s);
        return s;
    };
    // Payloads are {version, sections, (tag, count, entries)...}; in the case of a section running
    // past the payload, floater section 5 claims 3 handles but only 72 follows, so no floater
    // loads and collider 71, read before it, stays.
    const Case cases[] = {
        {"zero handles are skipped",
         {1, 5, 1, 2, 0, 31, 2, 2, 0, 1, 5000, 0, 32, 0, 5000, 0, 3, 1, 0, 4, 1, 0, 3, 5, 1, 0},
         state([](SceneState& s) {
             // From collider section {0, 31}, emitter section {(0,1,5000,0), (32,0,5000,0)} and
             // single zero entries in sections 3 to 5, only 31 and emitter 32 load; 5000 becomes
             // strength 0.5, scaled to 500000.
             s.colliders = {31};
             s.emitters = {{32, 0, 500000, 0}};
         })},
        {"kinds of 15 and more load as 0, a later pair wins",
         {1, 1, 4, 3, 41, 15, 42, -1, 41, 14},
         state([](SceneState& s) {
             // Kind section {(41,15), (42,-1), (41,14)}: 15 and -1 load as 0, and the later pair
             // for 41 replaces its 14 in the first pair's place.
             s.kinds = {{41, 14}, {42, 0}};
         })},
        {"emitter type and strength clamped, also for a duplicate",
         {1, 1, 2, 3, 51, 7, 25000, 0, 52, 1, -300, 0, 51, 3, 99999, 9},
         state([](SceneState& s) {
             // Types 7 and 3 load as 0 while 1 stays; strength 99999 (9.9999) is capped at 1.0 and
             // -300 becomes 0; the duplicate for 51 takes the place of the first entry for 51 and
             // brings its link of 9.
             s.emitters = {{51, 0, 1000000, 9}, {52, 1, 0, 0}};
         })},
        {"a negative count ends the parse", {1, 3, 1, 1, 61, 3, -1, 62, 5, 1, 63}, state([](SceneState& s) {
             // The count of -1 in section 3 stops the parse, so collider 61 stays and the floater
             // 63 after it is never read.
             s.colliders = {61};
         })},
        {"a section running past the payload ends the parse",
         {1, 2, 1, 1, 71, 5, 3, 72},
         state([](SceneState& s) { s.colliders = {71}; })},
        {"unknown sections are skipped by their count",
         {1, 3, 9, 2, 1, 2, 1, 1, 81, 5, 1, 82},
         state([](SceneState& s) {
             // Unknown tag 9 with count 2 skips the two words after it; collider 81 and floater 82
             // then load as usual.
             s.colliders = {81};
             s.floaters = {82};
         })},
        {"duplicates inside a section load once", {1, 1, 3, 3, 91, 91, 92}, state([](SceneState& s) {
             // Fill section {91, 91, 92} loads 91 only once, keeping the first order.
             s.fills = {91, 92};
         })},
        {"sections beyond the stated count are not read",
         {1, 1, 1, 1, 93, 5, 1, 94},
         state([](SceneState& s) { s.colliders = {93}; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSceneNodeLists();
        fillState();
        clearSettingKeys(); // the loaded object has no key chunk, so the tracks go anyway
        // The word count is always the true payload length, so only the sections vary between
        // cases.
        Words words = {int32_t(c.payload.size())};
        words.insert(words.end(), c.payload.begin(), c.payload.end());
        EXPECT_EQ(loadObject(objectWith(0x1002, words)), IO_OK);
        EXPECT_EQ(sceneState(), c.expected);
    }
}

TEST_F(SceneChunksTest, KeyTracksLoadUpToTheirLimits) {
    struct Case {
        const char* name;
        Words payload;
        Tracks tracks;
    };
    // 5000 tracks is refused outright, so none load; 100001 keys stops the load but keeps the
    // track read before it; a key whose value is missing is dropped along with the rest of its
    // track.
    const Case cases[] = {
        {"5000 tracks load none", {5000, 2010, 1, 0, bitsOf(1.0f)}, {}},
        {"a track of 100,001 keys ends the load",
         {2, 2010, 1, 0, bitsOf(1.0f), 2020, 100001, 0, bitsOf(2.0f)},
         {{2010, {{0, 1.0f}}}}},
        {"keys cut short by the payload", {1, 2010, 3, 0, bitsOf(1.0f), 160}, {{2010, {{0, 1.0f}}}}},
        {"a track without keys is kept",
         {2, 2010, 0, 2020, 1, 5, bitsOf(4.0f)},
         {{2010, {}}, {2020, {{5, 4.0f}}}}},
        {"stored order is kept",
         {1, 2010, 2, 320, bitsOf(2.0f), 160, bitsOf(1.0f)},
         {{2010, {{320, 2.0f}, {160, 1.0f}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addSettingKey(2999, 0, 9.0f); // the tracks before are always replaced
        // Version 1, then the payload's exact word count, so each case's limits come only from its
        // own contents.
        Words words = {1, int32_t(c.payload.size())};
        words.insert(words.end(), c.payload.begin(), c.payload.end());
        EXPECT_EQ(loadObject(objectWith(0x1001, words)), IO_OK);
        EXPECT_EQ(keyTracks(), c.tracks);
    }
}

TEST_F(SceneChunksTest, ASaveFailsWhenAnyChunkCannotBeWritten) {
    fillState();
    // Writes fail from the n-th on: each later chunk's failure must reach the caller.
    struct FailingFrom : public ISave {
        int writes = 0;
        int failAt;
        explicit FailingFrom(int n) : failAt(n) {}
        void BeginChunk(USHORT) override {}
        void EndChunk() override {}
        IOResult Write(const void*, ULONG bytes, ULONG* written) override {
            const bool fail = ++writes >= failAt;
            *written = fail ? 0 : bytes;
            return fail ? IO_ERROR : IO_OK;
        }
    };
    KestrineFluidObject* object = createFluid(true);
    // A failure point of 1000 only needs to lie past the last write; the IO_OK assert checks that
    // the full save made fewer writes.
    FailingFrom probe(1000);
    ASSERT_EQ(object->Save(&probe), IO_OK);
    // One save per write index, so a failure in each chunk, down to the last write, must reach
    // Save's result.
    for (int n = 1; n <= probe.writes; ++n) {
        SCOPED_TRACE(n);
        FailingFrom disk(n);
        EXPECT_EQ(object->Save(&disk), IO_ERROR);
    }
    object->DeleteThis();
}

} // namespace
