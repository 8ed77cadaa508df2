// The fluid object's viewport display: the cage's lines and read-outs for a table of domains, the items
// added per node under the display flags, the point-cloud item's draw through the recording device, and
// the colouring of a known particle set into the point cloud.
#include "fluid_test_support.h"

#include "surface/looks/colour_statistics.h"
#include "surface/looks/particle_colours.h"
#include "object/output/point_cloud.h"
#include "object/output/viewport_items.h"
#include "object/scene/fluid_object.h"

#include <gfx.h>
#include <inode.h>
#include <viewexp.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

using namespace MaxSDK::Graphics;

struct CageCase {
    const char* name;
    float domX, domY, domZ;
    int resolution;
    int step, linesX, linesY, linesZ;
    int vertices; // 2 per segment: 12 edges, 4 per inner line on each axis
};

TEST(CageSegments, LinesAndReadoutsFollowTheDomainAndResolution) {
    // Example: at 256 the cell is 200 / 256 = 0.78125; ten cells make 7.8125 between lines, and
    // 200 / 7.8125 = 25.6 rounds to 26 lines, while 150 / 7.8125 = 19.2 rounds to 19, leaving 25,
    // 25 and 18 inner lines.
    const CageCase cases[] = {
        {"200 x 200 x 150 at 32: a line per cell", 200, 200, 150, 32, 1, 32, 32, 24,
         2 * (12 + 4 * (31 + 31 + 23))},
        {"the same at 256: every tenth cell", 200, 200, 150, 256, 10, 26, 26, 19,
         2 * (12 + 4 * (25 + 25 + 18))},
        {"a flat side draws no cage", 200, 0.00005f, 150, 32, 0, 0, 0, 0, 0},
        {"a fine grid: at most 48 lines across, none on sides below the spacing", 1000, 10, 10, 100000, 5000,
         20, 0, 0, 2 * (12 + 4 * 19)},
    };
    for (const CageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A local record, not the global one: buildCageSegments writes its read-outs back into the
        // settings it is given.
        SimSettings s{};
        s.domX = c.domX, s.domY = c.domY, s.domZ = c.domZ;
        s.resolution = c.resolution;
        s.domainGridCage = 1;
        SegmentList list;
        buildCageSegments(list, s);
        EXPECT_EQ(int(list.points.size()), c.vertices);
        // Each vertex carries a colour of its own.
        EXPECT_EQ(list.colours.size(), list.points.size());
        // A domain with a side near zero yields no segments, and its read-outs are not checked.
        if (c.vertices == 0) continue;
        EXPECT_EQ(s.cageCellsPerLine, c.step);
        EXPECT_EQ(s.cageLinesX, c.linesX);
        EXPECT_EQ(s.cageLinesY, c.linesY);
        EXPECT_EQ(s.cageLinesZ, c.linesZ);
        // The tick cell is the longest side over the resolution, for example 200 / 32 = 6.25.
        EXPECT_FLOAT_EQ(s.tickCellSize, std::max({c.domX, c.domY, c.domZ}) / float(c.resolution));
        // The first vertex carries the box colour.
        EXPECT_EQ(list.colours.front(), kCageBoxColour);
    }
}

class ViewportItemsTest : public FluidSceneTest {
protected:
    // Read through the node each time, so it always returns the fluid the node holds.
    KestrineFluidObject& object() { return *fluidOf(node_); }
    // Each call fills a fresh container, so the count holds only the items this update added.
    std::size_t itemsAdded() {
        IRenderItemContainer container;
        UpdateNodeContext node;
        auto* display = dynamic_cast<IObjectDisplay2*>(object().GetInterface(IOBJECT_DISPLAY2_INTERFACE_ID));
        EXPECT_NE(display, nullptr);
        EXPECT_TRUE(display->UpdatePerNodeItems(UpdateDisplayContext(), node, container));
        return container.GetNumberOfRenderItems();
    }
    void SetUp() override {
        FluidSceneTest::SetUp();
        node_ = addFluidNode();
    }
    INode* node_ = nullptr;
};

