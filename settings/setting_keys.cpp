// The key tracks themselves: laying, interpolating, removing, and their scene payload.
#include "settings/setting_keys.h"

#include "settings/settings_record.h"

#include <maxapi.h>

#include <algorithm>
#include <bit>
#include <new>

namespace {

// A stored track count above this loads no tracks at all; a negative count read as unsigned lands
// here too.
constexpr std::uint32_t kMaxStoredTracks = 4096;
// A track claiming more keys than this ends the load there, keeping the tracks read before it.
constexpr std::uint32_t kMaxStoredKeys = 100000;

// The one list shared by every function here, built on first use; at most one track per control
// id.
std::vector<SettingKeyTrack>& tracks() {
    static std::vector<SettingKeyTrack> list;
    return list;
}

} // namespace

const std::vector<SettingKeyTrack>& settingKeyTracks() {
    return tracks();
}

// Time 0 when no core interface is available.
std::int32_t currentSceneTime() {
    Interface* ip = GetCOREInterface();
    return ip ? ip->GetTime() : 0;
}

// A ticksPerFrame of 0 or below reads as 160.
std::int32_t ticksPerFrameOrDefault() {
    const std::int32_t ticks = simSettings().ticksPerFrame;
    return ticks > 0 ? ticks : 160;
}

// Keys stay sorted by time: a new key goes before the first key at or after its time, and a key at
// the same time is overwritten. With keys at 0 and 320, adding at 160 lands between them.
void addSettingKey(int controlId, std::int32_t time, float value) {
    std::vector<SettingKeyTrack>& list = tracks();
    auto track = std::find_if(list.begin(), list.end(),
                              [controlId](const SettingKeyTrack& t) { return t.controlId == controlId; });
    if (track == list.end()) {
        list.push_back({controlId, {}});
        track = list.end() - 1;
    }
    std::vector<SettingKey>& keys = track->keys;
    const auto at =
        std::find_if(keys.begin(), keys.end(), [time](const SettingKey& key) { return key.time >= time; });
    if (at != keys.end() && at->time == time)
        at->value = value;
    else
        keys.insert(at, {time, value});
}

// Needs a non-empty track (callers skip empty ones). Holds the end values outside the keys, else
// interpolates linearly: keys (0, 1) and (100, 3) at time 25 give fraction 0.25 and 1.5.
float settingTrackValue(const SettingKeyTrack& track, std::int32_t time) {
    const std::vector<SettingKey>& keys = track.keys;
    if (keys.size() == 1 || time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the last key at or before `time`.
    std::size_t j = 0;
    while (j + 1 < keys.size() && keys[j + 1].time <= time)
        ++j;
    const SettingKey& a = keys[j];
    const SettingKey& b = keys[j + 1];
    // A loaded track may hold keys out of order or at one time; the span then gives no slope.
    const float fraction = b.time == a.time ? 0.0f : float(time - a.time) / float(b.time - a.time);
    return a.value + (b.value - a.value) * fraction;
}

// Removes the first key at `time` from each track and counts those removed; tracks left with no
// keys are dropped.
int deleteSettingKeysAt(std::int32_t time) {
    std::vector<SettingKeyTrack>& list = tracks();
    int removed = 0;
    for (SettingKeyTrack& track : list) {
        const auto at = std::find_if(track.keys.begin(), track.keys.end(),
                                     [time](const SettingKey& key) { return key.time == time; });
        if (at == track.keys.end()) continue;
        track.keys.erase(at);
        ++removed;
    }
    std::erase_if(list, [](const SettingKeyTrack& track) { return track.keys.empty(); });
    return removed;
}

void clearSettingKeys() {
    // Swapping with an empty vector also frees the list's memory.
    std::vector<SettingKeyTrack>().swap(tracks());
    SimSettings& s = simSettings();
    s.keyedControls = 0;
    s.keyCount = 0;
}

// Layout: track count, then per track its id, key count and (time, float bits) pairs. With null
// `words` or too little capacity nothing is written and the size is returned, so call once to
// size. Two tracks of 1 and 3 keys need 1 + 4 + 8 = 13 words.
std::size_t serializeSettingKeys(std::int32_t* words, std::size_t capacity) {
    const std::vector<SettingKeyTrack>& list = tracks();
    std::size_t needed = 1;
    for (const SettingKeyTrack& track : list)
        needed += 2 + 2 * track.keys.size();
    if (!words || capacity < needed) return needed;
    std::size_t at = 0;
    words[at++] = std::int32_t(list.size());
    for (const SettingKeyTrack& track : list) {
        words[at++] = track.controlId;
        words[at++] = std::int32_t(track.keys.size());
        for (const SettingKey& key : track.keys) {
            words[at++] = key.time;
            words[at++] = std::bit_cast<std::int32_t>(key.value);
        }
    }
    return needed;
}

bool loadSettingKeys(const std::int32_t* words, std::size_t count) {
    // Clearing first means every early return leaves no tracks.
    clearSettingKeys();
    if (count < 1) return true;
    const std::uint32_t trackCount = std::uint32_t(words[0]);
    if (trackCount > kMaxStoredTracks) return true;
    std::vector<SettingKeyTrack> loaded;
    try {
        std::size_t at = 1;
        // Stops when fewer than two words remain for a track's header.
        for (std::uint32_t t = 0; t < trackCount && count - at >= 2; ++t) {
            SettingKeyTrack track{words[at], {}};
            const std::uint32_t keyCount = std::uint32_t(words[at + 1]);
            at += 2;
            if (keyCount > kMaxStoredKeys) break;
            // Truncated data keeps only the whole pairs left.
            const std::size_t available = std::min<std::size_t>(keyCount, (count - at) / 2);
            track.keys.reserve(available);
            for (std::size_t k = 0; k < available; ++k, at += 2)
                track.keys.push_back({words[at], std::bit_cast<float>(words[at + 1])});
            loaded.push_back(std::move(track));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The list is replaced only after the whole parse succeeded; on bad_alloc it stays empty.
    tracks() = std::move(loaded);
    return true;
}
