// The impact export of the live frames: a block of liquid falls onto a collider slab, and every stepped
// frame after it lands gives the slab's one row, its read-outs, its script answers and its log line.
#include "live_test_support.h"

#include "io/impact_log.h"
#include "object/scene/scene_node_lists.h"
#include "platform/os/text.h"
#include "tests/collider_meshes.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<std::string>> logRows(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line[0] == '\xEF') continue;
        EXPECT_EQ(line.back(), '\r');
        line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

class ImpactExportTest : public LiveFrameTest {
protected:
    fs::path folder;
    void SetUp() override {
        LiveFrameTest::SetUp();
        folder = fs::temp_directory_path() / ("kfx_impacts_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        kfx::max::setSceneFilePath((folder / "tank.max").string());
        kfx::max::setDirectory(APP_SCENE_DIR, folder.string());
        armImpactExport(false);
    }
    void TearDown() override {
        armImpactExport(false);
        resetImpactRows(0);
        kfx::max::setSceneFilePath("");
        kfx::max::setDirectory(APP_SCENE_DIR, "");
        fs::remove_all(folder);
        LiveFrameTest::TearDown();
    }
};

TEST_F(ImpactExportTest, LiquidFallingOnASlabLogsTheSlabInTheFramesItLandsIn) {
    // The domain spans (-10, -5, 0) to (10, 5, 10); the slab covers its floor up to 2.5 (its collider cells
    // up to 3.75), the block of 15 x 7 x 4 cells is filled on it at 3.75 and settles and spreads over four
    // frames (a frame in which it rests without moving into the slab strikes nothing).
    SimSettings& s = simSettings();
    s.emitterOnly = 1;
    s.simWithTimeline = 1;
    s.impactExportOn = 1;
    INode* block = addMeshNode(boxMesh({-8.75f, -3.75f, 3.75f}, {10.0f, 5.0f, 8.75f}));
    GetCOREInterface()->SelectNode(block);
    pickFillShapes();
    INode* slab = addMeshNode(boxMesh({-12.0f, -7.0f, -1.0f}, {12.0f, 7.0f, 2.5f}));
    slab->SetName(TEXT("Slab\t1"));
    addCollider(slab->GetHandle());
    s.resetRequest = 1;
    s.fillRequest = 1;

    evaluate(0);
    ASSERT_GT(getParticleCount(), 500);
    constexpr int kLastFrame = 4;
    for (int frame = 1; frame <= kLastFrame; ++frame)
        evaluate(frame);

    // The last frame's row, as the read-outs and the script see it.
    EXPECT_EQ(s.impactNodesHit, 1);
    ASSERT_EQ(impactRowCount(), 1);
    const ImpactRow& row = *impactRow(0);
    EXPECT_EQ(impactRowsFrame(), kLastFrame);
    EXPECT_EQ(row.handle, std::uint32_t(slab->GetHandle()));
    EXPECT_EQ(kfx::os::fieldToUtf8(row.name), "Slab 1");
    EXPECT_GT(row.contacts, 0);
    EXPECT_FLOAT_EQ(row.magnitude, std::sqrt(row.ix * row.ix + row.iy * row.iy + row.iz * row.iz));
    EXPECT_FLOAT_EQ(s.impactHardest, row.magnitude);
    // A slab under falling water takes its blows downwards, not sideways.
    EXPECT_GT(std::fabs(row.iz), 4.0f * std::hypot(row.ix, row.iy));
    // A script at the last frame's time reads its rows without evaluating it again.
    const unsigned stepsBefore = steps();
    const TimeValue last = frameTime(kLastFrame);
    const kfx::max::CallOutcome count = kfx::max::callCoreFunction("KestrineFluidEngine.impactCount", last);
    EXPECT_EQ(count.result, "1");
    const kfx::max::CallOutcome handle =
        kfx::max::callCoreFunction("KestrineFluidEngine.impactHandle 0", last);
    EXPECT_EQ(handle.result, std::to_string(slab->GetHandle()));
    EXPECT_EQ(kfx::max::callCoreFunction("KestrineFluidEngine.impactFrame", last).result,
              std::to_string(kLastFrame));
    EXPECT_EQ(steps(), stepsBefore);

    // The log: one line a frame in which the block strikes the slab, at least three of the four.
    const std::vector<std::vector<std::string>> rows = logRows(folder / "tank_impact.txt");
    ASSERT_GE(rows.size(), 3u);
    int previous = -1;
    for (const std::vector<std::string>& fields : rows) {
        ASSERT_EQ(fields.size(), 8u);
        EXPECT_GT(std::stoi(fields[0]), previous);
        previous = std::stoi(fields[0]);
        EXPECT_EQ(fields[1], std::to_string(slab->GetHandle()));
        EXPECT_GT(std::stod(fields[2]), 0.0);
        EXPECT_EQ(fields[7], "Slab 1");
    }
    EXPECT_EQ(previous, kLastFrame);
}

} // namespace