// With both flags set there are three items, the cage plus the mark plus the dot cloud; each flag
// removes one, and while rendering none are added.
TEST_F(ViewportItemsTest, ItemsFollowTheFlagsAndNoneWhileRendering) {
    SimSettings& s = simSettings();
    s.showMark = 1, s.dotCloud = 1;
    EXPECT_EQ(itemsAdded(), 3u);
    s.showMark = 0;
    EXPECT_EQ(itemsAdded(), 2u);
    s.dotCloud = 0;
    EXPECT_EQ(itemsAdded(), 1u) << "the cage is always there";
    object().renderMode = 1;
    s.showMark = 1, s.dotCloud = 1;
    EXPECT_EQ(itemsAdded(), 0u);
    // The render mode is put back for the fixture's teardown.
    object().renderMode = 0;
}

// The mesh's own render items (here the placeholder's two faces) come first, prepared from the mesh as it
// stands, and stay while the render mesh is built when the object's own items do not.
TEST_F(ViewportItemsTest, TheMeshsRenderItemsComeFirstAlsoWhileRendering) {
    Mesh& mesh = object().mesh;
    mesh.setNumVerts(4);
    mesh.setNumFaces(2);
    mesh.setVert(1, 1.0f, 0.0f, 0.0f);
    mesh.setVert(2, 1.0f, 1.0f, 0.0f);
    mesh.setVert(3, 0.0f, 1.0f, 0.0f);
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[1].setVerts(0, 2, 3);
    SimSettings& s = simSettings();
    s.showMark = 1, s.dotCloud = 1;
    auto* display = dynamic_cast<IObjectDisplay2*>(object().GetInterface(IOBJECT_DISPLAY2_INTERFACE_ID));
    ASSERT_NE(display, nullptr);
    // Not rendering gives the mesh item plus the cage, mark and cloud, 4 items; rendering leaves
    // the mesh item alone.
    for (const std::uint8_t rendering : {0, 1}) {
        SCOPED_TRACE(int(rendering));
        object().renderMode = rendering;
        IRenderItemContainer container;
        UpdateNodeContext node;
        // Preparing the display each pass makes the mesh items from the mesh as it stands.
        ASSERT_TRUE(display->PrepareDisplay(UpdateDisplayContext()));
        ASSERT_TRUE(display->UpdatePerNodeItems(UpdateDisplayContext(), node, container));
        ASSERT_EQ(container.GetNumberOfRenderItems(), rendering ? 1u : 4u);
        // The first item is the mesh's, drawing its two faces.
        EXPECT_EQ(container.GetRenderItem(0).GetCustomImplementation()->GetPrimitiveCount(), 2u);
    }
    object().renderMode = 0;
}

TEST_F(ViewportItemsTest, PointCloudDrawsOnlyMatchingArraysAndReuploadsByGeneration) {
    KFPointCloudItem item;
    item.SetOwner(&object());
    PointCloud& cloud = object().pointCloud;
    cloud.positions = {Point3(1, 2, 3), Point3(4, 5, 6), Point3(7, 8, 9)};
    cloud.colours = {0xff102030u, 0xff405060u, 0xff708090u};
    // Bumping the generation is what makes the next Realize upload the arrays.
    ++cloud.generation;
    DrawContext context;
    item.Realize(context);
    item.Display(context);
    const std::vector<RecordedDraw>& draws = context.GetVirtualDevice().Draws();
    ASSERT_EQ(draws.size(), 1u) << "one draw for the material's one pass";
    EXPECT_EQ(draws[0].primitive, PrimitivePointList);
    EXPECT_EQ(draws[0].primitiveCount, 3);
    ASSERT_EQ(draws[0].streams.size(), 2u);
    // Stream 1 holds the packed colours; the third must be the one set for the third point.
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(draws[0].streams[1].Bytes().data())[2], 0xff708090u);

    // A colour dropped without a new generation is not seen: the 3 vertices uploaded earlier stay.
    cloud.colours.pop_back();
    item.Realize(context);
    EXPECT_EQ(item.VertexCount(), 3) << "the same generation is not uploaded again";
    // With the new generation the arrays are read again, 3 positions against 2 colours, and
    // nothing is uploaded or drawn.
    ++cloud.generation;
    item.Realize(context);
    EXPECT_EQ(item.VertexCount(), 0) << "colours that do not match the positions draw nothing";
    context.GetVirtualDevice().ClearDraws();
    item.Display(context);
    EXPECT_TRUE(context.GetVirtualDevice().Draws().empty());
}

