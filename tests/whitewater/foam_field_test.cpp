// The surface foam field and the ocean foam map on a hand-made grid: where the field lives (scale 2, the
// fallback to scale 1 kept and accumulating, freed when switched off), the read-back's capacity rule, a
// sheet of foam on the surface that fades instead of sharpening itself up to the clamp, the map's dry
// columns and value bound, and the map's step, which works out only the tiles foam can reach, against every
// cell's own rule.
#include "tests/object/event_capture.h"
#include "tests/whitewater/pool_test_support.h"
#include "whitewater/foam_map.cuh"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using FluidCuda::g_solver;

class FoamFieldTest : public wwtest::PoolFixture {
protected:
    void SetUp() override {
        PoolFixture::SetUp();
        setUpPool(8, 8, 8, 1024);
        // Nothing is advected away and no potential forms.
        fillGridAtRest();
    }

    static StepParams foamParams() {
        StepParams p = restingParams();
        p.surfaceFoam = 1.0f;
        return p;
    }

    static FluidCuda::FoamField& foam() { return g_solver.foam; }

    static std::vector<float> fieldValues() {
        GridP record{};
        EXPECT_TRUE(readSurfaceFoamField(record, nullptr, 0));
        std::vector<float> values(static_cast<std::size_t>(cellCountOf(record)));
        EXPECT_TRUE(readSurfaceFoamField(record, values.data(), static_cast<long long>(values.size())));
        return values;
    }

    static float total(const std::vector<float>& values) {
        float sum = 0.0f;
        for (float v : values)
            sum += v;
        return sum;
    }
};

TEST_F(FoamFieldTest, FieldIsTwiceTheGridWithHalfTheCellsAtTheSimulationOrigin) {
    FluidCuda::whitewater::runSurfaceFoam(g_solver, foamParams());
    GridP record{};
    ASSERT_TRUE(readSurfaceFoamField(record, nullptr, 0));
    EXPECT_EQ(record.nx, 16);
    EXPECT_EQ(record.ny, 16);
    EXPECT_EQ(record.nz, 16);
    EXPECT_FLOAT_EQ(record.h, grid().h / 2.0f);
    EXPECT_EQ(foam().scale, 2);
}

// A card that refuses the double-resolution field gets one at the simulation resolution, once: the field
// is kept from step to step, so foam seeded by particles builds up instead of restarting from zero, and the
// fallback is reported a single time.
TEST_F(FoamFieldTest, FieldThatFellBackToScaleOneIsKeptAndAccumulates) {
    EventCapture events;
    setLiveSlots({0, 1, 2, 3});
    kfxsim::failAllocation(1); // the scale-2 field's first buffer
    const StepParams p = foamParams();
    FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
    ASSERT_EQ(foam().scale, 1);
    const float* field = foam().fieldA;
    std::vector<float> sums;
    for (int step = 0; step < 4; ++step) {
        sums.push_back(total(fieldValues()));
        FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
    }
    EXPECT_EQ(foam().scale, 1);
    EXPECT_TRUE(foam().fieldA == field || foam().fieldB == field || foam().fieldC == field)
        << "the field's buffers were replaced";
    for (std::size_t i = 1; i < sums.size(); ++i)
        EXPECT_GT(sums[i], sums[i - 1]) << "step " << i;
    int fallbackLines = 0;
    for (const EventEntry& e : events.logged())
        fallbackLines += std::string(e.message).find("fell back to 1x the sim grid") != std::string::npos;
    EXPECT_EQ(fallbackLines, 1);
}

TEST_F(FoamFieldTest, SwitchingSurfaceFoamOffFreesTheFieldAndOnAgainStartsFromZero) {
    setLiveSlots({0});
    StepParams p = foamParams();
    FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
    ASSERT_GT(total(fieldValues()), 0.0f);
    p.surfaceFoam = 0.0f;
    FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
    GridP record{};
    EXPECT_FALSE(readSurfaceFoamField(record, nullptr, 0));
    EXPECT_EQ(foam().fieldA, nullptr);
    setLiveSlots({});
    p.surfaceFoam = 1.0f;
    FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
    EXPECT_EQ(total(fieldValues()), 0.0f);
}

