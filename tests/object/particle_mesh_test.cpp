// The particle mesh over staged display buffers: counts per solid shape, the whitewater fade, sizes and
// classes, colours and channel 1, sand and snow, the dot mesh, particle mode, and the guards that keep a
// mesh within the free memory and the host mesh's int counts.
#include "event_capture.h"
#include "fluid_test_support.h"

#include "surface/looks/particle_colours.h"
#include "object/output/particle_mesh.h"
#include "object/output/render_view.h"
#include "platform/os/text.h"

#include "platform/win32/kfx_win32_driver.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;

// Fixture around one fluid object. SetUp turns speed colouring and whitewater display off and
// fakes 64 GiB of memory with 60 GiB free, so the render guard sees plenty of room unless a test
// lowers the second figure. TearDown restores the system memory figures, the view axes and the
// point-sprite variable, so no test's setup reaches the next one.
class ParticleMeshTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        object_ = createFluid();
        SimSettings& s = simSettings();
        s.colorBySpeed = 0;
        s.showWW = 0;
        s.meshInViewport = 1;
        renderViewAxes() = RenderViewAxes{};
        kfx::win32::setMemoryFigures(64 * kGiB, 60 * kGiB);
    }
    void TearDown() override {
        object_->DeleteThis();
        kfx::win32::useSystemMemoryFigures();
        renderViewAxes() = RenderViewAxes{};
        unsetenv("KFX_WW_POINTS");
        FluidSceneTest::TearDown();
    }

    // Display particles (x, y, z, value) with their velocities, and whitewater records (x, y, z, q) with
    // theirs (none when empty).
    void stage(const std::vector<float4>& particles, const std::vector<float4>& velocities,
               const std::vector<float4>& whitewater, const std::vector<float4>& whitewaterVelocities = {}) {
        KestrineFluidObject& o = *object_;
        // Each buffer grows to at least one slot even when its vector is empty. The counts set
        // below decide how many slots the mesher reads.
        ASSERT_TRUE(o.displayParticles.grow(std::max<int>(1, int(particles.size()))));
        ASSERT_TRUE(o.displayVelocities.grow(std::max<int>(1, int(velocities.size()))));
        ASSERT_TRUE(o.displayWhitewater.grow(std::max<int>(1, int(whitewater.size()))));
        std::copy(particles.begin(), particles.end(), o.displayParticles.data());
        std::copy(velocities.begin(), velocities.end(), o.displayVelocities.data());
        std::copy(whitewater.begin(), whitewater.end(), o.displayWhitewater.data());
        // Whitewater velocities are staged only when given. The liquid velocities are always
        // copied, even when there are none.
        if (!whitewaterVelocities.empty()) {
            ASSERT_TRUE(o.displayWhitewaterVelocities.grow(int(whitewaterVelocities.size())));
            std::copy(whitewaterVelocities.begin(), whitewaterVelocities.end(),
                      o.displayWhitewaterVelocities.data());
        }
        o.displayCount = int(particles.size());
        o.displayWhitewaterCount = int(whitewater.size());
    }
    // The render mode is put back to 0 after each build, so a later build is a viewport build
    // unless it asks otherwise.
    void build(bool rendering, const GroundParticles& ground = {}) {
        object_->renderMode = rendering ? 1 : 0;
        buildParticleMesh(*object_, simSettings(), ground);
        object_->renderMode = 0;
    }
    Mesh& mesh() { return object_->mesh; }
    std::string meshText() const { return kfx::os::fieldToUtf8(simSettings().renderMeshText); }

    KestrineFluidObject* object_ = nullptr;
};

// Three liquid particles, then foam, spray, a dead slot and a faded record.
const std::vector<float4> kLiquid = {{0, 0, 0, 0.1f}, {5, 0, 0, 0.5f}, {0, 5, 0, 0.9f}};
// The q values 0.5 and 1.5 give foam and spray. -1.0 is a dead slot, and 0.01 is too faded to
// draw, so only two whitewater solids appear.
const std::vector<float4> kWhitewater = {
    {1, 1, 1, 0.5f}, {2, 2, 2, 1.5f}, {3, 3, 3, -1.0f}, {4, 4, 4, 0.01f}};