TEST(ParticleColours, ThePaletteFollowsTheKindOfMaterial) {
    struct Case {
        const char* name;
        bool granular, temperature, byTemperature;
        float viscosity;
        int palette;
    };
    // Colouring by temperature alone is not enough for the heat palette: at viscosity 90 it stays
    // water, at 4000 it turns to heat, and without it a viscous hot liquid stays water.
    for (const Case& c : {Case{"water", false, false, false, 0.0f, kPaletteWater},
                          Case{"sand", true, false, false, 6.0f, kPaletteSand},
                          Case{"snow", true, true, false, 18.0f, kPaletteSnow},
                          Case{"lava shown by temperature", false, true, true, 4000.0f, kPaletteHeat},
                          Case{"honey: warm strands, not glowing", false, true, false, 900.0f, kPaletteWater},
                          Case{"a thin hot liquid", false, true, true, 90.0f, kPaletteWater}}) {
        SimSettings s{};
        s.granularOn = c.granular, s.temperatureOn = c.temperature, s.colorByTemperature = c.byTemperature;
        s.viscosity = c.viscosity;
        EXPECT_EQ(paletteTypeFor(s), c.palette) << c.name;
    }
}

TEST(ParticleColours, PalettesAndMappingOnKnownValues) {
    SimSettings& s = simSettings();
    s.channelRamp = 0;
    const Color water = paletteColor(0.3f, kPaletteWater);
    EXPECT_NEAR(water.b, 0.72f, 1e-6f);
    const Color sandMid = paletteColor(0.45f, kPaletteSand); // halfway between the second and third stops
    EXPECT_NEAR(sandMid.r, 0.59f, 1e-5f);
    // 7 is clamped to 1, the top of the water palette, where red is 1.
    EXPECT_NEAR(paletteColor(7.0f, kPaletteWater).r, 1.0f, 1e-6f) << "values clamp to 0..1";
    s.channelRamp = 1;
    s.colorChannel = 2;
    // With the channel ramp on, channel 2 takes its colour from the channel table at 0.
    EXPECT_NEAR(paletteColor(0.0f, kPaletteHeat).b, 0.75f, 1e-6f) << "the channel table, not the heat ramp";
    s.channelRamp = 0;

    const Color red(1.0f, 0.0f, 0.0f);
    // Turning the hue by a third of a circle takes pure red to pure green at full saturation.
    const Color turned = adjustHueSaturation(red, 1.0f / 3.0f, 1.0f);
    EXPECT_NEAR(turned.g, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.r, 0.0f, 1e-5f);
    EXPECT_EQ(substanceColor(0, 0.5f, false).r, substanceColor(16, 0.5f, false).r);

    // The rank state is marked invalid, so the mapping is automatic: 2 / 8 = 0.25.
    rankColourState().valid = false;
    s.colorChannel = 0, s.rampManual = 0, s.rankColour = 0;
    s.rampBias = 1.0005f;
    EXPECT_FLOAT_EQ(mapColorValue(2.0f, 8.0f, s), 0.25f) << "a bias this close to 1 is not applied";
    s.rampBias = 2.0f;
    // A bias of 2 squares the fraction: 0.25 x 0.25 = 0.0625.
    EXPECT_FLOAT_EQ(mapColorValue(2.0f, 8.0f, s), 0.0625f);
    s.colorChannel = 1;
    // Temperature is not divided by 8, but the bias still applies: 0.5 squared is 0.25.
    EXPECT_FLOAT_EQ(mapColorValue(0.5f, 8.0f, s), 0.25f) << "temperature is already 0..1";
    s.rampBias = 1.0f;
    // Alpha is 0xff, and 0.5 x 255 = 127.5 becomes 0x80, so the channel is rounded rather than
    // cut.
    EXPECT_EQ(packColour(Color(1.0f, 0.5f, 0.0f)), 0xffff8000u);
}

