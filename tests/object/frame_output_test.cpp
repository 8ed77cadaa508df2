// The output assembly of a live frame: drawn counts and colour channels, the velocity map channel, the
// blocked cube, the OBJ export request's file names and messages, and a whole frame over a solver with a
// block of moving particles (surface with velocities, or the placeholder without a surface).
#include "fluid_test_support.h"

#include "object/output/frame_output.h"
#include "object/output/frame_output_export.h"
#include "object/output/frame_output_sample.h"
#include "object/output/frame_output_velocity.h"
#include "platform/os/text.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"

#include <map>
#include <vector>

namespace {

// One row of the drawnParticleCount table: the display settings, the live particle count and
// whether a render is running, then the count expected back and the cloudStride expected
// afterwards.
struct DrawnCase {
    const char* name;
    int displayMax, renderMax, flatMode, dotCloud, cloudCeiling;
    int live;
    bool rendering;
    int drawn;
    int cloudStride; // -1: not written
};

// Each row starts from default settings, so only the listed modes differ. Worked rows: a
// displayMax of 50 still gives the floor of 1000. Flat mode also gives 1000 in the viewport. While
// rendering, a renderMax of 0 or one above live gives every live particle (5,000,000). A dot cloud
// over 10,000,000 live stops at 4,000,000 with stride 1. An empty pool falls back to displayMax
// and sets stride 0.
TEST(FrameOutputSample, DrawnCountFollowsTheModes) {
    const DrawnCase cases[] = {
        {"viewport: displayMax below the floor", 50, 0, 0, 0, 0, 5000, false, 1000, -1},
        {"viewport: displayMax", 150000, 0, 0, 0, 0, 5000, false, 150000, -1},
        {"flat mode still draws the floor", 150000, 0, 1, 0, 0, 5000, false, 1000, -1},
        {"rendering: renderMax 0 draws every live particle", 150000, 0, 0, 0, 0, 5000000, true, 5000000, -1},
        {"rendering: renderMax above live draws live", 150000, 9000000, 0, 0, 0, 5000000, true, 5000000, -1},
        {"rendering: renderMax", 150000, 20000, 1, 0, 0, 5000000, true, 20000, -1},
        {"dot cloud up to the default ceiling", 150000, 0, 0, 1, 0, 10000000, false, 4000000, 1},
        {"dot cloud ceiling raised to 100,000", 150000, 0, 0, 1, 50000, 10000000, false, 100000, 1},
        {"dot cloud below the ceiling", 150000, 0, 0, 1, 0, 2000000, false, 2000000, 0},
        {"dot cloud of an empty pool", 150000, 0, 0, 1, 0, 0, false, 150000, 0},
    };
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsToDefaults();
        SimSettings& s = simSettings();
        s.displayMax = c.displayMax, s.renderMax = c.renderMax, s.flatMode = c.flatMode,
        s.dotCloud = c.dotCloud;
        s.cloudCeiling = c.cloudCeiling;
        // Setting -1 before the call lets the test tell whether drawnParticleCount wrote
        // cloudStride. Only the dot-cloud rows expect it to be overwritten.
        s.cloudStride = -1;
        EXPECT_EQ(drawnParticleCount(s, c.live, c.rendering), c.drawn);
        EXPECT_EQ(s.cloudStride, c.cloudStride);
    }
}