TEST_F(ParticleMeshTest, CountsFollowTheSolidOfEachKind) {
    struct Case {
        int fluidDotShape;
        int vertices, faces; // 3 liquid solids, the foam icosahedron and the spray octahedron
    };
    // Worked for dot shape 0: three tetrahedra give 12 vertices, plus 12 for the foam icosahedron
    // and 6 for the spray octahedron, making 30. Faces are 12 + 20 + 8 = 40.
    const Case cases[] = {{0, 3 * 4 + 12 + 6, 3 * 4 + 20 + 8},
                          {1, 3 * 6 + 12 + 6, 3 * 8 + 20 + 8},
                          {2, 3 * 12 + 12 + 6, 3 * 20 + 20 + 8}};
    stage(kLiquid, {}, kWhitewater);
    SimSettings& s = simSettings();
    s.psFoamShape = 2;
    s.psSprayShape = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fluidDotShape);
        s.fluidDotShape = c.fluidDotShape;
        build(false);
        ASSERT_EQ(mesh().numVerts, c.vertices);
        ASSERT_EQ(mesh().numFaces, c.faces);
        // Liquid faces come first with material 0, then foam, then spray last. For dot shape 1,
        // faces 0 to 23 are liquid and face 24 starts the foam.
        const int liquidFaces = 3 * particleShape(c.fluidDotShape).faceCount();
        EXPECT_EQ(mesh().faces[liquidFaces - 1].getMatID(), 0);
        EXPECT_EQ(mesh().faces[liquidFaces].getMatID(), 2) << "foam";
        EXPECT_EQ(mesh().faces[c.faces - 1].getMatID(), 3) << "spray";
        for (int f = 0; f < mesh().numFaces; ++f)
            for (int corner = 0; corner < 3; ++corner)
                ASSERT_LT(int(mesh().faces[f].v[corner]), mesh().numVerts);
        EXPECT_EQ(mesh().numCVerts, 0) << "no colouring asked for";
    }
}