TEST_F(ViewportItemsTest, PointCloudColoursEachParticleBySpeed) {
    SimSettings& s = simSettings();
    s.surfaceMesh = 0, s.gridShow = 0, s.channelRamp = 0, s.rankColour = 0, s.rampManual = 0;
    s.colorChannel = 0, s.colorByTemperature = 0, s.rampJitter = 0.0f, s.rampBias = 1.0f;
    s.granularOn = 0, s.temperatureOn = 0;
    // Reference 10 for speed: the speeds 0, 3 and 50 give 0, 0.3 and 5, the last clamped to the
    // top of the palette.
    channelAutoReference()[0] = 10.0f;
    KestrineFluidObject& fluid = object();
    ASSERT_TRUE(fluid.displayParticles.grow(3));
    fluid.displayParticles.data()[0] = make_float4(0, 0, 0, 0.0f);
    fluid.displayParticles.data()[1] = make_float4(1, 0, 0, 3.0f);
    fluid.displayParticles.data()[2] = make_float4(2, 0, 0, 50.0f);
    const int before = fluid.pointCloud.generation;
    buildPointCloud(fluid, s, 3, 0, 0, true);
    ASSERT_EQ(s.cloudVerts, 3);
    // Each build of the cloud bumps the generation once.
    EXPECT_EQ(fluid.pointCloud.generation, before + 1);
    EXPECT_EQ(fluid.pointCloud.colours[0], packColour(paletteColor(0.0f, kPaletteWater)));
    EXPECT_EQ(fluid.pointCloud.colours[1], packColour(paletteColor(0.3f, kPaletteWater)));
    EXPECT_EQ(fluid.pointCloud.colours[2], 0xffffffffu) << "above the reference: the top of the palette";

    buildPointCloud(fluid, s, 3, 0, 0, false);
    EXPECT_EQ(fluid.pointCloud.colours[1], packColour(Color(0.15f, 0.45f, 0.95f))) << "uncoloured: one blue";
    s.surfaceMesh = 1, s.showFluidPoints = 0;
    // With a surface mesh and showFluidPoints off no vertices are built, yet the generation is
    // still bumped.
    buildPointCloud(fluid, s, 3, 0, 0, true);
    EXPECT_EQ(s.cloudVerts, 0) << "under a surface the particles are hidden unless asked for";
    clearPointCloud(fluid);
    // Three builds bumped the generation; clearing the cloud, already empty, bumps nothing.
    EXPECT_EQ(fluid.pointCloud.generation, before + 3) << "clearing an empty cloud changes nothing";
}

TEST_F(ViewportItemsTest, WhitewaterTagsLightenAndSubstancesRecolourTheirParticles) {
    SimSettings& s = simSettings();
    s.surfaceMesh = 0, s.gridShow = 0, s.channelRamp = 0, s.rankColour = 0, s.rampManual = 0;
    s.colorChannel = 0, s.colorByTemperature = 0, s.rampJitter = 0.0f, s.rampBias = 1.0f;
    s.granularOn = 0, s.temperatureOn = 0, s.ww2Preview = 1;
    KestrineFluidObject& fluid = object();
    ASSERT_TRUE(fluid.displayParticles.grow(4));
    for (int i = 0; i < 4; ++i)
        fluid.displayParticles.data()[i] = make_float4(float(i), 0, 0, 0.0f);
    fluid.displayTags = {0, 1, 3, 0};          // none, spray, fringe, none
    fluid.displayMaterials = {0, 0, 0, 4};     // the last particle is a substance of row 3
    buildPointCloud(fluid, s, 4, 0, 0, false); // uncoloured: every particle starts one blue
    const Color blue(0.15f, 0.45f, 0.95f);
    // Blends the blue towards white by the given amount: 1 gives white, 0.3 a lighter blue.
    const auto lighter = [&](float amount) {
        return packColour(blue + (Color(1.0f, 1.0f, 1.0f) - blue) * amount);
    };
    EXPECT_EQ(fluid.pointCloud.colours[0], packColour(blue));
    EXPECT_EQ(fluid.pointCloud.colours[1], lighter(1.0f)) << "spray: white";
    EXPECT_EQ(fluid.pointCloud.colours[2], lighter(0.3f)) << "fringe";
    EXPECT_EQ(fluid.pointCloud.colours[3], packColour(substanceColor(4, 0.0f, false)));
    s.ww2Preview = 0;
    buildPointCloud(fluid, s, 4, 0, 0, false);
    EXPECT_EQ(fluid.pointCloud.colours[1], packColour(blue)) << "tags show only in the whitewater preview";
    // Tags and materials are cleared, so later draws of this object see none.
    fluid.displayTags.clear(), fluid.displayMaterials.clear();
}

} // namespace

