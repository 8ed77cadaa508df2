// The particle exports over a small solver on the simulated device, read back by the independent PRT
// reader: every liquid channel, the colour windows, ids with and without stable ids, whitewater classes
// and life spans, the sand bed's tint, and no file when there is nothing to write.
#include "io/particle_exports.h"

#include "settings/settings_record.h"
#include "particles/staging.h"
#include "tests/exchange/exchange_fixture.h"
#include "tests/io/prt_reader.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using exchange_test::ExchangeTest;
using exchange_test::smallConfig;

// Each test gets a fresh folder under the temp directory, named by process id and test name, so
// concurrent runs and other tests never share files. SetUp also resets the settings, since tests
// here change the colour ramp, the colour mode and the sand tint.
class ParticleExportTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        // This runs after the base SetUp, so every test starts from default settings whatever the
        // previous test left in simSettings.
        resetSettingsToDefaults();
        folder =
            fs::temp_directory_path() / ("kfx_exports_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first empties any folder left by an earlier run with the same process id and
        // test name, which the is_empty checks below depend on.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        ExchangeTest::TearDown();
    }
    // Gives the full path of a file in this test's folder, as the string the export functions
    // take.
    std::string file(const char* name) const { return (folder / name).string(); }

    fs::path folder;
};

// Particles moving along x at 1, 2, ... units a second, temperatures 0.1 apart; the last one at rest.
void uploadLine(int count, std::vector<float4>& positions, std::vector<float4>& velocities) {
    // The vectors are cleared first so they hold exactly the uploaded particles that the caller
    // compares the file against.
    positions.clear();
    velocities.clear();
    for (int i = 0; i < count; ++i) {
        positions.push_back(make_float4(0.1f * i, 0.2f, 0.3f, 0.1f * i));
        // For count 12, particles 0..10 move at 1..11 and particle 11 has speed 0. Velocity w runs
        // -0.25, -0.251, ..., which the liquid test expects back negated as Random.
        const float speed = i + 1 < count ? float(i + 1) : 0.0f;
        velocities.push_back(make_float4(speed, 0.0f, 0.0f, -0.25f - 0.001f * i));
    }
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), count, nullptr));
}

TEST_F(ParticleExportTest, LiquidCarriesEveryChannel) {
    // Each pass starts and releases its own solver, because stable ids are part of the solver
    // configuration.
    for (const bool keepIds : {true, false}) {
        SCOPED_TRACE(keepIds ? "stable ids" : "no ids");
        startSolver(smallConfig(4096, 512, keepIds));
        std::vector<float4> positions, velocities;
        uploadLine(12, positions, velocities);
        std::vector<std::uint32_t> ids(12);
        // With stable ids, these are the values the ID channel must carry. Without them the solver
        // hands back none and the export numbers particles from 1.
        ASSERT_EQ(readParticleIds(ids.data(), 12), keepIds ? 12 : 0);
        // The default manual ramp tops the colour window at rampMaxVelocity.
        simSettings().rampMaxVelocity = 22.0f;
        ASSERT_TRUE(exportLiquidPrt(file("liquid.prt")));
        const PrtRead prt = readPrt(folder / "liquid.prt");
        ASSERT_EQ(prt.error, "");
        ASSERT_EQ(prt.count, 12);
        // Names are checked in table order here; the value lookups below find channels by name, so
        // this loop is what pins the order.
        ASSERT_EQ(prt.channels.size(), kLiquidChannels.size());
        for (std::size_t c = 0; c < kLiquidChannels.size(); ++c)
            EXPECT_EQ(prt.channels[c].name, kLiquidChannels[c].name);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            const float4 &p = positions[std::size_t(i)], &v = velocities[std::size_t(i)];
            // With the window top at 22, speeds 1..11 give k from 1/22 to 0.5 and never clamp. For
            // example, particle 10 at speed 11 gets k = 0.5 and red 0.1 + 0.45 = 0.55.
            const float speed = v.x, k = std::min(speed / 22.0f, 1.0f);
            // Values copied straight from the upload are compared exactly; the colours are
            // computed, so they use EXPECT_FLOAT_EQ.
            EXPECT_EQ(prt.value(i, "Position", 0), p.x);
            EXPECT_EQ(prt.value(i, "Position", 2), p.z);
            EXPECT_EQ(prt.value(i, "Velocity", 0), v.x);
            EXPECT_EQ(prt.value(i, "Temperature"), p.w);
            EXPECT_FLOAT_EQ(prt.value(i, "Color", 0), 0.1f + 0.9f * k);
            EXPECT_FLOAT_EQ(prt.value(i, "Color", 1), 0.35f + 0.65f * k);
            EXPECT_FLOAT_EQ(prt.value(i, "Color", 2), 0.9f + 0.1f * k);
            // Particle 0 was uploaded with velocity w -0.25 and is expected to carry Random 0.25.
            EXPECT_EQ(prt.value(i, "Random"), -v.w);
            EXPECT_EQ(prt.value(i, "Speed"), speed);
            EXPECT_EQ(prt.value(i, "Density"), 1.0f);
            // Without stable ids the ID is the 1-based index, so particle 0 gets 1.
            EXPECT_EQ(prt.integer(i, "ID"), keepIds ? std::int32_t(ids[std::size_t(i)]) : i + 1);
            EXPECT_EQ(prt.value(i, "Age"), 0.0f);
            // Along x, or nothing at rest.
            EXPECT_EQ(prt.value(i, "Normal", 0), speed > 0.0f ? 1.0f : 0.0f);
            EXPECT_EQ(prt.value(i, "Normal", 1), 0.0f);
        }
        // The solver is released inside the loop so the next pass can start one with the other id
        // setting.
        releaseSolver();
    }
}