TEST_F(ParticleMeshTest, WhitewaterFadesAndSizesByClassAndAge) {
    SimSettings& s = simSettings();
    s.wwSize = 2.0f;
    // The expected size is read from vertex 0's x offset from the record at x = 10.
    s.psSprayShape = 1; // octahedra: vertex 0 lies at (size, 0, 0) from the centre
    s.psMistShape = 1;
    s.psFoamShape = 1;
    s.psSpraySize = 1.0f;
    s.psMistSize = 3.0f;
    s.psFoamSize = 0.0f;
    struct Case {
        const char* name;
        float q;
        float size; // 0: not drawn
    };
    // Sizes are each class's size times wwSize 2: spray 1 gives 2 and mist 3 gives 6. Foam size 0
    // falls back to 0.01 × 2 = 0.02.
    const Case cases[] = {
        {"spray in full life", 1.5f, 2.0f},
        {"spray nearly gone: fade 0.125", 1.99f, 2.0f * 0.125f},
        {"spray just born: fade 1/30, skipped", 1.01f, 0.0f},
        {"dead slot", -1.0f, 0.0f},
        {"class 7 draws as mist", 7.5f, 6.0f},
        {"foam size 0 draws at 0.01 of the whitewater size", 0.5f, 0.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage({}, {}, {{10.0f, 0.0f, 0.0f, c.q}});
        build(false);
        if (c.size == 0.0f) {
            EXPECT_EQ(mesh().numVerts, 0);
            continue;
        }
        ASSERT_EQ(mesh().numVerts, 6);
        EXPECT_NEAR(mesh().verts[0].x - 10.0f, c.size, 1e-4f);
    }
}

TEST_F(ParticleMeshTest, SizeVariationDependsOnlyOnTheRecordIndex) {
    SimSettings& s = simSettings();
    s.wwSize = 1.0f;
    s.psSprayShape = 1;
    // With size 1 and a variation of 0.5, every drawn size lies in [0.5, 1.5).
    s.psSizeVar = 0.5f;
    std::vector<float4> records;
    for (int j = 0; j < 200; ++j)
        records.push_back({float(j), 0.0f, 0.0f, 1.5f});
    stage({}, {}, records);
    build(false);
    ASSERT_EQ(mesh().numVerts, 6 * 200);
    std::vector<float> sizes;
    for (int j = 0; j < 200; ++j) {
        sizes.push_back(mesh().verts[6 * j].x - float(j));
        EXPECT_GE(sizes.back(), 0.5f - 1e-4f);
        EXPECT_LT(sizes.back(), 1.5f);
    }
    // Moved records and a dead first slot: every other record keeps its size.
    for (float4& r : records)
        r.y = 7.0f;
    records[0].w = -1.0f;
    stage({}, {}, records);
    build(false);
    ASSERT_EQ(mesh().numVerts, 6 * 199);
    // The dead slot emits nothing, so record j's octahedron now starts at vertex 6 × (j − 1). It
    // must keep the size it had at vertex 6j before, although its position and its place in the
    // mesh both changed.
    for (int j = 1; j < 200; ++j)
        EXPECT_NEAR(mesh().verts[6 * (j - 1)].x - float(j), sizes[std::size_t(j)], 1e-4f) << j;
}

TEST_F(ParticleMeshTest, PointSpritesOnlyWhenRenderingWithAView) {
    // The point-sprite switch is read from the environment. TearDown unsets it again.
    setenv("KFX_WW_POINTS", "1", 1);
    stage({}, {}, {{0.0f, 0.0f, 0.0f, 1.5f}});
    simSettings().psSprayShape = 2;
    // The view axes are x and z. So the quad's corners lie at ±size along x and z, with y at 0, as
    // the two corner checks below show.
    renderViewAxes() = RenderViewAxes{true, Point3(1.0f, 0.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f)};
    build(false);
    EXPECT_EQ(mesh().numVerts, 12) << "the viewport keeps the class solid";
    build(true);
    ASSERT_EQ(mesh().numVerts, 4) << "a view-facing quad";
    EXPECT_EQ(mesh().numFaces, 2);
    const float size = simSettings().wwSize;
    EXPECT_TRUE(mesh().verts[0].Equals(Point3(-size, 0.0f, -size), 1e-5f));
    EXPECT_TRUE(mesh().verts[2].Equals(Point3(size, 0.0f, size), 1e-5f));
    renderViewAxes().valid = false;
    build(true);
    EXPECT_EQ(mesh().numVerts, 12) << "without the view's axes the solids stay";
}

// Liquid and whitewater solids alike carry their particle's velocity in map channel 1, whitewater by class
// in materials 2 (foam) and 3 (spray).
TEST_F(ParticleMeshTest, ColouringCarriesColoursVelocitiesAndSubstances) {
    SimSettings& s = simSettings();
    s.colorByTemperature = 1;
    const std::vector<float4> velocities = {{1, 2, 3, 0.5f}, {4, 5, 6, 0.5f}, {7, 8, 9, 0.5f}};
    const std::vector<float4> whitewaterVelocities = {
        {-2.5f, 0.5f, 12, 0.5f}, {30, -4, 0.25f, 1.5f}, {0, 0, 0, -1}, {1, 1, 1, 0.01f}};
    stage(kLiquid, velocities, kWhitewater, whitewaterVelocities);
    object_->displayMaterials = {0, 3, 0};
    // With no class shapes set, the liquid and both drawn whitewater records are four-vertex
    // solids. That gives 3 × 4 + 2 × 4 = 20 vertices: liquid at 0 to 11, foam at 12 to 15 and
    // spray at 16 to 19.
    build(false);
    ASSERT_EQ(mesh().numVerts, 20);
    ASSERT_EQ(mesh().numCVerts, 20);
    ASSERT_TRUE(mesh().mapSupport(1));
    ASSERT_EQ(mesh().getNumMapVerts(1), 20);
    for (int w = 0; w < 2; ++w) {
        const float4& v = whitewaterVelocities[std::size_t(w)];
        EXPECT_EQ(mesh().faces[12 + 4 * w].getMatID(), 2 + w);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(mesh().mapVerts(1)[12 + 4 * w + i], Point3(v.x, v.y, v.z));
    }
    // Particle 2 (value 0.9) takes the temperature ramp. Particle 1 carries displayed material 3,
    // so it takes the substance colour instead of a temperature colour.
    const Color hot = temperatureRampColor(0.9f), substance = substanceColor(3, 0.5f, false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh().vertCol[8 + i], Point3(hot.r, hot.g, hot.b));
        EXPECT_EQ(mesh().vertCol[4 + i], Point3(substance.r, substance.g, substance.b));
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(mesh().mapVerts(1)[4 * p + i],
                      Point3(velocities[std::size_t(p)].x, velocities[std::size_t(p)].y,
                             velocities[std::size_t(p)].z));
    }
    EXPECT_EQ(mesh().faces[4].getMatID(), 12) << "substance 3 + 9";
    // Bit 32 of the display path flags is set by this colouring build.
    EXPECT_EQ(s.displayPathFlags & 32, 32);
}