namespace {

// A small fixed particle set in the legacy viewport: speeds 0, 2.5 and 9 against a reference of 10.
class LegacyDisplayTest : public ViewportItemsTest {
protected:
    // Settings turn off the mesh, whitewater, cage lines and ticks, leaving three dots coloured by
    // speed against a reference of 10.
    void SetUp() override {
        ViewportItemsTest::SetUp();
        SimSettings& s = simSettings();
        s.surfaceMesh = 0, s.meshInViewport = 0, s.showWW = 0, s.pointDisplay = 0, s.particleSize = 1.0f;
        s.colorBySpeed = 1, s.colorByTemperature = 0, s.activeDebugChannel = -1, s.colorChannel = 0;
        s.rankColour = 0, s.rampManual = 0, s.rampBias = 1.0f, s.rampJitter = 0.0f, s.channelRamp = 0;
        s.granularOn = 0, s.temperatureOn = 0, s.showClusters = 0, s.displayPathFlags = 0;
        s.domainGridCage = 0, s.gizmoTicks = 0;
        channelAutoReference()[0] = 10.0f;
        KestrineFluidObject& fluid = object();
        ASSERT_TRUE(fluid.displayParticles.grow(3));
        fluid.displayParticles.data()[0] = make_float4(0, 0, 0, 0.0f);
        fluid.displayParticles.data()[1] = make_float4(1, 0, 0, 2.5f);
        fluid.displayParticles.data()[2] = make_float4(2, 0, 0, 9.0f);
        fluid.displayCount = 3;
        view_.SetView(Matrix3(), 1.0f, 800, 600);
    }
    // The recorded draws are cleared first, so the returned window holds only this Display call.
    GraphicsWindow& draw() {
        view_.getGW()->clearDrawn();
        object().Display(0, node_, &view_, 0);
        return *view_.getGW();
    }
    ViewExp view_;
};

TEST_F(LegacyDisplayTest, ParticlesAreDrawnInTheColourOfTheirBucket) {
    const GraphicsWindow& gw = draw();
    const auto& markers = gw.drawnMarkers();
    ASSERT_EQ(markers.size(), 3u);
    // Buckets 0, 2 and 7 (t = 0, 0.25, 0.9), each in the palette's colour at the bucket's middle.
    const float middles[3] = {0.0625f, 0.3125f, 0.9375f};
    // Each bucket's middle is (bucket + 0.5) / 8: bucket 7 gives 7.5 / 8 = 0.9375.
    for (std::size_t i = 0; i < 3; ++i) {
        const Color expected = paletteColor(middles[i], kPaletteWater);
        EXPECT_NEAR(markers[i].colour.x, expected.r, 1e-6f) << i;
        EXPECT_NEAR(markers[i].colour.z, expected.b, 1e-6f) << i;
        EXPECT_EQ(markers[i].type, DOT_MRKR);
    }
    const SimSettings& s = simSettings();
    EXPECT_EQ(s.displayPathFlags, 0x100 | 0x200 | 0x400 | 1);
    EXPECT_FLOAT_EQ(s.colorReference, 10.0f);
    EXPECT_EQ(gw.drawnLines().size(), 12u) << "the box edges of the cage";
    EXPECT_EQ(node_->GetCVertMode(), 1) << "the node shows vertex colours while colouring";

    // Not colouring gives plain points in one colour, and the reference read-out drops to -1.
    simSettings().colorBySpeed = 0;
    simSettings().pointDisplay = 1;
    const auto& plain = draw().drawnMarkers();
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].type, POINT_MRKR);
    EXPECT_FLOAT_EQ(plain[2].colour.y, 0.78f) << "uncoloured points in one light blue";
    EXPECT_FLOAT_EQ(simSettings().colorReference, -1.0f);
}