// Every case uploads 100 particles, reads back only particle 0, and compares its colour to the
// expected values within 1e-5.
TEST_F(ParticleExportTest, LiquidColourWindows) {
    startSolver();
    SimSettings& s = simSettings();
    struct Case {
        const char* name;
        bool byTemperature;
        bool manual;
        float temperature, speed;
        float red, green, blue;
    };
    // Without a manual window, speeds 1..100 put the window's top where 92 of them stay below: the end of
    // bin int(92 x 512 / 100) = 471, 472 / 512 x 100.
    const float top = 472.0f / 512.0f * 100.0f;
    // TemperatureOne and TemperatureAboveOneClamps expect the same colour, so a temperature of 3
    // is treated as 1. At half the measured top, k = 0.5 gives 0.1 + 0.45, 0.35 + 0.325 and 0.9 +
    // 0.05. At speed 100, past the top, k clamps to 1 and the colour is white.
    for (const Case& c : {
             Case{"TemperatureQuarter", true, true, 0.25f, 1.0f, 0.45f, 0.02f, 0.02f},
             Case{"TemperatureOne", true, true, 1.0f, 1.0f, 1.0f, 0.9f, 0.57f},
             Case{"TemperatureAboveOneClamps", true, true, 3.0f, 1.0f, 1.0f, 0.9f, 0.57f},
             Case{"TemperatureLow", true, true, 0.1f, 1.0f, 0.03f + 0.168f, 0.02f, 0.02f},
             Case{"SpeedHalfTheMeasuredTop", false, false, 0.0f, top / 2, 0.55f, 0.675f, 0.95f},
             Case{"SpeedAboveTheTop", false, false, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f},
         }) {
        SCOPED_TRACE(c.name);
        // Both flags are set in every case because simSettings is shared across iterations.
        s.colorByTemperature = c.byTemperature;
        s.rampManual = c.manual;
        std::vector<float4> positions, velocities;
        // Every particle gets the case's temperature. Only particle 0, the one read back, takes
        // the case's speed; the rest move at 2..100 along x and shape the measured window.
        for (int i = 1; i <= 100; ++i) {
            positions.push_back(make_float4(0.5f, 0.5f, 0.5f, c.temperature));
            velocities.push_back(make_float4(i == 1 ? c.speed : float(i), 0.0f, 0.0f, 0.5f));
        }
        ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 100, nullptr));
        ASSERT_TRUE(exportLiquidPrt(file("c.prt")));
        const PrtRead prt = readPrt(folder / "c.prt");
        ASSERT_EQ(prt.error, "");
        EXPECT_NEAR(prt.value(0, "Color", 0), c.red, 1e-5);
        EXPECT_NEAR(prt.value(0, "Color", 1), c.green, 1e-5);
        EXPECT_NEAR(prt.value(0, "Color", 2), c.blue, 1e-5);
    }
}

