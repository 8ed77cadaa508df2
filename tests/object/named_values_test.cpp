// Named values: every entry of the table written and read back with its type's conversion, landing in
// its own settings field; exact-name lookup; values beyond a control held at its reach; values that are no
// number refused without a trace; a keyed setting read at a time as its keys give it then.
#include "event_capture.h"
#include "settings/control_ranges.h"
#include "settings/named_values.h"
#include "settings/setting_keys.h"
#include "settings/settings_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> recordImage() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&simSettings());
    return {bytes, bytes + sizeof(SimSettings)};
}

std::vector<NamedValue> table() {
    std::vector<NamedValue> entries(kNamedValueCount);
    EXPECT_EQ(namedValueTable(std::span<NamedValue, kNamedValueCount>(entries.data(), kNamedValueCount)),
              kNamedValueCount);
    return entries;
}

class NamedValuesTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettingsToDefaults(); }
    void TearDown() override { resetSettingsToDefaults(); }
};

// Each case is applied to every entry of its type; `stored` is what the field must then hold.
struct Conversion {
    const char* name;
    double written;
    double stored;
};
const Conversion kFloatCases[] = {
    {"fraction", 0.1, double(0.1f)}, {"negative", -981.25, -981.25}, {"zero", 0, 0}};
const Conversion kIntCases[] = {{"truncates down", 127.9, 127},
                                {"truncates toward zero", -3.7, -3},
                                {"largest", 2147483647.9, 2147483647},
                                {"smallest", -2147483648.9, -2147483648.0}};
const Conversion kBoolCases[] = {{"half", 0.5, 1}, {"negative", -2, 1}, {"zero", 0, 0}, {"one", 1, 1}};

std::span<const Conversion> casesFor(const NamedValue& entry) {
    if (entry.floatField) return kFloatCases;
    if (entry.intField) return kIntCases;
    return kBoolCases;
}

// Reads the field's bytes where the settings directory says the field lives.
double storedAt(std::string_view name) {
    const SettingsField* field = findSettingsField(name);
    EXPECT_NE(field, nullptr) << name;
    if (!field) return std::nan("");
    const unsigned char* at = reinterpret_cast<const unsigned char*>(&simSettings()) + field->offset;
    float f;
    int32_t i;
    switch (field->tag) {
    case SettingTag::Float:
        std::memcpy(&f, at, sizeof f);
        return f;
    case SettingTag::Int32:
    case SettingTag::Int32Flag:
        std::memcpy(&i, at, sizeof i);
        return i;
    default:
        return *at;
    }
}

TEST_F(NamedValuesTest, EveryEntryRoundTripsWithItsTypeIntoItsOwnField) {
    for (const NamedValue& entry : table()) {
        const std::string name(entry.name);
        ASSERT_EQ(int(entry.floatField != nullptr) + int(entry.intField != nullptr) +
                      int(entry.boolField != nullptr),
                  1)
            << name;
        const SettingsField* field = findSettingsField(name);
        ASSERT_NE(field, nullptr) << name << " is not a settings field";
        const ControlRow* slider = sliderRowAt(field->offset);
        for (const Conversion& c : casesFor(entry)) {
            // A setting with a slider takes only what its control reaches (tested below).
            if (slider && !sliderValueRange(*slider).contains(c.written)) continue;
            const std::vector<unsigned char> before = recordImage();
            ASSERT_TRUE(setNamedValue(name, c.written)) << name << " " << c.name;
            EXPECT_EQ(storedAt(name), c.stored) << name << " " << c.name;
            double read = -12345.0;
            ASSERT_TRUE(getNamedValue(name, &read)) << name;
            EXPECT_EQ(read, c.stored) << name << " " << c.name;
            // Nothing outside the field's own bytes moved.
            const std::vector<unsigned char> after = recordImage();
            for (std::size_t b = 0; b < after.size(); ++b) {
                if (b < field->offset || b >= field->offset + field->size) {
                    ASSERT_EQ(before[b], after[b]) << name << " wrote byte " << b;
                }
            }
        }
    }
}

// A value beyond what the setting's slider and value box reach is held at the reach, as a loaded scene or
// preset is: from 0 (a domain side from 1/1024 of its slider's minimum) to 1024 times the slider's maximum,
// or to the slider's top for an amount of work (iterations, substeps, cells) and a fraction (a slider from
// 0 to 1). A field without a slider holds what its type holds.
TEST_F(NamedValuesTest, ValuesBeyondWhatTheirControlReachesAreHeldAtItsReach) {
    struct Case {
        const char* name;
        double value;
        double stored;
    };
    const Case cases[] = {
        {"pressureIters", 2147483647, 2000},
        {"pressureIters", 2000, 2000},
        {"pressureIters", 2001, 2000},
        {"substeps", 1e6, 120},
        {"fillHeight", 2, 1},
        {"flipRatio", 1.5, 1},
        {"meshDetail", 17, 16},
        {"gravity", -3e38, -3072000},
        {"gravity", -2000, -2000},
        {"gravity", 5, 0},
        {"flipRatio", 3e38, 1},
        {"waveAmp", 3e38, 4096000},
        {"waveAmp", 5000, 5000},
        {"flipRatio", 0.5, double(0.5f)},
        {"domX", 1e39, 6144000},
        {"domX", -10, 20.0 / 1024},
        {"domX", 0, 20.0 / 1024},
        {"domY", 0.5, 0.5},
        {"resolution", 2000, 1024},
        {"resolution", -3.7, 0},
        {"maxParticles", 2147483648.0, 2100000000},
        {"wwMax", -1e30, 0},
        {"flatMode", 1e30, 2147483647},
        {"flatMode", -1e30, -2147483648.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        const EventCapture capture;
        EXPECT_TRUE(setNamedValue(c.name, c.value));
        EXPECT_EQ(storedAt(c.name), c.stored);
        // A held value says so; one taken as given says nothing.
        const std::vector<EventEntry> logged = capture.logged();
        if (c.stored == c.value) {
            EXPECT_TRUE(logged.empty()) << logged.front().message;
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].level, kEventWarn);
            EXPECT_TRUE(std::string(logged[0].message).starts_with(std::string(c.name) + " set to "))
                << logged[0].message;
            EXPECT_NE(std::string(logged[0].message).find("beyond what its control allows - held at"),
                      std::string::npos)
                << logged[0].message;
        }
    }
}