// The mesh (the surface, or the placeholder box) is drawn once on every path: on the mesh path before the
// markers, else after them. Sand grains show only with SHOW WHITEWATER, as the whitewater does.
TEST_F(LegacyDisplayTest, TheMeshIsDrawnOnceAndSandOnlyWithTheWhitewater) {
    KestrineFluidObject& fluid = object();
    ASSERT_TRUE(fluid.displaySand.grow(2));
    fluid.displaySand.data()[0] = make_float4(0, 1, 0, 0.2f);
    fluid.displaySand.data()[1] = make_float4(0, 2, 0, 0.8f);
    fluid.displaySandCount = 2;
    struct Case {
        const char* name;
        bool surfaceMesh, showWW, sandBed;
        std::size_t markers; // particles and grains
    };
    const Case cases[] = {
        {"placeholder, particles", false, false, false, 3},
        {"placeholder, sand while whitewater is hidden", false, false, true, 3},
        {"placeholder, sand with the whitewater", false, true, true, 5},
        {"surface alone", true, false, false, 0},
        {"surface, sand while whitewater is hidden", true, false, true, 0},
        {"surface, sand with the whitewater", true, true, true, 2},
    };
    // On the placeholder path the three particles always show, plus both grains with whitewater
    // shown; on the surface path particles are hidden and only the two grains can show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimSettings& s = simSettings();
        s.surfaceMesh = c.surfaceMesh, s.showWW = c.showWW, s.sandBed = c.sandBed, s.showFluidPoints = 0;
        const GraphicsWindow& gw = draw();
        EXPECT_EQ(gw.drawnMeshes().size(), 1u);
        EXPECT_EQ(gw.drawnMarkers().size(), c.markers);
    }
}

TEST_F(LegacyDisplayTest, EveryThirtiethDrawLeavesATraceWithWindowsLineEnds) {
    // A folder per process under the test temp directory holds the trace, with TEMP pointed at it
    // for the draws.
    const std::string folder = ::testing::TempDir() + "kfx_trace_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const char* previous = std::getenv("TEMP");
    const std::string kept = previous ? previous : "";
    setenv("TEMP", folder.c_str(), 1);
    simSettings().colorBySpeed = 0;
    // Thirty draws hold one multiple of thirty whatever the counter held before, so one trace is
    // written.
    for (int call = 0; call < 30; ++call) // the draw counter is process-wide: one of any 30 writes
        draw();
    // Read as binary so the \r of each line end reaches the comparison.
    std::ifstream file(folder + "/KestrineFluid_arbiter.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("version=v1.07 phase=display\r\nshownF=3 shownW=0 cache=", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nw0=0.0000 gpuC=1\r\n"), std::string::npos) << text;
    // TEMP is restored as found, or unset if it was not set.
    if (previous)
        setenv("TEMP", kept.c_str(), 1);
    else
        unsetenv("TEMP");
    std::filesystem::remove_all(folder);
}

TEST_F(LegacyDisplayTest, CageTicksEveryFewCellsAlongTheLowCorner) {
    SimSettings& s = simSettings();
    s.domX = 200, s.domY = 200, s.domZ = 150, s.resolution = 256, s.gizmoTicks = 1;
    const GraphicsWindow& gw = draw();
    EXPECT_EQ(s.cellsPerTick, 5) << "256 cells: the first step with at most 64 ticks across";
    // 200 / (5 x 0.78125) = 51 ticks after the corner on X and Y, 38 on Z, two segments each.
    EXPECT_EQ(gw.drawnLines().size(), 12u + 2u * (52 + 52 + 39));
    EXPECT_FLOAT_EQ(s.tickCellSize, 200.0f / 256.0f);
}

} // namespace