// Position w is the age, and the whole part of velocity w is the class: 0.75 is foam, 1.5 is spray
// and 2.99 is bubbles.
TEST_F(ParticleExportTest, WhitewaterClassesAndLifeSpans) {
    startSolver();
    // Foam aged 1 s with a quarter of its life left, a free slot, spray, bubbles at the end of their life,
    // and two slots of no class there is.
    const std::vector<float4> positions = {make_float4(1, 2, 3, 1.0f), make_float4(9, 9, 9, -1.0f),
                                           make_float4(4, 5, 6, 0.5f), make_float4(7, 8, 9, 2.0f),
                                           make_float4(1, 1, 1, 1.0f), make_float4(1, 1, 1, 1.0f)};
    const std::vector<float4> velocities = {
        make_float4(0.1f, 0, 0, 0.75f), make_float4(0, 0, 0, 0.5f),  make_float4(0, 0.2f, 0, 1.5f),
        make_float4(0, 0, 0.3f, 2.99f), make_float4(0, 0, 0, 1e30f), make_float4(0, 0, 0, std::nanf(""))};
    // uploadWhitewater reports the slots it took, and all six are counted, including the free and
    // classless ones.
    ASSERT_EQ(uploadWhitewater(positions.data(), velocities.data(), 6), 6);

    ASSERT_TRUE(exportWhitewaterClassPrt(file("foam.prt"), 0));
    PrtRead prt = readPrt(folder / "foam.prt");
    ASSERT_EQ(prt.error, "");
    // The free slot's v.w of 0.5 would also read as class 0, so a count of 1 shows that free slots
    // are left out.
    ASSERT_EQ(prt.count, 1);
    EXPECT_EQ(prt.value(0, "Position", 2), 3.0f);
    EXPECT_EQ(prt.value(0, "Velocity", 0), 0.1f);
    EXPECT_EQ(prt.value(0, "Age"), 1.0f);
    EXPECT_FLOAT_EQ(prt.value(0, "LifeSpan"), 4.0f);
    // Foam's red is 0.95 and bubbles' red is 0.55, so the colour follows the class.
    EXPECT_EQ(prt.value(0, "Color", 0), 0.95f);

    // v.w = 2.99: class 2, a life fraction of 0.01 left, so the life span is the age + 2.
    ASSERT_TRUE(exportWhitewaterClassPrt(file("bubbles.prt"), 2));
    prt = readPrt(folder / "bubbles.prt");
    ASSERT_EQ(prt.count, 1);
    EXPECT_FLOAT_EQ(prt.value(0, "LifeSpan"), 4.0f);
    EXPECT_EQ(prt.value(0, "Color", 0), 0.55f);

    // Foam and spray are exported together: record 0 is the foam slot and record 1 is the spray
    // slot at x = 4.
    ASSERT_TRUE(exportFoamSplashPrt(file("foamsplash.prt")));
    prt = readPrt(folder / "foamsplash.prt");
    ASSERT_EQ(prt.count, 2);
    EXPECT_EQ(prt.value(1, "Position", 0), 4.0f);
    EXPECT_EQ(prt.value(1, "Color", 1), 0.88f);

    // No smoke, and no class 6: no file.
    EXPECT_FALSE(exportWhitewaterClassPrt(file("smoke.prt"), 4));
    // An empty class and a class out of range both return false without creating the file.
    EXPECT_FALSE(exportWhitewaterClassPrt(file("six.prt"), 6));
    EXPECT_FALSE(fs::exists(folder / "smoke.prt"));
    EXPECT_FALSE(fs::exists(folder / "six.prt"));
    // Class names come from the class number; anything outside the known range, negatives
    // included, is "unknown".
    EXPECT_STREQ(whitewaterClassName(3), "embers");
    EXPECT_STREQ(whitewaterClassName(6), "unknown");
    EXPECT_STREQ(whitewaterClassName(-1), "unknown");
}