TEST_F(NamedValuesTest, NamesInTheFixedOrderAreUniqueSettingsFields) {
    const std::vector<NamedValue> entries = table();
    EXPECT_EQ(entries.front().name, "domX");
    EXPECT_EQ(entries.back().name, "meshFoamDetail");
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            EXPECT_NE(entries[i].name, entries[j].name);
}

TEST_F(NamedValuesTest, YesNoFieldHoldingAnyNonZeroByteReadsOne) {
    simSettings().rk2 = 2;
    double read = 0;
    ASSERT_TRUE(getNamedValue("rk2", &read));
    EXPECT_EQ(read, 1.0);
}

TEST_F(NamedValuesTest, OnlyTheExactNameMatches) {
    const std::vector<unsigned char> before = recordImage();
    for (const char* name :
         {"Resolution", "resolution ", " resolution", "resolutio", "resolutionX", "", "nope"}) {
        EXPECT_FALSE(setNamedValue(name, 64)) << "'" << name << "'";
        double read = -1;
        EXPECT_FALSE(getNamedValue(name, &read)) << "'" << name << "'";
        EXPECT_EQ(read, -1);
    }
    EXPECT_EQ(recordImage(), before);
    EXPECT_TRUE(setNamedValue("resolution", 64));
    EXPECT_EQ(simSettings().resolution, 64);
    EXPECT_FALSE(getNamedValue("resolution", nullptr));
}

struct Refusal {
    const char* name;
    const char* field;
    double value;
};
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const Refusal kRefusals[] = {
    {"NaN into an integer", "resolution", kNaN},
    {"infinity into an integer", "resolution", kInf},
    {"minus infinity into an integer", "maxParticles", -kInf},
    {"infinity into a 32-bit flag", "flatMode", kInf},
    {"NaN into a float", "domX", kNaN},
    {"infinity into a float", "gravity", kInf},
    {"NaN into a yes/no", "rk2", kNaN},
    {"infinity into a yes/no", "meshWeld", -kInf},
};

TEST_F(NamedValuesTest, ValuesThatAreNoNumberAreRefusedAndChangeNothing) {
    for (const Refusal& r : kRefusals) {
        const std::vector<unsigned char> before = recordImage();
        const EventCapture capture;
        EXPECT_FALSE(setNamedValue(r.field, r.value)) << r.name;
        EXPECT_EQ(recordImage(), before) << r.name;
        const std::vector<EventEntry> logged = capture.logged();
        ASSERT_EQ(logged.size(), 1u) << r.name;
        EXPECT_NE(std::string(logged[0].message).find("no finite number - refused, nothing changed"),
                  std::string::npos)
            << logged[0].message;
    }
}

TEST_F(NamedValuesTest, AKeyedSettingReadsAtATimeWhatItsKeysGiveItThen) {
    constexpr int kWaveAmplitude = 2095, kPressureIterations = 2009; // a float and an integer slider
    constexpr std::int32_t kFrame = 160;                             // ticks at 30 frames a second
    clearSettingKeys();
    addSettingKey(kWaveAmplitude, 0, 0.0f);
    addSettingKey(kWaveAmplitude, 30 * kFrame, 1200.0f);
    addSettingKey(kPressureIterations, 0, 40.0f);
    addSettingKey(kPressureIterations, 4 * kFrame, 45.0f);
    simSettings().waveAmp = 7.0f; // what an evaluation at an earlier time left
    simSettings().gravity = 981.0f;
    struct Case {
        const char* name;
        std::int32_t time;
        double value;
    };
    const Case cases[] = {
        {"waveAmp", 10 * kFrame, 400.0},     {"waveAmp", -kFrame, 0.0}, // before the first key: its value
        {"waveAmp", 40 * kFrame, 1200.0},                               // after the last: its value
        {"pressureIters", 2 * kFrame, 43.0},                            // 42.5, rounded half away from zero
        {"gravity", 10 * kFrame, 981.0},                                // no keys: the record's value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.time));
        double value = -1.0;
        ASSERT_TRUE(getNamedValueAt(c.name, c.time, &value));
        EXPECT_DOUBLE_EQ(value, c.value);
    }
    EXPECT_EQ(simSettings().waveAmp, 7.0f) << "reading changes no setting";
    double value = -1.0;
    EXPECT_FALSE(getNamedValueAt("WaveAmp", 0, &value));
    EXPECT_EQ(value, -1.0);
    clearSettingKeys();
}

} // namespace