// The read-back writes at most the caller's capacity: a buffer one float short is refused untouched.
TEST_F(FoamFieldTest, ReadBackWritesAtMostTheCallersCapacity) {
    GridP record{};
    EXPECT_FALSE(readSurfaceFoamField(record, nullptr, 0)) << "no field yet";
    EXPECT_EQ(record.nx, 0);
    EXPECT_EQ(record.h, 1.0f);

    setLiveSlots({0});
    FluidCuda::whitewater::runSurfaceFoam(g_solver, foamParams());
    ASSERT_TRUE(readSurfaceFoamField(record, nullptr, 0));
    const long long cells = cellCountOf(record);
    std::vector<float> values(static_cast<std::size_t>(cells) + 1, -7.0f);
    EXPECT_FALSE(readSurfaceFoamField(record, values.data(), cells - 1));
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return v == -7.0f; }));
    EXPECT_TRUE(readSurfaceFoamField(record, values.data(), cells));
    EXPECT_EQ(values.back(), -7.0f) << "written past the field";
    EXPECT_GT(total(std::vector<float>(values.begin(), values.end() - 1)), 0.0f);
}

// Foam on calm water lies in a sheet one foam cell thick under the air, which the field holds at 0. Its
// lace sharpening steepens edges but lifts no cell above its neighbours: the unfed sheet fades from step to
// step, with or without the third buffer's corrected advection, instead of climbing to the clamp of 4.
TEST_F(FoamFieldTest, SheetOfFoamOnTheSurfaceFadesInsteadOfSharpeningItselfUp) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(cellCountOf(grid())), 0);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < grid().ny; ++j)
            for (int i = 0; i < grid().nx; ++i)
                counts[static_cast<std::size_t>(cellIndex(grid(), i, j, k))] = 8;
    steptest::writeDevice(mac().cellCount, counts);
    setLiveSlots({});
    StepParams p = foamParams();
    p.foamLaceSharpen = 0.35f;
    for (const bool corrected : {true, false}) {
        SCOPED_TRACE(corrected ? "corrected advection" : "single-step advection");
        FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
        if (!corrected) FluidCuda::deviceFree(foam().fieldC);
        // The top foam layer of the liquid (the upper half of simulation layer 3) holds 1.
        const GridP& f = foam().grid;
        std::vector<float> sheet(static_cast<std::size_t>(foam().cells), 0.0f);
        for (int j = 0; j < f.ny; ++j)
            for (int i = 0; i < f.nx; ++i)
                sheet[static_cast<std::size_t>(cellIndex(f, i, j, 7))] = 1.0f;
        steptest::writeDevice(foam().fieldA, sheet);
        float last = 1.0f;
        for (int step = 0; step < 30; ++step) {
            FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
            const std::vector<float> values = fieldValues();
            const float highest = *std::max_element(values.begin(), values.end());
            ASSERT_LT(highest, last) << "step " << step;
            last = highest;
        }
        EXPECT_GT(last, 0.5f) << "the sheet fades at its own rate, not faster";
    }
}

// Over a column without liquid the map is 0 after an update; everywhere it stays within [0, 4].
TEST_F(FoamFieldTest, FoamMapIsZeroOverDryColumnsAndNeverAboveFour) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(cellCountOf(grid())), 8);
    for (int k = 0; k < grid().nz; ++k)
        for (int j = 0; j < grid().ny; ++j)
            counts[static_cast<std::size_t>(cellIndex(grid(), 0, j, k))] = 0; // the column row x = 0 is dry
    steptest::writeDevice(mac().cellCount, counts);
    const long long mapCells = static_cast<long long>(FluidCuda::kFoamMapSide) * FluidCuda::kFoamMapSide;
    steptest::fillDevice(foam().map, mapCells, 9.0f);
    StepParams p = foamParams();
    p.oceanFoamField = 1;
    p.foamLaceSharpen = 0.5f;
    FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
    const std::vector<float> map = steptest::readDevice(foam().map, mapCells);
    const int dryColumns = FluidCuda::kFoamMapSide / grid().nx; // map columns over simulation column 0
    for (int row = 0; row < FluidCuda::kFoamMapSide; ++row)
        for (int column = 0; column < FluidCuda::kFoamMapSide; ++column) {
            const float v = map[static_cast<std::size_t>(row * FluidCuda::kFoamMapSide + column)];
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 4.0f);
            if (column < dryColumns) {
                ASSERT_EQ(v, 0.0f) << "column " << column << " row " << row;
            }
        }
    EXPECT_EQ(map[static_cast<std::size_t>(100 * FluidCuda::kFoamMapSide + 200)], 4.0f);
}

