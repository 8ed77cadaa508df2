// The material table: the record layout, the defaults, the substance presets in record order, slot 0 from
// the domain settings, the clamps, the in-use count and what reaches `c_mat`.
#include "particles/material_table.h"

#include "settings/settings_record.h"
#include "solver/core/constant_tables.h"

#include "platform/cuda/kfx_sim_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

namespace {

using Table = std::array<MaterialRecord, kMaterialSlots>;

// Reads all of `c_mat` back into a zeroed host array. A failed copy counts as a test failure, but
// the zeroed table is still returned, so the record checks that follow fail as well.
Table deviceTable() {
    Table table{};
    EXPECT_EQ(cudaMemcpyFromSymbol(table.data(), FluidCuda::c_mat, sizeof table), cudaSuccess);
    return table;
}

// Checks the ten fields in record order: the floats with float tolerance and the granular flag
// exactly. `what` tags every failure, so a loop over slots or kinds names the one that differs.
void expectRecord(const MaterialRecord& actual, const MaterialRecord& expected, const std::string& what) {
    EXPECT_FLOAT_EQ(actual.density, expected.density) << what;
    EXPECT_FLOAT_EQ(actual.viscosity, expected.viscosity) << what;
    EXPECT_FLOAT_EQ(actual.yieldStress, expected.yieldStress) << what;
    EXPECT_FLOAT_EQ(actual.cohesion, expected.cohesion) << what;
    EXPECT_FLOAT_EQ(actual.red, expected.red) << what;
    EXPECT_FLOAT_EQ(actual.green, expected.green) << what;
    EXPECT_FLOAT_EQ(actual.blue, expected.blue) << what;
    EXPECT_EQ(actual.granular, expected.granular) << what;
    EXPECT_FLOAT_EQ(actual.initialHeat, expected.initialHeat) << what;
    EXPECT_FLOAT_EQ(actual.heatExchange, expected.heatExchange) << what;
}

// The record every slot holds after `setMaterialDefaults`, in field order: density 1; no
// viscosity, yield stress or cohesion; colour (0.15, 0.45, 0.95); not granular; heat 0; heat
// exchange 1.
const MaterialRecord kDefault = {1.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.45f, 0.95f, 0, 0.0f, 1.0f};

class MaterialTableTest : public ::testing::Test {
protected:
    // Each test starts from a fresh simulated device and a default table. The assert ends the test
    // at once if that first upload fails.
    void SetUp() override {
        kfxsim::resetDevice();
        ASSERT_TRUE(setMaterialDefaults());
    }
    // Brings back the device and the defaults even after a test that switched the device off or
    // changed slots, so the next test does not inherit them.
    void TearDown() override {
        kfxsim::resetDevice();
        setMaterialDefaults();
    }
};

TEST(MaterialRecordLayout, TenFourByteValuesWithTheGranularFlagEighth) {
    // Ten four-byte fields make 40 bytes. The granular flag at offset 28 is the eighth field (7 x
    // 4), and `c_mat` holds 16 slots of 40 bytes, or 640.
    EXPECT_EQ(sizeof(MaterialRecord), 40u);
    EXPECT_EQ(offsetof(MaterialRecord, cohesion), 12u);
    EXPECT_EQ(offsetof(MaterialRecord, red), 16u);
    EXPECT_EQ(offsetof(MaterialRecord, granular), 28u);
    EXPECT_EQ(offsetof(MaterialRecord, initialHeat), 32u);
    EXPECT_EQ(sizeof(FluidCuda::c_mat), 640u);
}

TEST_F(MaterialTableTest, DefaultsFillEverySlotAndResetTheCount) {
    // Writing slot 7 lifts the count to 8, the highest slot written plus one. The defaults must
    // bring it back to 1, slot 0 alone.
    setMaterial(7, 2, 3, 4, 5, 1, 0, 0, 0, 0.5f, 2);
    ASSERT_EQ(getMaterialsInUse(), 8);
    ASSERT_TRUE(setMaterialDefaults());
    EXPECT_EQ(getMaterialsInUse(), 1);
    const Table table = deviceTable();
    for (int slot = 0; slot < kMaterialSlots; ++slot)
        expectRecord(table[slot], kDefault, "slot " + std::to_string(slot));
}

TEST_F(MaterialTableTest, EveryPresetLandsInItsSlotInRecordOrder) {
    // Kind k lands in slot k + 1, so kinds 0 to 14 reach slot 15 at most and the count becomes 16.
    for (int kind = 0; kind < kSubstanceKinds; ++kind)
        applySubstancePreset(kind);
    EXPECT_EQ(getMaterialsInUse(), 16);
    const Table table = deviceTable();
    for (int kind = 0; kind < kSubstanceKinds; ++kind) {
        const SubstancePreset& row = substanceTable[kind];
        // The expected record takes the preset row's fields in record order, one for one.
        expectRecord(table[kind + 1],
                     MaterialRecord{row.density, row.viscosity, row.yieldStress, row.cohesion, row.red,
                                    row.green, row.blue, row.granular, row.initialHeat, row.heatExchange},
                     "kind " + std::to_string(kind));
    }
    // A few rows by value, so that a shifted column cannot pass.
    EXPECT_EQ(std::u16string(substanceTable[2].name), u"SAND");
    // Kind 2 is sand, so it sits in slot 3 and is granular (flag 1).
    expectRecord(table[3], {1.6f, 1.0f, 8.0f, 0.6f, 0.82f, 0.7f, 0.48f, 1, 0.0f, 0.3f}, "SAND");
    EXPECT_EQ(std::u16string(substanceTable[1].name), u"LAVA");
    expectRecord(table[2], {2.7f, 25.0f, 0.0f, 0.5f, 1.0f, 0.35f, 0.05f, 0, 1.0f, 0.25f}, "LAVA");
    EXPECT_EQ(std::u16string(substanceTable[11].name), u"MERCURY");
    expectRecord(table[12], {13.55f, 0.15f, 0.0f, 0.05f, 0.78f, 0.79f, 0.82f, 0, 0.0f, 3.5f}, "MERCURY");
    EXPECT_EQ(std::u16string(substanceTable[14].name), u"GRAVEL");
    expectRecord(table[15], {1.68f, 1.0f, 16.0f, 0.25f, 0.55f, 0.52f, 0.48f, 1, 0.0f, 0.28f}, "GRAVEL");
}

TEST_F(MaterialTableTest, SlotZeroFollowsTheDomainSettings) {
    SimSettings settings{};
    settings.viscosity = 3.0f;
    settings.yieldStress = 5.0f;
    settings.cohesion = 0.4f;
    settings.granularOn = 1;
    // The domain call sets only viscosity, yield stress, cohesion and the granular flag in slot 0.
    // Density, colour, heat and heat exchange keep their default values.
    setDomainMaterial(settings.viscosity, settings.yieldStress, settings.cohesion, settings.granularOn);
    expectRecord(deviceTable()[0], {1.0f, 3.0f, 5.0f, 0.4f, 0.15f, 0.45f, 0.95f, 1, 0.0f, 1.0f},
                 "granular domain");
    settings.granularOn = 0;
    // A negative cohesion is stored as 0, as the expected record shows.
    settings.cohesion = -1.0f;
    setDomainMaterial(settings.viscosity, settings.yieldStress, settings.cohesion, settings.granularOn);
    expectRecord(deviceTable()[0], {1.0f, 3.0f, 5.0f, 0.0f, 0.15f, 0.45f, 0.95f, 0, 0.0f, 1.0f},
                 "liquid domain");
    // Rewriting slot 0 leaves the count at 1, since the highest slot in use is still 0.
    EXPECT_EQ(getMaterialsInUse(), 1) << "slot 0 alone is one material";
}

TEST_F(MaterialTableTest, StoredValuesAreClamped) {
    struct Case {
        const char* name;
        float density, viscosity, yieldStress, cohesion;
        int granular;
        float heat, weight;
        MaterialRecord expected;
    };
    // The rules the cases trace: density at least 0.001; heat held to 0..1; negative viscosity,
    // yield stress, cohesion and weight stored as 0; any nonzero granular value stored as 1.
    const Case cases[] = {
        {"density 0", 0, 1, 1, 1, 0, 0.5f, 1, {0.001f, 1, 1, 1, 0.1f, 0.2f, 0.3f, 0, 0.5f, 1}},
        {"negative density", -3, 1, 1, 1, 0, 0.5f, 1, {0.001f, 1, 1, 1, 0.1f, 0.2f, 0.3f, 0, 0.5f, 1}},
        {"heat above 1", 1, 1, 1, 1, 0, 1.5f, 1, {1, 1, 1, 1, 0.1f, 0.2f, 0.3f, 0, 1, 1}},
        {"heat below 0", 1, 1, 1, 1, 0, -0.2f, 1, {1, 1, 1, 1, 0.1f, 0.2f, 0.3f, 0, 0, 1}},
        {"negative moduli", 1, -1, -2, -3, 0, 0.5f, -4, {1, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0, 0.5f, 0}},
        {"granular 7", 1, 1, 1, 1, 7, 0.5f, 1, {1, 1, 1, 1, 0.1f, 0.2f, 0.3f, 1, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        setMaterial(4, c.density, c.viscosity, c.yieldStress, c.cohesion, c.granular, 0.1f, 0.2f, 0.3f,
                    c.heat, c.weight);
        // Checking both the host mirror and the device shows that the stored, clamped record is
        // the one that gets uploaded.
        expectRecord(materialMirror()[4], c.expected, c.name);
        expectRecord(deviceTable()[4], c.expected, c.name);
    }
}

TEST_F(MaterialTableTest, AnIndexOutsideTheTableChangesAndUploadsNothing) {
    // A marker written straight into the device table shows whether another upload happened.
    Table marked = deviceTable();
    marked[9].density = 42.0f;
    ASSERT_EQ(cudaMemcpyToSymbol(FluidCuda::c_mat, marked.data(), sizeof marked), cudaSuccess);
    // 16 is one past the last slot; -1 and 1000 lie outside the table on either side.
    for (int index : {16, -1, 1000}) {
        setMaterial(index, 5, 5, 5, 5, 1, 1, 1, 1, 1, 5);
        EXPECT_EQ(deviceTable()[9].density, 42.0f) << "index " << index;
        EXPECT_EQ(getMaterialsInUse(), 1) << "index " << index;
    }
    // The rejected writes must not have reached the host mirror either.
    for (int slot = 0; slot < kMaterialSlots; ++slot)
        expectRecord(materialMirror()[slot], kDefault, "mirror slot " + std::to_string(slot));
    // Preset kinds run from 0 to 14, so 15 and -1 must leave the device table untouched, marker
    // included.
    applySubstancePreset(15);
    applySubstancePreset(-1);
    EXPECT_EQ(deviceTable()[9].density, 42.0f) << "no preset row outside 0..14";
}

TEST_F(MaterialTableTest, TheCountRisesToTheHighestSlotWritten) {
    // Slot 5 gives a count of 6, even though slots 1 to 4 still hold the default record.
    setMaterial(5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(getMaterialsInUse(), 6) << "slots 1-4 still hold the default record";
    setMaterial(2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(getMaterialsInUse(), 6) << "never goes down";
    // Raises the count without writing a record: 9 gives 10. Slot 16 lies outside the table and is
    // ignored.
    noteMaterialInUse(9);
    EXPECT_EQ(getMaterialsInUse(), 10);
    noteMaterialInUse(16);
    EXPECT_EQ(getMaterialsInUse(), 10);
    setMaterialDefaults();
    EXPECT_EQ(getMaterialsInUse(), 1);
}

// With the device absent, `setMaterialDefaults` still resets the mirror but reports failure. The
// device keeps sand in slot 3 until the next upload succeeds.
TEST_F(MaterialTableTest, AFailedUploadIsReportedAndLeavesTheDeviceTable) {
    applySubstancePreset(2);
    const Table before = deviceTable();
    kfxsim::setDevicePresent(false);
    EXPECT_FALSE(setMaterialDefaults());
    kfxsim::setDevicePresent(true);
    expectRecord(deviceTable()[3], before[3], "the device keeps the sand");
    expectRecord(materialMirror()[3], kDefault, "the mirror holds the defaults");
    EXPECT_TRUE(setMaterialDefaults()) << "the next upload brings the device back in line";
    expectRecord(deviceTable()[3], kDefault, "after the retry");
}

} // namespace