TEST_F(ParticleMeshTest, SandAndSnowFollowAsLiquidSolids) {
    SimSettings& s = simSettings();
    s.colorBySpeed = 1;
    s.sandBed = 1;
    s.sandEarthyTint = 0.0f;
    stage(kLiquid, {}, {});
    const std::vector<float4> sand = {{0, 0, -1, 0.0f}, {1, 0, -1, 1.0f}};
    const std::vector<Point3> snow = {{0, 0, 9}};
    const std::vector<Color> snowColours = {Color(0.9f, 0.95f, 1.0f)};
    // Solids follow in order: three liquid, two sand grains, one snow flake, each a tetrahedron.
    // That makes 6 × 4 = 24 vertices, with sand faces starting at 12 and 16 and snow at 20.
    build(false, GroundParticles{sand.data(), 2, snow.data(), snowColours.data(), 1});
    ASSERT_EQ(mesh().numVerts, 4 * 6);
    for (int grain = 0; grain < 2; ++grain) {
        EXPECT_EQ(mesh().faces[4 * (3 + grain)].getMatID(), 8);
        EXPECT_TRUE(mesh().vertCol[4 * (3 + grain)].Equals(Point3(0.55f, 0.5f, 0.42f), 1e-6f))
            << "earthy tint 0: one colour for every shade";
    }
    EXPECT_EQ(mesh().faces[4 * 5].getMatID(), 9);
    EXPECT_EQ(mesh().vertCol[4 * 5], Point3(0.9f, 0.95f, 1.0f));
    s.sandBed = 0;
    build(false, GroundParticles{sand.data(), 2, snow.data(), snowColours.data(), 1});
    // Without the sand bed only the three liquid solids and the snow remain: 4 × 4 = 16 vertices.
    EXPECT_EQ(mesh().numVerts, 4 * 4) << "sand only with the sand bed on";
}

TEST_F(ParticleMeshTest, DotCloudAndParticleModeAndNothingToShow) {
    SimSettings& s = simSettings();
    stage(kLiquid, {}, {{1, 1, 1, 0.5f}, {2, 2, 2, -1.0f}});
    s.dotCloud = 1;
    build(false);
    // The three liquid points and the one live whitewater record make 4 vertices. The dead record
    // is skipped.
    EXPECT_EQ(mesh().numVerts, 4) << "one vertex per live point";
    EXPECT_EQ(mesh().numFaces, 0);
    EXPECT_EQ(s.cloudVerts, 4);

    s.renderAsParticles = 1;
    // Particle mode builds no geometry and reports zero size, even though particles are staged.
    build(true);
    EXPECT_EQ(mesh().numVerts, 0);
    EXPECT_EQ(mesh().numFaces, 0);
    EXPECT_EQ(s.renderMeshGB, 0.0f);
    EXPECT_EQ(meshText(), "render: 3 particles, no geometry (particle mode)");

    // With nothing staged and both modes off, the mesh comes out empty.
    stage({}, {}, {});
    s.renderAsParticles = 0;
    s.dotCloud = 0;
    build(false);
    EXPECT_EQ(mesh().numVerts, 0);
}