// The rows fix the order of precedence. An active debug channel in range comes first, then
// temperature, then speed, then the debug channel. Speed is also the fallback and returns channel
// 0. Channel 4 is accepted, while 5 as the active channel and 7 as the debug channel are rejected.
TEST(FrameOutputSample, ColourChannelChoice) {
    struct Case {
        const char* name;
        int active, debug;
        bool speed, temperature;
        int channel;
    };
    const Case cases[] = {
        {"an active debug channel wins over speed", 2, 0, true, false, 2},
        {"temperature before speed", -1, 0, true, true, 1},
        {"speed", -1, 3, true, false, 0},
        {"the debug channel", -1, 3, false, false, 3},
        {"an invalid debug channel gives speed", -1, 7, false, false, 0},
        {"an invalid active channel is passed over", 5, 4, false, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsToDefaults();
        SimSettings& s = simSettings();
        s.activeDebugChannel = c.active, s.debugChannel = c.debug;
        s.colorBySpeed = c.speed, s.colorByTemperature = c.temperature;
        EXPECT_EQ(displayColorChannel(s), c.channel);
    }
}

// Two triangles over a 12 x 12 x 12 grid of cell 1; particles in two regions with different velocities.
TEST(FrameOutputVelocity, ChannelHoldsTheLocalVelocity) {
    // The grid spans 0 to 12 on each axis with cell size 1. Vertices 0 to 2 lie inside the
    // particle block, which spans 0.25 to 5.75. Vertex 3 at 10.5 lies far outside it. Channel 2 is
    // given support beforehand so the test can check that writing channel 1 leaves it in place.
    const GridP grid{12, 12, 12, 1.0f, 0.0f, 0.0f, 0.0f};
    Mesh mesh;
    mesh.setNumVerts(4);
    mesh.setVert(0, 1.5f, 1.5f, 1.5f);
    mesh.setVert(1, 4.5f, 1.5f, 1.5f);
    mesh.setVert(2, 1.5f, 4.5f, 1.5f);
    mesh.setVert(3, 10.5f, 10.5f, 10.5f);
    mesh.setNumFaces(2);
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[1].setVerts(1, 3, 2);
    mesh.setNumMaps(3);
    mesh.setMapSupport(2);
    std::vector<float4> particles, velocities;
    // This places 12 particles per axis at a spacing of 0.5, 1728 in all. All of them get the same
    // velocity. Only its x, y and z are expected in the channel; the fourth component is not.
    for (float x = 0.25f; x < 6.0f; x += 0.5f)
        for (float y = 0.25f; y < 6.0f; y += 0.5f)
            for (float z = 0.25f; z < 6.0f; z += 0.5f) {
                particles.push_back(float4{x, y, z, 0.0f});
                velocities.push_back(float4{3.0f, -1.0f, 0.5f, 0.7f});
            }
    writeVelocityChannel(mesh, grid, particles.data(), velocities.data(), int(particles.size()));

    ASSERT_TRUE(mesh.mapSupport(1));
    EXPECT_TRUE(mesh.mapSupport(2)) << "the surface build's channels stay";
    // Channel 1 must hold one map vertex per mesh vertex. Its map faces must repeat the geometry
    // faces index for index, which the loop below checks.
    ASSERT_EQ(mesh.getNumMapVerts(1), 4);
    ASSERT_EQ(mesh.Map(1).getNumFaces(), 2);
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(mesh.mapFaces(1)[f].t[c], mesh.faces[f].v[c]);
    // Vertices 0 to 2 sit among particles, so each should read the shared velocity within 1e-5.
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(mesh.mapVerts(1)[v].Equals(Point3(3.0f, -1.0f, 0.5f), 1e-5f)) << v;
    EXPECT_EQ(mesh.mapVerts(1)[3], Point3(0.0f, 0.0f, 0.0f)) << "no particle in any of its eight boxes";
}

struct NameCase {
    const char* path;
    int id;
    const char* expected;
};

// The rows show the naming rules. The suffix is "_id" plus id + 1. ".obj" is added when the file
// name has no extension. A dot in a directory name is not taken as the extension. Only the last
// dot of the file name splits it, so "sea.final.obj" with id 1 becomes "sea.final_id2.obj". The
// extension keeps its case.
TEST(FrameOutputExport, SplitNamesTakeTheExtensionFromTheFileName) {
    const NameCase cases[] = {
        {"C:\\out\\sea.obj", 0, "C:\\out\\sea_id1.obj"},
        {"C:\\out\\sea.obj", 2, "C:\\out\\sea_id3.obj"},
        {"C:\\out\\sea", 2, "C:\\out\\sea_id3.obj"},
        {"C:\\out.v2\\sea", 0, "C:\\out.v2\\sea_id1.obj"},
        {"/tmp/run.7/sea.final.obj", 1, "/tmp/run.7/sea.final_id2.obj"},
        {"/tmp/run.7/sea", 1, "/tmp/run.7/sea_id2.obj"},
        {"sea.OBJ", 15, "sea_id16.OBJ"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(substanceExportPath(c.path, c.id), c.expected) << c.path;
    // A 300-character name is expected to come back as an empty string rather than a shortened
    // path.
    EXPECT_EQ(substanceExportPath(std::string(300, 'a') + ".obj", 3), "") << "never written under a cut name";
}

// A fake writer that records its calls and writes `faces[id]` faces.
std::vector<std::pair<std::string, int>> exported;
// This is the number of faces the fake writer reports for each material id.
std::map<int, int> facesPerId;
// The fake writer records each call's path and id. Its result comes from facesPerId, and an id not
// in the map gives 0 because operator[] inserts a zero entry.
int recordExport(const Mesh&, const std::string& path, int id, std::string*) {
    exported.emplace_back(path, id);
    return facesPerId[id];
}

// Request 1 exports the surface per material id, and request 2 exports the foam mesh as id 16.
// With one substance, the file goes to the path itself under that id. With none, one call is still
// made with id 0. With two, each id gets a suffixed file and the message sums the faces, 10 + 7 =
// 17. Every foam row calls the writer once, and the message then depends on meshFoamLayer and on
// the returned face count.
TEST(FrameOutputExport, RequestsRunOnceWithTheirMessage) {
    struct Case {
        const char* name;
        int request;
        std::map<int, int> passCounts; // material id -> faces of the last surface
        std::map<int, int> written;    // what the writer manages per id
        bool foamLayer;
        std::vector<std::pair<std::string, int>> files;
        const char* message;
    };
    const Case cases[] = {
        {"one substance: id 3 to the path itself",
         1,
         {{3, 40}},
         {{3, 40}},
         false,
         {{"/x/sea.obj", 3}},
         "export: OK - 40 faces"},
        {"no faces", 1, {}, {}, false, {{"/x/sea.obj", 0}}, "export: FAILED (0 faces)"},
        {"two substances: a file each",
         1,
         {{0, 10}, {2, 7}},
         {{0, 10}, {2, 7}},
         false,
         {{"/x/sea_id1.obj", 0}, {"/x/sea_id3.obj", 2}},
         "export: OK - 2 substances, 17 faces, one file each (_id2, _id3, ...)"},
        {"two substances, nothing written",
         1,
         {{0, 10}, {2, 7}},
         {},
         false,
         {{"/x/sea_id1.obj", 0}, {"/x/sea_id3.obj", 2}},
         "export: FAILED (0 faces)"},
        {"foam shell", 2, {}, {{16, 9}}, true, {{"/x/sea.obj", 16}}, "export: OK - 9 foam faces"},
        {"foam shell off",
         2,
         {},
         {},
         false,
         {{"/x/sea.obj", 16}},
         "export: no foam mesh - turn FOAM SHELL on first"},
        {"foam shell on but empty", 2, {}, {}, true, {{"/x/sea.obj", 16}}, "export: FAILED (0 foam faces)"},
    };
    // A single empty mesh serves every case, since the fake writer never reads it.
    const Mesh mesh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetSettingsToDefaults();
        SimSettings& s = simSettings();
        s.objExportRequest = c.request;
        // The path is set again for each case because a finished request clears it, as the check
        // on objExportPath[0] below shows.
        kfx::os::copyCut(s.objExportPath, std::string_view("/x/sea.obj"));
        for (const auto& [id, faces] : c.passCounts)
            s.substancePassCounts[id] = faces;
        s.meshFoamLayer = c.foamLayer;
        exported.clear();
        facesPerId = c.written;
        runObjExportRequest(mesh, s, recordExport);
        EXPECT_EQ(exported, c.files);
        EXPECT_EQ(kfx::os::fieldToUtf8(s.noticeText), c.message);
        // After one run, both the request and the path must be cleared.
        EXPECT_EQ(s.objExportRequest, 0);
        EXPECT_EQ(s.objExportPath[0], u'\0');
        // A second call with the cleared request must not reach the writer at all.
        exported.clear();
        runObjExportRequest(mesh, s, recordExport);
        EXPECT_TRUE(exported.empty()) << "a request runs once";
    }
}

} // namespace

class FrameOutputTest : public FluidSceneTest {
protected:
    // The solver is released and the simulated device reset both before and after each test. This
    // keeps one test's solver and device state from reaching the next.
    void SetUp() override {
        FluidSceneTest::SetUp();
        releaseSolver();
        kfxsim::resetDevice();
    }
    void TearDown() override {
        releaseSolver();
        kfxsim::resetDevice();
        FluidSceneTest::TearDown();
    }
    // A solver over the object's grid holding a block of particles that all move at `velocity`.
    void startWithBlock(KestrineFluidObject& object, const float4& velocity) {
        // The grid of 16 cells at 0.1 spans 0 to 1.6 on each axis. The block fills 0.35 to under
        // 1.2 in x and y and 0.35 to under 0.9 in z, at a spacing of 0.05, well within the
        // 40,000-particle limit.
        SolverConfig config{};
        config.grid = GridP{16, 16, 16, 0.1f, 0.0f, 0.0f, 0.0f};
        config.maxParticles = 40000;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        object.builtGrid = config;
        std::vector<float4> positions;
        for (float z = 0.35f; z < 0.9f; z += 0.05f)
            for (float y = 0.35f; y < 1.2f; y += 0.05f)
                for (float x = 0.35f; x < 1.2f; x += 0.05f)
                    positions.push_back(float4{x, y, z, 0.0f});
        // Each particle is given the same velocity, so any surface vertex that carries a velocity
        // can be compared with this one value.
        ASSERT_TRUE(uploadParticles(positions.data(), std::vector<float4>(positions.size(), velocity).data(),
                                    int(positions.size()), nullptr));
        // This confirms that the solver took every uploaded particle.
        ASSERT_EQ(getParticleCount(), int(positions.size()));
    }
};

TEST_F(FrameOutputTest, SurfaceCarriesTheParticleVelocities) {
    KestrineFluidObject* object = createFluid();
    SimSettings& s = simSettings();
    s.surfaceMesh = 1;
    const float4 velocity{12.0f, -3.0f, 0.0f, 0.25f};
    startWithBlock(*object, velocity);
    assembleFrameOutput(*object, 0);

    const Mesh& mesh = object->mesh;
    ASSERT_GT(mesh.numFaces, 100);
    // Each shown particle adds four faces, one tetrahedron, on top of the surface's meshTriangles.
    EXPECT_EQ(s.meshTriangles + 4 * object->displayCount, mesh.numFaces)
        << "a tetrahedron per shown particle";
    EXPECT_EQ(object->displayCount, getParticleCount());
    EXPECT_EQ(s.shownParticles, getParticleCount());
    EXPECT_EQ(s.minDrawn, getParticleCount());
    // The test expects the recorded surface time to be no less than the velocity channel's time.
    EXPECT_GE(s.surfaceMs, s.velocityChannelMs);
    EXPECT_EQ(s.displayPathFlags, 16 | 0x40) << "the sample's colours were measured, its particles shown";
    // With default settings the colour text is expected to begin with the speed channel's label.
    EXPECT_EQ(kfx::os::fieldToUtf8(s.colorText).substr(0, 11), "color: spd ");
    ASSERT_TRUE(mesh.mapSupport(1));
    // The surface's own vertices come first; the tetrahedra after them.
    const int surfaceVertices = mesh.numVerts - 4 * object->displayCount;
    int carried = 0;
    for (int v = 0; v < surfaceVertices; ++v) {
        // mapVerts is reached through a non-const Mesh, so the const reference is cast.
        const Point3 value = const_cast<Mesh&>(mesh).mapVerts(1)[v];
        // A zero value is skipped, as for a vertex with no particle nearby. At least 90 % of the
        // surface vertices, computed as surfaceVertices * 9 / 10 in integer division, must carry
        // the uploaded velocity.
        if (value == Point3(0.0f, 0.0f, 0.0f)) continue;
        EXPECT_TRUE(value.Equals(Point3(velocity.x, velocity.y, velocity.z), 1e-4f)) << v;
        ++carried;
    }
    EXPECT_GT(carried, surfaceVertices * 9 / 10);
    object->DeleteThis();
}

// With surfaceMesh off, the mesh stays the 8-vertex, 2-face placeholder, yet the particles are
// still counted as displayed.
TEST_F(FrameOutputTest, WithoutASurfaceThePlaceholderStands) {
    KestrineFluidObject* object = createFluid();
    simSettings().surfaceMesh = 0;
    startWithBlock(*object, float4{1.0f, 0.0f, 0.0f, 0.5f});
    assembleFrameOutput(*object, 0);
    EXPECT_EQ(object->mesh.numVerts, 8);
    EXPECT_EQ(object->mesh.numFaces, 2);
    EXPECT_EQ(object->displayCount, getParticleCount()) << "the points are still sampled";
    object->DeleteThis();
}

// The blocked cube: 8 corners of a 20-unit cube on the pivot, 12 outward faces, and the reason.
TEST_F(FrameOutputTest, BlockedOutputShowsTheReason) {
    // Two kinds of block are tested. In the first there is no device. In the second a device is
    // present but the solver refuses a grid with nx 0, and the status text repeats the refused
    // grid's dimensions, cell size and capacities.
    struct Case {
        const char* name;
        bool device;
        const char* status;
    };
    const Case cases[] = {
        {"no device", false, "blocked: no CUDA device"},
        {"a refused grid", true,
         "blocked: cannot build a 0x4x4 grid of cell size 1 with 100 particles and 0 "
         "whitewater slots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The device is checked once per process; the check is made again here.
        kfxsim::setDevicePresent(c.device);
        FluidCuda::g_solver.deviceChecked = false;
        FluidCuda::g_solver.devicePresent = false;
        SolverConfig refused{};
        refused.grid = GridP{0, 4, 4, 1.0f, 0.0f, 0.0f, 0.0f};
        refused.maxParticles = 100;
        // The result is ignored on purpose. The refused setup leaves behind the reason that
        // showBlockedOutput reports.
        setupSolver(refused);
        SimSettings& s = simSettings();
        // A nonzero value lets the test check that showBlockedOutput resets the simulated count to
        // 0.
        s.simulatedParticles = 77;
        Mesh mesh;
        showBlockedOutput(mesh, s);
        EXPECT_EQ(kfx::os::fieldToUtf8(s.statusText), c.status);
        EXPECT_EQ(s.simulatedParticles, 0);
        ASSERT_EQ(mesh.numVerts, 8);
        ASSERT_EQ(mesh.numFaces, 12);
        // This sums the signed volume a · (b × d) / 6 over the faces, where % is the dot product
        // and ^ the cross product. A closed, outward-wound 20-unit cube gives +8000. An inward
        // winding would give -8000, and a gap would give some other value.
        double volume = 0.0;
        for (int f = 0; f < 12; ++f) {
            const Point3 &a = mesh.verts[mesh.faces[f].v[0]], &b = mesh.verts[mesh.faces[f].v[1]],
                         &d = mesh.verts[mesh.faces[f].v[2]];
            volume += double(a % (b ^ d)) / 6.0;
            // All three edges of every face must be visible.
            EXPECT_EQ(mesh.faces[f].getEdgeVis(0) + mesh.faces[f].getEdgeVis(1) + mesh.faces[f].getEdgeVis(2),
                      3);
        }
        EXPECT_NEAR(volume, 8000.0, 1e-3) << "closed and wound outward";
        // The cube is centred on the pivot in x and y and stands on it in z.
        const Box3 box = mesh.getBoundingBox();
        EXPECT_EQ(box.Min(), Point3(-10.0f, -10.0f, 0.0f));
        EXPECT_EQ(box.Max(), Point3(10.0f, 10.0f, 20.0f));
    }
    // The device is marked present again and the check cleared, so later tests find a device.
    kfxsim::setDevicePresent(true);
    FluidCuda::g_solver.deviceChecked = false;
    FluidCuda::g_solver.devicePresent = false;
}