// The map's step leaves out the tiles no foam can reach within it. A patch of foam is carried by a uniform
// flow across the map, less than a tile, several tiles, or with one face of the flow no number (then no tile
// is left out): every cell must equal its own rule worked out here on the host from the same inputs.
TEST_F(FoamFieldTest, FoamMapStepGivesEveryCellItsOwnRuleWhereverTheFlowCarriesTheFoam) {
    using FluidCuda::kFoamMapSide;
    struct Case {
        const char* name;
        float mapCellsPerStep; // how far the flow carries the foam in one step, in map cells along x
        bool oneFaceNaN;
    };
    const Case cases[] = {{"slower than a tile", 5.0f, false},
                          {"across three tiles", 45.0f, false},
                          {"backwards across two tiles", -30.0f, false},
                          {"one face of the flow no number", 3.0f, true}};
    const long long mapCells = static_cast<long long>(kFoamMapSide) * kFoamMapSide;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillGridAtRest();
        StepParams p = foamParams();
        p.oceanFoamField = 1;
        p.foamLaceSharpen = 0.4f;
        p.foamLaceFade = 0.3f;
        const GridP& g = grid();
        const float mapCell = g.h * g.nx / kFoamMapSide;
        steptest::fillDevice(mac().faceU, uFaceCountOf(g), c.mapCellsPerStep * mapCell / p.dt);
        steptest::fillDevice(mac().faceV, vFaceCountOf(g), 0.25f * c.mapCellsPerStep * mapCell / p.dt);
        if (c.oneFaceNaN) steptest::fillDevice(mac().faceU + 40, 1, std::nanf(""));
        // A patch of foam over a tile and a half in the map's middle, nothing elsewhere.
        std::vector<float> before(static_cast<std::size_t>(mapCells), 0.0f);
        for (int row = 180; row < 204; ++row)
            for (int column = 180; column < 204; ++column)
                before[static_cast<std::size_t>(row * kFoamMapSide + column)] = 1.0f + 0.01f * (column - 180);
        steptest::writeDevice(foam().map, before);
        FluidCuda::whitewater::runSurfaceFoam(g_solver, p);
        const std::vector<float> after = steptest::readDevice(foam().map, mapCells);

        const std::vector<float> faceU = steptest::readDevice(mac().faceU, uFaceCountOf(g));
        const std::vector<float> faceV = steptest::readDevice(mac().faceV, vFaceCountOf(g));
        const std::vector<std::int32_t> top =
            steptest::readDevice(foam().columnTop, static_cast<long long>(g.nx) * g.ny);
        FluidCuda::whitewater::FoamMapStep step{};
        step.src = before.data();
        step.top = top.data();
        step.w.g = g;
        step.dt = p.dt;
        step.fade = std::exp(-p.foamLaceFade * p.dt);
        step.sharpen = p.foamLaceSharpen;
        int foamed = 0;
        for (int row = 0; row < kFoamMapSide; ++row)
            for (int column = 0; column < kFoamMapSide; ++column) {
                float3 point;
                float expected = 0.0f;
                if (FluidCuda::whitewater::foamMapPoint(step, column, row, point))
                    expected = FluidCuda::whitewater::nextFoamMapValue(
                        step, column, row, point, FluidCuda::sampleFace(faceU.data(), g, 0, point),
                        FluidCuda::sampleFace(faceV.data(), g, 1, point));
                const float got = after[static_cast<std::size_t>(row * kFoamMapSide + column)];
                foamed += expected > 0.0f;
                ASSERT_EQ(got, expected) << "column " << column << " row " << row;
            }
        EXPECT_GT(foamed, 24 * 24 / 2) << "the patch must still be on the map";
    }
}

} // namespace
