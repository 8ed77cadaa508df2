// The fluid object's scene chunks: the settings record saved raw (0x1000), the setting key tracks (0x1001)
// and the scene node lists (0x1002). Each is loaded back with range checks, so that a damaged or foreign
// chunk is skipped rather than trusted, and the loaded record is made safe to act on. The state is
// process-wide: every fluid object saves the same, and the last one loaded wins.
#include "object/scene/fluid_object.h"

#include "settings/control_ranges.h"
#include "settings/setting_keys.h"
#include "object/scene/node_list_payload.h"
#include "settings/settings_record.h"
#include "solver/solver.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr USHORT kSettingsChunk = 0x1000;
constexpr USHORT kSettingKeysChunk = 0x1001;
constexpr USHORT kNodeListsChunk = 0x1002;
constexpr int32_t kSettingsChunkVersion = 1;
constexpr int32_t kSettingKeysChunkVersion = 1;
constexpr int32_t kMaxSettingKeyWords = 39999999;
constexpr int32_t kMinNodeListWords = 3;
constexpr int32_t kMaxNodeListWords = 3999999;

// Writes `bytes` and keeps the first failure in `result`.
void put(ISave* isave, const void* data, ULONG bytes, IOResult& result) {
    ULONG written = 0;
    const IOResult r = isave->Write(data, bytes, &written);
    if (result == IO_OK && (r != IO_OK || written != bytes)) result = IO_ERROR;
}

bool readExactly(ILoad* iload, void* data, ULONG bytes) {
    ULONG read = 0;
    return iload->Read(data, bytes, &read) == IO_OK && read == bytes;
}

// A stored record is trusted only as far as it is harmless: its texts end inside their fields, it asks
// for no work that would act on files or the simulation by itself (only the restart from the start
// state), an offline run does not carry over, and the GPU temperature is a live read-out that must come
// from this machine, not from the scene. Fields behind a shorter stored record (`loadedBytes`) keep their
// current values.
void makeLoadedRecordSafe(SimSettings& s, std::size_t loadedBytes) {
    auto* bytes = reinterpret_cast<unsigned char*>(&s);
    for (const SettingsField& field : settingsFields()) {
        if (field.tag != SettingTag::Text) continue;
        const char16_t terminator = 0;
        std::memcpy(bytes + field.offset + field.size - sizeof terminator, &terminator, sizeof terminator);
    }
    const auto clearLoaded = [&](auto& field) {
        if (std::size_t(reinterpret_cast<unsigned char*>(&field) - bytes) < loadedBytes) field = 0;
    };
    clearLoaded(s.fillRequest);
    clearLoaded(s.explodeRequest);
    clearLoaded(s.objExportRequest);
    clearLoaded(s.terrainRebuildRequest);
    clearLoaded(s.offlineRunning);
    clearLoaded(s.gpuTemperature);
    s.resetRequest = 1;
    s.liveRun = 0;
}

// Reads `count` words of the open chunk, which must hold at least `consumed` + 4 x `count` bytes: a count
// the chunk cannot hold is refused before anything is allocated, and a failed allocation refuses too.
std::unique_ptr<int32_t[]> readWords(ILoad* iload, ULONGLONG consumed, int32_t count) {
    const ULONGLONG length = iload->CurChunkLength();
    if (length < consumed || (length - consumed) / sizeof(int32_t) < ULONGLONG(count)) return nullptr;
    std::unique_ptr<int32_t[]> words(new (std::nothrow) int32_t[std::size_t(count)]());
    if (!words || !readExactly(iload, words.get(), ULONG(count) * sizeof(int32_t))) return nullptr;
    return words;
}

// Each loader returns why it skipped its chunk, or null when the chunk was taken.
const char* loadSettingKeysChunk(ILoad* iload) {
    int32_t header[2] = {0, 0}; // version, word count
    if (!readExactly(iload, header, sizeof header)) return "header cut short";
    const int32_t count = header[1];
    if (header[0] != kSettingKeysChunkVersion) return "unknown version";
    if (count < 1 || count > kMaxSettingKeyWords) return "word count out of range";
    const std::unique_ptr<int32_t[]> words = readWords(iload, sizeof header, count);
    if (!words) return "payload shorter than its word count, or out of memory";
    if (!loadSettingKeys(words.get(), std::size_t(count))) return "out of memory";
    return nullptr;
}

const char* loadNodeListsChunk(ILoad* iload) {
    int32_t count = 0;
    if (!readExactly(iload, &count, sizeof count)) return "header cut short";
    if (count < kMinNodeListWords || count > kMaxNodeListWords) return "word count out of range";
    const std::unique_ptr<int32_t[]> words = readWords(iload, sizeof count, count);
    if (!words) return "payload shorter than its word count, or out of memory";
    if (!loadNodeListPayload(words.get(), std::size_t(count))) return "unknown version or section count";
    return nullptr;
}

