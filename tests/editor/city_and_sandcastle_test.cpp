// FLOOD THE CITY and SANDCASTLE on a scene of box meshes: the selection takes its role, the domain and
// the fluid node are fitted around it, and the switches each look needs are on; CLEAR SANDCASTLE takes it
// all back.
#include "editor/presets/presets.h"
#include "tests/editor/command_test_support.h"

#include "io/impact_log.h"
#include "tests/collider_meshes.h"

namespace {

// The two boxes together span 0..200 in x, 0..80 in y and 0..60 in z; the domain is that extent
// times 1.6, 1.25 and 1.35 (320, 100, 81), and the fluid node goes to the centre of the x and y
// spans (100, 40) at the lowest z (0).
TEST_F(CommandTest, FloodFitsTheDomainAndWaveToTheBuildings) {
    INode* fluid = addHiddenFluidNode();
    Interface* ip = GetCOREInterface();
    ip->SelectNode(addMeshNode(boxMesh(Point3(0, 0, 0), Point3(100, 40, 30))));
    // The second argument 0 adds this node to the selection instead of replacing it, so both boxes
    // take the collider role.
    ip->SelectNode(addMeshNode(boxMesh(Point3(150, 60, 0), Point3(200, 80, 60))), 0);
    // At 100 centimetres a unit, the world scale read back below is 100.
    kfx::max::setSystemUnitCentimetres(100.0); // metres
    press(2544);

    const SimSettings& s = simSettings();
    EXPECT_EQ(colliderCount(), 2);
    EXPECT_FLOAT_EQ(s.domX, 200.0f * 1.6f);
    EXPECT_FLOAT_EQ(s.domY, 80.0f * 1.25f);
    EXPECT_FLOAT_EQ(s.domZ, 60.0f * 1.35f);
    EXPECT_FLOAT_EQ(s.worldScale, 100.0f);
    EXPECT_FLOAT_EQ(s.waveSpacing, 1.2f * s.domX);
    // The expected frequency is worked from the stored settings by the same formula, so the fill
    // height itself is not pinned here.
    EXPECT_NEAR(s.waveFreq, std::sqrt(981.0f * s.fillHeight * s.domZ) / s.waveSpacing, 1e-5f);
    const Point3 at = fluid->GetNodeTM(ip->GetTime()).GetTrans();
    EXPECT_FLOAT_EQ(at.x, 100.0f);
    EXPECT_FLOAT_EQ(at.y, 40.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    // A total of 4 checks the four switches at once.
    EXPECT_EQ(s.collisionOn + s.purgeInsideSolids + s.solidInteriors + s.terrainCap, 4);
    EXPECT_GE(s.colliderQuality, 2);
    EXPECT_GE(s.colSub, 2);
    EXPECT_EQ(s.surfaceMesh, 0);
    EXPECT_EQ(s.impactExportOn, 1);
    EXPECT_FALSE(impactLogPath().empty());
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].caption, "KestrineFX - flood the city");
    // `rfind(..., 0) == 0` is a starts-with test; the count in the message matches the two
    // selected boxes.
    EXPECT_EQ(lastMessage().rfind("2 buildings flooded.", 0), 0u) << lastMessage();
    // Switches the impact export that the flood turned on back off.
    armImpactExport(false);
}

// A unit of 0 centimetres cannot set the scale, so it stays at 100; with one box the message uses
// the singular wording.
TEST_F(CommandTest, FloodTakesTheWorldScaleOnlyFromAUsableUnit) {
    addHiddenFluidNode();
    GetCOREInterface()->SelectNode(addMeshNode(boxMesh(Point3(0, 0, 0), Point3(10, 10, 10))));
    kfx::max::setSystemUnitCentimetres(0.0);
    press(2544);
    EXPECT_FLOAT_EQ(simSettings().worldScale, 100.0f);
    EXPECT_EQ(lastMessage().rfind("One collider flooded.", 0), 0u) << lastMessage();
    armImpactExport(false);
}

// Without a selection the command stops at its message and leaves the granular switch and the fill
// shapes as they were.
TEST_F(CommandTest, SandcastleNeedsASelection) {
    press(2545);
    EXPECT_EQ(lastMessage().rfind("Select your castle first.", 0), 0u);
    EXPECT_EQ(simSettings().granularOn, 0);
    EXPECT_EQ(fillShapeCount(), 0);
}

// The castle spans 20 in each axis; the domain comes out at 44 in x and y and 50 in z, and the
// node sits at the xy centre (20, 30) on the castle's floor (5).
TEST_F(CommandTest, SandcastleFillsTheCastleWithWetSandAndClearTakesItBack) {
    INode* fluid = addHiddenFluidNode();
    INode* castle = addMeshNode(boxMesh(Point3(10, 20, 5), Point3(30, 40, 25)));
    GetCOREInterface()->SelectNode(castle);
    // The label of row 2312 shows the fill shape, read back after the command and again after the
    // clear.
    add(2312);
    // Setting 0.7 before and after applying preset 2111 records the drying rate that preset gives.
    // The check at 81 then proves the command sets that value rather than keeping 0.7.
    simSettings().grainDryingRate = 0.7f;
    applyBuiltInPreset(2111, false);
    const float sandDryingRate = simSettings().grainDryingRate;
    simSettings().grainDryingRate = 0.7f;
    press(2545);

    const SimSettings& s = simSettings();
    EXPECT_EQ(firstFillShape(), castle->GetHandle());
    ASSERT_EQ(nodeKindCount(), 1);
    EXPECT_EQ(nodeKindEntries()[0].kind, 2);
    EXPECT_EQ(s.substance, 2);
    EXPECT_EQ(s.granularOn + s.carryDeformation + s.fillRequest + s.liveRun, 4);
    EXPECT_FLOAT_EQ(s.wetSandGrip, 3.5f);
    EXPECT_FLOAT_EQ(s.grainWettingRate, 3.0f);
    EXPECT_FLOAT_EQ(s.grainDryingRate, sandDryingRate) << "the castle is the SAND preset's sand";
    EXPECT_FLOAT_EQ(s.domX, 44.0f);
    EXPECT_FLOAT_EQ(s.domY, 44.0f);
    EXPECT_FLOAT_EQ(s.domZ, 50.0f);
    const Point3 at = fluid->GetNodeTM(GetCOREInterface()->GetTime()).GetTrans();
    EXPECT_FLOAT_EQ(at.x, 20.0f);
    EXPECT_FLOAT_EQ(at.y, 30.0f);
    EXPECT_FLOAT_EQ(at.z, 5.0f);
    EXPECT_NE(text(2312).find("fill shape: "), std::string::npos);
    EXPECT_NE(lastMessage().find(kfx::os::utf16ToUtf8(castle->GetName())), std::string::npos);

    // Zeroed first, so the 1 read after the clear comes from the clear itself.
    simSettings().resetRequest = 0;
    press(2550);
    EXPECT_EQ(fillShapeCount(), 0);
    EXPECT_EQ(nodeKindCount(), 0);
    // `s` refers to the live settings, so it sees what the clear changed.
    EXPECT_EQ(s.granularOn + s.carryDeformation + s.fillRequest + s.pourIn, 0);
    EXPECT_FLOAT_EQ(s.wetSandGrip, 0.0f);
    EXPECT_EQ(s.resetRequest, 1);
    EXPECT_EQ(text(2312), "fill shape: none (box fill)");
}

} // namespace