TEST(RenderMeshGuard, EstimatesAndThresholds) {
    resetSettingsToDefaults();
    SimSettings& s = simSettings();
    const ParticleShape tetra = particleShape(0);
    // A million tetrahedra estimate 280 bytes each for geometry and 760 bytes with channels. 760e6
    // bytes / 2^30 is about 0.7078 GB, which every case reports. Geometry alone is about 0.26 GB,
    // shown as 0.3.
    const RenderMeshEstimate million = estimateRenderMesh(1000000, tetra);
    EXPECT_DOUBLE_EQ(million.geometryBytes, 280000000.0);
    EXPECT_DOUBLE_EQ(million.fullBytes, 760000000.0);
    struct Case {
        const char* name;
        std::uint64_t available;
        RenderMeshFit fit;
        const char* text;
    };
    // Zero free memory counts as unknown and allows the whole mesh. With half a GiB free only the
    // geometry fits. With a quarter GiB (0.25 GB, shown as 0.2) not even the 0.26 GB of geometry
    // fits.
    const Case cases[] = {
        {"plenty", 8 * kGiB, RenderMeshFit::Whole, ""},
        {"free memory unknown", 0, RenderMeshFit::Whole, ""},
        {"the channels do not fit", kGiB / 2, RenderMeshFit::WithoutChannels,
         "RENDER: dropped vertex color + velocity channel - they needed 0.7 GB of 0.5 GB free. Geometry "
         "alone: "
         "0.3 GB."},
        {"not even the geometry fits", kGiB / 4, RenderMeshFit::TooLarge,
         "RENDER: 0.3 GB needed but only 0.2 GB free EVEN WITHOUT channels. Lower Render particles, or use "
         "the tetra dot."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is preset to stale text, so each case also checks that the guard overwrites
        // it, clearing it when the whole mesh fits.
        kfx::os::copyCut(s.renderMeshText, std::string_view("stale"));
        EXPECT_EQ(guardRenderMesh(s, million, c.available), c.fit);
        EXPECT_NEAR(s.renderMeshGB, 0.7078f, 0.0001f);
        EXPECT_EQ(kfx::os::fieldToUtf8(s.renderMeshText), c.text);
    }
}

TEST(RenderMeshGuard, CountsBeyondTheHostMeshAreRefused) {
    resetSettingsToDefaults();
    SimSettings& s = simSettings();
    // INT_MAX vertices and faces is still accepted: the limit is the host mesh's int count itself.
    EXPECT_TRUE(fitsHostMesh(s, INT_MAX, INT_MAX, true));
    // 200 million icosahedra: 2.4 billion vertices.
    EXPECT_FALSE(fitsHostMesh(s, 200000000LL * 12, 200000000LL * 20, true));
    EXPECT_EQ(kfx::os::fieldToUtf8(s.renderMeshText),
              "MESH: 2400000000 vertices and 4000000000 faces are more than a mesh holds (2147483647). Lower "
              "Render particles, or use the tetra dot.");
    // The last argument false selects the viewport, so the message names the viewport's particle
    // count instead of the render one.
    EXPECT_FALSE(fitsHostMesh(s, 10, 3000000000LL, false));
    EXPECT_NE(kfx::os::fieldToUtf8(s.renderMeshText).find("Lower Viewport particles"), std::string::npos);
}

TEST_F(ParticleMeshTest, ARenderMeshBeyondTheFreeMemoryIsNotBuilt) {
    SimSettings& s = simSettings();
    s.colorBySpeed = 1;
    std::vector<float4> particles;
    for (int i = 0; i < 10000; ++i)
        particles.push_back({float(i % 100), float(i / 100), 0.0f, 0.5f});
    stage(particles, std::vector<float4>(particles.size(), float4{1, 0, 0, 0.5f}), {});
    const EventCapture events;
    // Geometry 2.8 MB, with channels 7.6 MB.
    kfx::win32::setMemoryFigures(64 * kGiB, 1 << 20);
    build(true);
    EXPECT_EQ(mesh().numVerts, 0);
    EXPECT_EQ(mesh().numFaces, 0);
    EXPECT_EQ(meshText().rfind("RENDER: 0.0 GB needed but only 0.0 GB free EVEN WITHOUT channels.", 0), 0u);
    const std::vector<EventEntry> logged = events.logged();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().level, kEventWarn);
    EXPECT_EQ(std::string(logged.back().message).rfind("RENDER: 0.0 GB needed", 0), 0u);

    // 4 MiB free holds the 2.8 MB of geometry but not the 7.6 MB with channels. The tetrahedra are
    // built without colours or channel 1.
    kfx::win32::setMemoryFigures(64 * kGiB, 4 << 20);
    build(true);
    EXPECT_EQ(mesh().numVerts, 40000) << "the geometry fits";
    EXPECT_EQ(mesh().numCVerts, 0) << "the colours were dropped";
    EXPECT_FALSE(mesh().mapSupport(1));
    EXPECT_EQ(meshText().rfind("RENDER: dropped vertex color + velocity channel", 0), 0u);

    // The same number of records as icosahedral spray beside tetrahedral liquid: counted as liquid solids
    // they would fit, but the mesh sized for them would not.
    s.psSprayShape = 2;
    std::vector<float4> spray;
    for (int j = 0; j < 10000; ++j)
        spray.push_back({float(j % 100), float(j / 100), 0.0f, 1.5f});
    stage({}, {}, spray);
    kfx::win32::setMemoryFigures(64 * kGiB, 8 << 20);
    build(true);
    EXPECT_EQ(mesh().numVerts, 0);
    EXPECT_EQ(meshText().rfind("RENDER: 0.0 GB needed but only 0.0 GB free EVEN WITHOUT channels.", 0), 0u);
    // 30.8 MB for 10000 icosahedra is well above the 8 MiB free, whereas 10000 tetrahedra would
    // need only 7.6 MB. The estimate must use each record's own solid.
    EXPECT_NEAR(simSettings().renderMeshGB * 1073741824.0f, 30.8e6f, 1e3f) << "the sized mesh with channels";
}

} // namespace