TEST_F(ParticleExportTest, WhitewaterExportStopsAtTheSlotsReadBack) {
    startSolver();
    std::vector<float4> positions(4, make_float4(1, 1, 1, 0.5f)), velocities(4, make_float4(0, 0, 0, 0.5f));
    ASSERT_EQ(uploadWhitewater(positions.data(), velocities.data(), 4), 4);
    // The pool answers for fewer slots than its window: what was not read back is not exported.
    FluidCuda::WhitewaterPool& pool = exchange_test::g_solver.whitewater;
    // Capacity is saved here and restored before any assertion, so a failing ASSERT cannot leave
    // the shared pool at capacity 2 for later tests.
    const int capacity = pool.capacity;
    pool.capacity = 2;
    const bool exported = exportWhitewaterClassPrt(file("foam.prt"), 0);
    pool.capacity = capacity;
    ASSERT_TRUE(exported);
    EXPECT_EQ(readPrt(folder / "foam.prt").count, 2);
}

// Position w is the value mixed into the full tint, and velocity w is the wetness. Tint 0 must
// give the fixed grey whatever that value is; tint 1 gives the full mix, for example red 0.36 +
// 0.46 × 0.5 = 0.59 for the third grain.
TEST_F(ParticleExportTest, SandBedColoursAndWetness) {
    startSolver();
    std::vector<float4> positions = {make_float4(1, 1, 1, 0.0f), make_float4(2, 2, 2, 1.0f),
                                     make_float4(3, 3, 3, 0.5f)};
    std::vector<float4> velocities = {make_float4(0, 0, 0, -1.0f), make_float4(0, 0, 0, 0.4f),
                                      make_float4(0, 0, 1, 7.0f)};
    FluidCuda::SandPool& sand = exchange_test::g_solver.sand;
    // The sand pool's buffers are filled directly and its count is set by hand, with no upload
    // function in between.
    exchange_test::upload(sand.position, positions);
    exchange_test::upload(sand.velocity, velocities);
    sand.count = 3;
    SimSettings& s = simSettings();
    for (const float tint : {0.0f, 1.0f}) {
        SCOPED_TRACE(tint);
        s.sandEarthyTint = tint;
        ASSERT_TRUE(exportWetnessPrt(file("sand.prt")));
        const PrtRead prt = readPrt(folder / "sand.prt");
        ASSERT_EQ(prt.error, "");
        ASSERT_EQ(prt.count, 3);
        for (int i = 0; i < 3; ++i) {
            const float d = positions[std::size_t(i)].w;
            const float full[3] = {0.36f + 0.46f * d, 0.27f + 0.43f * d, 0.17f + 0.31f * d};
            const float grey[3] = {0.55f, 0.5f, 0.42f};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(prt.value(i, "Color", k), tint == 0.0f ? grey[k] : full[k], 1e-6);
            // Sand grains are numbered from 1 in the ID channel.
            EXPECT_EQ(prt.integer(i, "ID"), i + 1);
        }
        // Wetness is clamped to 0..1: -1 reads back as 0, 0.4 stays unchanged, and 7 becomes 1.
        EXPECT_EQ(prt.value(0, "Wetness"), 0.0f);
        EXPECT_EQ(prt.value(1, "Wetness"), 0.4f);
        EXPECT_EQ(prt.value(2, "Wetness"), 1.0f);
        // Velocity passes through unchanged, while its w slot becomes the wetness.
        EXPECT_EQ(prt.value(2, "Velocity", 2), 1.0f);
    }
    // This undoes the hand-set count, so later use of the shared pool sees no grains.
    sand.count = 0;
}

// Before startSolver there is no solver to export from. After it nothing has been uploaded, and
// every export still returns false without creating a file.
TEST_F(ParticleExportTest, NothingToWriteWritesNoFile) {
    EXPECT_FALSE(exportLiquidPrt(file("a.prt")));
    EXPECT_FALSE(exportWetnessPrt(file("b.prt")));
    EXPECT_FALSE(exportWhitewaterClassPrt(file("c.prt"), 0));
    EXPECT_FALSE(exportFoamSplashPrt(file("d.prt")));
    startSolver();
    // The "stale" value shows that the export clears the problem string rather than leaving it as
    // it was.
    std::string problem = "stale";
    EXPECT_FALSE(exportLiquidPrt(file("e.prt"), &problem));
    EXPECT_EQ(problem, "") << "nothing to write is no failure";
    EXPECT_FALSE(exportWetnessPrt(file("f.prt")));
    EXPECT_FALSE(exportFoamSplashPrt(file("g.prt")));
    // An empty folder also proves that no temporary file was left behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