const char* loadSettingsChunk(ILoad* iload) {
    int32_t header[2] = {0, 0}; // version, record size
    if (!readExactly(iload, header, sizeof header)) return "header cut short";
    const int32_t size = header[1];
    if (header[0] != kSettingsChunkVersion) return "unknown version";
    if (size < 1 || size > int32_t(kSimSettingsSize)) return "record size out of range";
    // A shorter stored record replaces only the start of the current one.
    SimSettings scratch;
    std::memcpy(&scratch, &simSettings(), sizeof scratch);
    if (!readExactly(iload, &scratch, ULONG(size))) return "record shorter than its size";
    makeLoadedRecordSafe(scratch, std::size_t(size));
    // A damaged or hand-edited scene may hold settings no control could give, some of them amounts of work
    // that would stall a frame for hours: each is held to its control's range, and said.
    holdSettingsInRange(scratch, [](std::string_view name, double before, double after) {
        logEvent(kEventWarn, "scene", "%.*s was %g, beyond what its control allows - held at %g",
                 int(name.size()), name.data(), before, after);
    });
    std::memcpy(&simSettings(), &scratch, sizeof scratch);
    markSettingsReplaced();
    return nullptr;
}

} // namespace

IOResult KestrineFluidObject::Save(ISave* isave) {
    IOResult result = SimpleObject2::Save(isave);
    if (result != IO_OK) return result;
    const int32_t header[2] = {kSettingsChunkVersion, int32_t(kSimSettingsSize)};
    isave->BeginChunk(kSettingsChunk);
    put(isave, header, sizeof header, result);
    put(isave, &simSettings(), ULONG(kSimSettingsSize), result);
    isave->EndChunk();

    // A payload that cannot be built fails the save: a scene must never seem saved without its keys or
    // its node lists.
    if (!settingKeyTracks().empty()) {
        const std::size_t keyWords = serializeSettingKeys(nullptr, 0);
        std::vector<int32_t> keys;
        try {
            keys.resize(keyWords);
        } catch (const std::bad_alloc&) {
            return IO_ERROR;
        }
        serializeSettingKeys(keys.data(), keys.size());
        const int32_t keysHeader[2] = {kSettingKeysChunkVersion, int32_t(keyWords)};
        isave->BeginChunk(kSettingKeysChunk);
        put(isave, keysHeader, sizeof keysHeader, result);
        put(isave, keys.data(), ULONG(keys.size() * sizeof(int32_t)), result);
        isave->EndChunk();
    }

    const std::vector<int32_t> lists = nodeListPayload();
    if (lists.empty()) return IO_ERROR;
    const int32_t listWords = int32_t(lists.size());
    isave->BeginChunk(kNodeListsChunk);
    put(isave, &listWords, sizeof listWords, result);
    put(isave, lists.data(), ULONG(lists.size() * sizeof(int32_t)), result);
    isave->EndChunk();
    return result;
}

IOResult KestrineFluidObject::Load(ILoad* iload) {
    IOResult result = SimpleObject2::Load(iload);
    if (result != IO_OK) return result;
    // Key tracks belong to the scene they were laid in: a loaded object whose scene has none must not be
    // driven by the tracks of the scene before.
    bool keysLoaded = false;
    // Chunks of later versions are skipped, but data of chunks none of which is a fluid chunk is another
    // class's (a box's mesh, say, under a node whose class was changed): taken as a fluid it would load a
    // domain of defaults without a word. Nothing of it was loaded, and it is refused.
    bool fluidChunks = false, otherChunks = false;
    while ((result = iload->OpenChunk()) == IO_OK) {
        const USHORT id = iload->CurChunkID();
        const bool fluid = id == kSettingsChunk || id == kSettingKeysChunk || id == kNodeListsChunk;
        fluidChunks = fluidChunks || fluid;
        otherChunks = otherChunks || !fluid;
        const char* skipped = nullptr;
        switch (id) {
        case kSettingsChunk:
            skipped = loadSettingsChunk(iload);
            break;
        case kSettingKeysChunk:
            skipped = loadSettingKeysChunk(iload);
            keysLoaded = true;
            break;
        case kNodeListsChunk:
            skipped = loadNodeListsChunk(iload);
            break;
        default:
            break;
        }
        if (skipped) logEvent(kEventWarn, "scene", "fluid chunk 0x%04X skipped: %s", unsigned(id), skipped);
        iload->CloseChunk();
    }
    if (result == IO_END && otherChunks && !fluidChunks) return IO_ERROR;
    if (!keysLoaded) clearSettingKeys();
    return result == IO_END ? IO_OK : result;
}
