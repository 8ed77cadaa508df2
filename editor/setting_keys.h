// Animated settings: per-slider tracks of (time, value) keys that drive the settings record over scene
// time, their laying and removal, and the word payload they are saved as in a scene.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct SettingKey {
    std::int32_t time = 0; // ticks, 4800 a second
    float value = 0.0f;
};

// Keys sorted by ascending time, one per time, when laid by addSettingKey; a loaded track keeps the
// stored order.
struct SettingKeyTrack {
    std::int32_t controlId = 0;
    std::vector<SettingKey> keys;
};

// Every track in creation order; shared by all fluid objects like the settings record.
const std::vector<SettingKeyTrack>& settingKeyTracks();

// Sliders whose value can be keyed: every slider id with a float or int field except those that size the
// domain, the grid, the pools or the caches, which cannot change in the middle of a simulation.
bool isKeyableControl(int controlId);

// The host's current time in ticks (0 without the host); ticksPerFrame, or 160 when it is not positive.
std::int32_t currentSceneTime();
std::int32_t ticksPerFrameOrDefault();

// Adds a key to the control's track (a new track is appended); a key at an equal time takes the value.
void addSettingKey(int controlId, std::int32_t time, float value);

// The track's value at `time`: the first or last value outside the keys, linear between them. The track
// must hold at least one key.
float settingTrackValue(const SettingKeyTrack& track, std::int32_t time);

// Removes the first key at exactly `time` from every track, then every track left without keys; returns
// the number of keys removed.
int deleteSettingKeysAt(std::int32_t time);

// Removes every track; keyedControls and keyCount become 0, the settings keep their current values.
void clearSettingKeys();

// The scene payload: the track count, then per track its id, its key count and its (time, value bits)
// pairs. Writes only when `words` holds at least the returned count of words; returns that count.
std::size_t serializeSettingKeys(std::int32_t* words, std::size_t capacity);

// Replaces every track by those of a stored payload of `count` words. A payload stating more than 4,096
// tracks loads none; a track stating more than 100,000 keys ends the reading there; words running out
// cut the last track short. False, with the tracks left empty, when memory runs out.
bool loadSettingKeys(const std::int32_t* words, std::size_t count);

// --- Tracks driving the settings -------------------------------------------------------------------------

// The value a track (holding at least one key) gives its setting at `time`, as evaluateSettingKeys writes
// it: held to the slider's range, and for an integer setting rounded half away from zero into its range.
double settingKeyedValue(const SettingKeyTrack& track, std::int32_t time);

// Writes every track's value at `time` into its setting (an integer setting rounded half away from zero;
// tracks without keys or without a setting skipped), whether ANIMATE is armed or not; keyedControls and
// keyCount then tell the tracks and keys. Returns the track count. applySettingKeys is the frame
// evaluation's entry.
int evaluateSettingKeys(std::int32_t time);
int applySettingKeys(std::int32_t time);

// With ANIMATE armed: keys the slider's current value at the current time (after every slider store).
// True when it laid a key.
bool autoKeySetting(int controlId);
// With ANIMATE armed: keys, at the current time, every keyable slider whose value differs from its track
// (after the dependent-setting rules changed other sliders).
void keyAllSettings();

// --- The panel's key commands; `panel` (may be null) shows the outcome in the ANIMATE read-out ------------

// KEY EVERYTHING AT THIS FRAME: every keyable slider keyed at the current time, ANIMATE or not.
int keyEverySettingNow(HWND panel);
// DELETE KEYS AT THIS FRAME.
int deleteSettingKeysNow(HWND panel);
// CLEAR ALL KEYS, after the user confirms; false when they decline.
bool clearAllSettingKeysAsked(HWND panel);
