// The settings record: its defaults image, what a reset leaves alone, the lazy first-use defaults and
// the field directory the rest of the system looks fields up in.
#include "settings/settings_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const unsigned char* recordBytes() {
    return reinterpret_cast<const unsigned char*>(&simSettings());
}

// Reads element `index` of a field as a double, by its tag.
double fieldValue(const SettingsField& field, uint32_t index) {
    const unsigned char* at = recordBytes() + field.offset + index * (field.size / field.count);
    switch (field.tag) {
    case SettingTag::Float: {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case SettingTag::Int32:
    case SettingTag::Int32Flag: {
        int32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case SettingTag::Int64: {
        int64_t v;
        std::memcpy(&v, at, sizeof v);
        return double(v);
    }
    case SettingTag::ByteFlag:
        return *at;
    case SettingTag::Text: {
        char16_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case SettingTag::Reserved: {
        uint32_t v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    case SettingTag::Padding:
        break;
    }
    return *at;
}

struct ExpectedDefault {
    const char* name;
    uint32_t offset;
    std::vector<double> values; // one per element; a single value stands for every element
};

// Written from the settings tables by hand, independently of the field list: a sample of every type and
// every area, the sentinels (-1, -1e30, 2e9) and some zero defaults of texts, arrays and the int64.
const ExpectedDefault kExpectedDefaults[] = {
    {"domX", 0, {200}},
    {"domZ", 8, {150}},
    {"resolution", 12, {96}},
    {"maxParticles", 16, {2000000}},
    {"gravity", 24, {-981}},
    {"flipRatio", 28, {0.95f}},
    {"rk2", 44, {1}},
    {"viscosity", 48, {0}},
    {"substepsLastFrame", 68, {1}},
    {"statusText", 72, {0}},
    {"wwEnable", 661, {1}},
    {"mistOn", 665, {1}},
    {"gridShow", 668, {0}},
    {"gridAxis", 672, {2}},
    {"wwMax", 696, {800000}},
    {"cohesion", 760, {0.35f}},
    {"waveFreq", 780, {0.6f}},
    {"coreCooling", 792, {0.006f}},
    {"showFluidPoints", 868, {1}},
    {"spareA", 912, {120}},
    {"fillRequest", 944, {0}},
    {"worldFloor", 972, {1}},
    {"purgeInsideSolids", 989, {1}},
    {"sceneScale", 1020, {1}},
    {"expPower", 1048, {900}},
    {"explodeRequest", 1052, {0}},
    {"displayMax", 1056, {150000}},
    {"meshSplatRadius", 1080, {2.8f}},
    {"ramCacheClearRequest", 1169, {1}},
    {"probeWaterlineCell", 1196, {-1}},
    {"resetRequest", 1210, {1}},
    {"sequenceTo", 1220, {100}},
    {"cacheStem", 1226, {0}},
    {"objExportRequest", 1748, {0}},
    {"wakeTolerance", 1772, {8}},
    {"minDrawn", 2624, {2000000000}},
    {"rampManual", 2676, {1}},
    {"rampMaxVelocity", 2684, {300}},
    {"channelRampMin", 3108, {0}},
    {"channelRampMax", 3128, {300, 1, 50, 8, 1}},
    {"activeDebugChannel", 3224, {-1}},
    {"cacheStatusText", 3288, {0}},
    {"psFoamShape", 3708, {3}},
    {"ticksPerFrame", 3748, {160}},
    {"moltenTemperature", 3768, {1150}},
    {"heatCustomColdG", 3800, {0.045f}},
    {"stableParticleId", 4168, {1}},
    {"wetMapAverage", 4272, {-1}},
    {"whitewaterDrawn", 4284, {8000000}},
    {"showMark", 4329, {1}},
    {"quickFrames", 4484, {10000}},
    {"vramReserveMB", 4492, {512}},
    {"timeSubstepLoopMs", 4560, {-1}},
    {"youngsModulus", 4616, {35000}},
    {"voellmyXi", 4688, {1000}},
    {"avalancheDrawn", 4728, {2000000}},
    {"terrainRebuildRequest", 4812, {0}},
    {"substancePassCounts", 4848, {0}},
    {"meshEachSubstance", 4924, {1}},
    {"gpuDevice", 5264, {-1}},
    {"steepestFailure", 5316, {-1e30f}},
    {"grainStrength", 5344, {5000}},
    {"occupancyInside", 5440, {-1}},
    {"holdTemperature", 5472, {-1000}},
    {"hostSolidCells", 5544, {0}},
    {"voxeliserLastFrame", 5556, {-1}},
    {"meshTiles", 5588, {1}},
    {"meshThinFull", 5620, {0.45f}},
};

// The rows the defaults leave alone besides padding: the three kept fields and the three reserved words
// that nothing uses.
const std::set<std::string> kLeftAlone = {"cloudCeiling", "surfaceMs",    "velocityChannelMs",
                                          "reserved1152", "reserved1156", "reserved4936"};

class SettingsRecordTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettingsToDefaults(); }
    void TearDown() override { resetSettingsToDefaults(); }
};

TEST_F(SettingsRecordTest, DefaultsMatchTheSettingsTables) {
    for (const ExpectedDefault& expected : kExpectedDefaults) {
        SCOPED_TRACE(expected.name);
        const SettingsField* field = findSettingsField(expected.name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->offset, expected.offset);
        for (uint32_t i = 0; i < field->count; ++i) {
            const double want = expected.values.size() == 1 ? expected.values[0] : expected.values.at(i);
            EXPECT_EQ(fieldValue(*field, i), want) << "element " << i;
        }
    }
}

TEST_F(SettingsRecordTest, ResetOverDirtyRecordRewritesDefaultsAndLeavesTheRestAlone) {
    // The defaults image of a clean record, for the fields the defaults write.
    std::memset(&simSettings(), 0, sizeof(SimSettings));
    resetSettingsToDefaults();
    std::vector<unsigned char> clean(recordBytes(), recordBytes() + sizeof(SimSettings));

    std::memset(&simSettings(), 0xA5, sizeof(SimSettings));
    const uint32_t before = settingsResetCounter();
    resetSettingsToDefaults();
    EXPECT_EQ(settingsResetCounter(), before + 1);

    std::set<std::string> keptRows;
    for (const SettingsField& field : settingsFields()) {
        SCOPED_TRACE(std::string(field.name));
        for (uint32_t b = field.offset; b < field.offset + field.size; ++b) {
            const unsigned char want = field.rule == SettingRule::Keep   ? 0xA5
                                       : field.rule == SettingRule::Zero ? 0x00
                                                                         : clean[b];
            ASSERT_EQ(recordBytes()[b], want) << "byte " << b;
        }
        if (field.rule == SettingRule::Keep && field.tag != SettingTag::Padding)
            keptRows.insert(std::string(field.name));
    }
    EXPECT_EQ(keptRows, kLeftAlone);

    // Padding named by the record's layout: after rk2, the unused words at 680 and 5628, after cacheStem.
    for (uint32_t b : {45u, 46u, 47u, 680u, 683u, 1225u, 1746u, 1747u, 5628u, 5631u})
        EXPECT_EQ(recordBytes()[b], 0xA5) << "padding byte " << b;
    // The reserved words the defaults clear.
    for (uint32_t b : {684u, 687u, 2632u, 2635u})
        EXPECT_EQ(recordBytes()[b], 0) << "reserved byte " << b;
    // A text is emptied over its whole length, not just its first unit.
    EXPECT_EQ(simSettings().statusText[127], u'\0');
}

TEST_F(SettingsRecordTest, KeptFieldSurvivesResets) {
    simSettings().cloudCeiling = 777;
    simSettings().surfaceMs = 3.5f;
    simSettings().domX = 1;
    resetSettingsToDefaults();
    EXPECT_EQ(simSettings().cloudCeiling, 777);
    EXPECT_EQ(simSettings().surfaceMs, 3.5f);
    EXPECT_EQ(simSettings().domX, 200.0f);
}

TEST(SettingsDirectoryTest, NamesAreUniqueAndLookupsAreExact) {
    std::set<std::string_view> names;
    for (const SettingsField& field : settingsFields())
        EXPECT_TRUE(names.insert(field.name).second) << field.name;
    EXPECT_EQ(findSettingsField("nosuchSetting"), nullptr);
    EXPECT_EQ(findSettingsField("domx"), nullptr);
    const SettingsField* stem = findSettingsField("cacheStem");
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->tag, SettingTag::Text);
    EXPECT_EQ(stem->count, 260u);
    EXPECT_EQ(stem->size, 520u);
    const SettingsField* flag = findSettingsField("narrowBand");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->tag, SettingTag::Int32Flag);
    EXPECT_EQ(flag->size, 4u);
}

// Runs in a freshly started copy of this test program, where nothing has touched the record yet.
[[noreturn]] void checkFirstUseInFreshProcess() {
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    };
    if (settingsResetCounter() != 1) fail("reset counter is not 1 at load");
    const auto* raw = reinterpret_cast<const unsigned char*>(&settings_detail::record);
    for (std::size_t b = 0; b < sizeof(SimSettings); ++b)
        if (raw[b] != 0) fail("record is not all zero at load");
    if (simSettings().domX != 200.0f || simSettings().minDrawn != 2000000000)
        fail("first read is not the default");
    if (settingsResetCounter() != 2) fail("first use did not reset exactly once");
    simSettings().domX = 5.0f;
    if (simSettings().domX != 5.0f || settingsResetCounter() != 2)
        fail("a later access applied the defaults again");
    std::exit(0);
}

TEST(SettingsLazyAccessorDeathTest, FirstUseAppliesDefaultsExactlyOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkFirstUseInFreshProcess(), ::testing::ExitedWithCode(0), "");
}

} // namespace
