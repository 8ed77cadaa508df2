// The fluid object's scene chunks: the settings record saved raw in chunk 0x1000, and loaded back with
// range checks, so that a damaged or foreign chunk is skipped, and with the loaded record made safe to act
// on.
#include "object/scene/fluid_object.h"

#include "object/settings/settings_record.h"

#include <cstring>

namespace {

constexpr USHORT kSettingsChunk = 0x1000;
constexpr int32_t kSettingsChunkVersion = 1;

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

void loadSettingsChunk(ILoad* iload) {
    int32_t header[2] = {0, 0}; // version, record size
    if (!readExactly(iload, header, sizeof header)) return;
    const int32_t size = header[1];
    if (header[0] != kSettingsChunkVersion || size < 1 || size > int32_t(kSimSettingsSize)) return;
    // A shorter stored record replaces only the start of the current one.
    SimSettings scratch;
    std::memcpy(&scratch, &simSettings(), sizeof scratch);
    if (!readExactly(iload, &scratch, ULONG(size))) return;
    makeLoadedRecordSafe(scratch, std::size_t(size));
    std::memcpy(&simSettings(), &scratch, sizeof scratch);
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
    return result;
}

IOResult KestrineFluidObject::Load(ILoad* iload) {
    IOResult result = SimpleObject2::Load(iload);
    if (result != IO_OK) return result;
    while ((result = iload->OpenChunk()) == IO_OK) {
        if (iload->CurChunkID() == kSettingsChunk) loadSettingsChunk(iload);
        iload->CloseChunk();
    }
    return result == IO_END ? IO_OK : result;
}