namespace {

struct MappingCase {
    const char* name;
    int channel, rankColour, rampManual;
    float rampMin, rampMax;
    float value;
    float expected;
};

// One row per branch of the mapping, bias 1; the rank state covers 0..8 with the lower half of the values
// below 2.
TEST(ParticleColours, MappingTakesTheBranchOfTheSettings) {
    RankColourState& rank = rankColourState();
    rank.valid = true;
    rank.lo = 0.0f, rank.hi = 8.0f;
    // The cdf reaches 0.5 over the first quarter of the bins, values 0 to 2 on 0..8, then rises
    // linearly to 1, so a value of 2 sits at 0.5.
    for (int k = 0; k <= kRankBins; ++k)
        rank.cdf[std::size_t(k)] = k <= kRankBins / 4
                                       ? 0.5f * float(k) / float(kRankBins / 4)
                                       : 0.5f + 0.5f * float(k - kRankBins / 4) / float(3 * kRankBins / 4);
    const MappingCase cases[] = {
        {"temperature is taken as it stands", 1, 1, 0, 0, 0, 0.4f, 0.4f},
        {"rank: the value's share of the distribution", 0, 1, 0, 0, 0, 2.0f, 0.5f},
        {"manual window that fits the data", 0, 0, 1, 0.0f, 10.0f, 2.5f, 0.25f},
        {"manual window far wider than the data is refitted to it", 0, 0, 1, 0.0f, 100.0f, 2.0f, 0.25f},
        {"automatic: against the reference", 0, 0, 0, 0, 0, 2.0f, 0.5f},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Any earlier refit is forgotten, so each case maps from its own settings alone.
        forgetColourWindowRefit();
        SimSettings s{};
        s.colorChannel = c.channel, s.rankColour = c.rankColour, s.rampManual = c.rampManual;
        s.rampMinVelocity = c.rampMin, s.rampMaxVelocity = c.rampMax, s.rampBias = 1.0f;
        // The second argument is the reference: in the automatic row 2 / 4 = 0.5, and in the
        // manual rows 2.5 / 10 and 2 / 8 give 0.25.
        EXPECT_NEAR(mapColorValue(c.value, 4.0f, s), c.expected, 1e-5f);
    }
    SimSettings refitted{};
    refitted.rampManual = 1, refitted.rampMaxVelocity = 100.0f, refitted.rampBias = 1.0f;
    mapColorValue(2.0f, 4.0f, refitted);
    EXPECT_EQ(refitted.colorWindowRefitted, 1);
    // Its maximum comes from the rank range, 0 to 8.
    EXPECT_FLOAT_EQ(refitted.colorWindowMax, 8.0f) << "the first refit is taken as it stands";
    rank.hi = 18.0f;
    mapColorValue(2.0f, 4.0f, refitted);
    // 8 + 0.08 x (18 - 8) = 8.8.
    EXPECT_FLOAT_EQ(refitted.colorWindowMax, 8.8f) << "later refits ease 8 % towards the data";
    // The shared rank and refit state is reset for other tests.
    rank.valid = false;
    forgetColourWindowRefit();
}

TEST(ParticleColours, HeatRampModes) {
    SimSettings& s = simSettings();
    s.whiteHotPoint = 1.0f, s.heatColorMode = 0;
    EXPECT_NEAR(heatRampColor(0.6f).g, 0.25f, 1e-6f) << "the heat table's third stop";
    s.whiteHotPoint = 0.5f;
    // The value is taken over the white-hot point: 0.3 / 0.5 = 0.6 gives the third stop again.
    EXPECT_NEAR(heatRampColor(0.3f).g, 0.25f, 1e-6f) << "the white-hot point stretches the ramp";
    s.whiteHotPoint = 1.0f, s.heatColorMode = 2;
    s.heatCustomColdR = 0.0f, s.heatCustomHotR = 1.0f;
    EXPECT_NEAR(heatRampColor(0.5f).r, 0.5f, 1e-6f) << "smoothstep halfway";
    // Smoothstep 3t² - 2t³ at 0.25 gives 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(heatRampColor(0.25f).r, 0.15625f, 1e-6f);
    s.heatColorMode = 1, s.heatHueRotate = 0.0f, s.heatSaturation = 0.0f;
    const Color grey = heatRampColor(0.6f);
    EXPECT_FLOAT_EQ(grey.r, grey.b) << "no saturation leaves grey";
    // The mode and saturation are put back for later tests using the global settings.
    s.heatColorMode = 0, s.heatSaturation = 1.0f;
}

} // namespace
