// Named values: every entry of the table written and read back with its type's conversion, landing in
// its own settings field; exact-name lookup; values no field can hold refused without a trace.
#include "settings/control_ranges.h"
#include "settings/named_values.h"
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

TEST_F(NamedValuesTest, ValuesBeyondWhatTheirControlReachesAreRefused) {
    struct Case {
        const char* name;
        double value;
        bool taken;
    };
    const Case cases[] = {
        {"pressureIters", 2e9, false},
        {"pressureIters", 2000, true},
        {"pressureIters", 2048000, true},
        {"substeps", 1e6, false},
        {"gravity", -3e38, false},
        {"gravity", -2000, true},
        {"gravity", 5, false},
        {"flipRatio", 3e38, false},
        {"flipRatio", 0.5, true},
        {"domX", 1e30, false},
        {"domX", -10, false},
        {"resolution", 1e30, false},
        {"domX", 0, false},
        {"domZ", 0, false},
        {"domY", 0.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        double before = 0.0;
        ASSERT_TRUE(getNamedValue(c.name, &before));
        EXPECT_EQ(setNamedValue(c.name, c.value), c.taken);
        double after = 0.0;
        getNamedValue(c.name, &after);
        if (!c.taken) EXPECT_EQ(after, before) << "a refused value changes nothing";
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
    {"1e30 into an integer", "resolution", 1e30},
    {"-1e30 into an integer", "wwMax", -1e30},
    {"just above the integer range", "maxParticles", 2147483648.0},
    {"just below the integer range", "maxParticles", -2147483649.0},
    {"1e30 into a 32-bit flag", "flatMode", 1e30},
    {"NaN into a float", "domX", kNaN},
    {"infinity into a float", "gravity", kInf},
    {"beyond the float range", "domX", 1e39},
    {"NaN into a yes/no", "rk2", kNaN},
    {"infinity into a yes/no", "meshWeld", -kInf},
};

TEST_F(NamedValuesTest, ValuesNoFieldCanHoldAreRefusedAndChangeNothing) {
    for (const Refusal& r : kRefusals) {
        const std::vector<unsigned char> before = recordImage();
        EXPECT_FALSE(setNamedValue(r.field, r.value)) << r.name;
        EXPECT_EQ(recordImage(), before) << r.name;
    }
}

} // namespace
