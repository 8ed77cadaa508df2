// Setting key tracks: laying keys in time order, the value between and outside them, removing the keys
// of one frame, and the payload size asked before writing.
#include "settings/setting_keys.h"
#include "settings/settings_record.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class SettingKeysTest : public ::testing::Test {
protected:
    void SetUp() override { clearSettingKeys(); }
    void TearDown() override { clearSettingKeys(); }
    // Gathers the keys of every track with this id as (time, value) pairs, in track order and then
    // key order.
    static std::vector<std::pair<int, float>> keysOf(int controlId) {
        std::vector<std::pair<int, float>> keys;
        for (const SettingKeyTrack& track : settingKeyTracks())
            if (track.controlId == controlId)
                for (const SettingKey& key : track.keys)
                    keys.emplace_back(key.time, key.value);
        return keys;
    }
};

// Keys added out of order end sorted by time; a second key at 400 replaces the value there instead
// of adding a key.
TEST_F(SettingKeysTest, KeysStaySortedWithOneKeyPerTime) {
    addSettingKey(2010, 800, 3.0f);
    addSettingKey(2010, 0, 1.0f);
    addSettingKey(2010, 400, 2.0f);
    addSettingKey(2010, 400, 2.5f); // the later value at the same frame wins
    addSettingKey(2020, 0, 9.0f);
    EXPECT_EQ(keysOf(2010), (std::vector<std::pair<int, float>>{{0, 1.0f}, {400, 2.5f}, {800, 3.0f}}));
    ASSERT_EQ(settingKeyTracks().size(), 2u);
    EXPECT_EQ(settingKeyTracks()[1].controlId, 2020) << "tracks in creation order";
}

TEST_F(SettingKeysTest, ValuesHoldOutsideTheKeysAndAreLinearBetween) {
    addSettingKey(2010, 0, 0.2f);
    addSettingKey(2010, 8000, 0.6f);
    addSettingKey(2010, 16000, 0.0f);
    const SettingKeyTrack& track = settingKeyTracks().front();
    struct Case {
        int time;
        float value;
    };
    // Between keys the value is linear: 4000 is halfway from 0.2 to 0.6, giving 0.4, and 12000 is
    // halfway from 0.6 to 0.0, giving 0.3; outside the keys the nearest key's value holds.
    for (const Case c : {Case{-500, 0.2f}, Case{0, 0.2f}, Case{4000, 0.4f}, Case{8000, 0.6f},
                         Case{12000, 0.3f}, Case{16000, 0.0f}, Case{99999, 0.0f}}) {
        SCOPED_TRACE(c.time);
        EXPECT_FLOAT_EQ(settingTrackValue(track, c.time), c.value);
    }
    addSettingKey(2020, 160, 7.0f);
    // A track with a single key returns that key's value at every time.
    EXPECT_EQ(settingTrackValue(settingKeyTracks()[1], -1), 7.0f);
    EXPECT_EQ(settingTrackValue(settingKeyTracks()[1], 1000), 7.0f);
}

TEST_F(SettingKeysTest, DeletingAFramesKeysDropsTracksLeftEmpty) {
    addSettingKey(2010, 0, 1.0f);
    addSettingKey(2010, 160, 2.0f);
    addSettingKey(2020, 160, 3.0f);
    EXPECT_EQ(deleteSettingKeysAt(320), 0) << "no key at that frame";
    EXPECT_EQ(settingKeyTracks().size(), 2u);
    // Both tracks lose their key at 160, so the count is 2, and 2020's emptied track is removed.
    EXPECT_EQ(deleteSettingKeysAt(160), 2);
    ASSERT_EQ(settingKeyTracks().size(), 1u);
    EXPECT_EQ(keysOf(2010), (std::vector<std::pair<int, float>>{{0, 1.0f}}));
}

TEST_F(SettingKeysTest, ThePayloadIsWrittenOnlyIntoABufferThatHoldsIt) {
    // The size is counted in 32-bit words; an empty set needs only the leading word.
    EXPECT_EQ(serializeSettingKeys(nullptr, 0), 1u);
    addSettingKey(2010, 0, 1.0f);
    addSettingKey(2020, 0, 1.0f);
    addSettingKey(2020, 160, 1.0f);
    const std::size_t needed = serializeSettingKeys(nullptr, 0);
    // Traced: one leading word, then 2 words per track plus 2 per key, so the one-key track needs
    // 2+2 and the two-key track 2+4.
    EXPECT_EQ(needed, 1u + (2 + 2) + (2 + 4));
    std::vector<std::int32_t> words(needed, -7);
    // A buffer one word short gets nothing written, yet the call still returns the size needed.
    EXPECT_EQ(serializeSettingKeys(words.data(), needed - 1), needed);
    EXPECT_EQ(words, std::vector<std::int32_t>(needed, -7)) << "a short buffer is left alone";
    serializeSettingKeys(words.data(), needed);
    // The leading word holds the number of tracks.
    EXPECT_EQ(words[0], 2);
}

TEST_F(SettingKeysTest, ClearingKeepsTheSettingsAndZeroesTheReadOuts) {
    addSettingKey(2010, 0, 1.0f);
    simSettings().keyedControls = 1;
    simSettings().keyCount = 1;
    simSettings().viscosity = 0.25f;
    // Clearing removes the tracks and zeroes the key read-outs, but leaves setting values such as
    // viscosity as they are.
    clearSettingKeys();
    EXPECT_TRUE(settingKeyTracks().empty());
    EXPECT_EQ(simSettings().keyedControls, 0);
    EXPECT_EQ(simSettings().keyCount, 0);
    EXPECT_EQ(simSettings().viscosity, 0.25f);
}

} // namespace
