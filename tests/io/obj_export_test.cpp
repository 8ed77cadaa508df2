// The OBJ export: files read back by tinyobjloader equal the mesh's faces of one material id, the request
// splits several substances into one file per id (a dot in a folder is no extension), every outcome is
// reported once, and a failed write leaves the previous file whole.
#include "io/obj_export.h"
#include "object/output/frame_output_export.h"
#include "tests/file_text.h"
#include "tests/object/event_capture.h"
#include "tests/write_failures.h"
#include "tests/write_targets.h"

#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <mesh.h>
#include <tiny_obj_loader.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A strip of triangles over a 2 x n grid of vertices, face i of material ids[i]; vertex 0 unused so that
// the renumbering shows.
Mesh stripMesh(const std::vector<int>& ids) {
    Mesh mesh;
    const int n = int(ids.size());
    mesh.setNumVerts(2 * (n + 2) + 1);
    mesh.setVert(0, Point3(99.0f, 99.0f, 99.0f));
    for (int i = 0; i < n + 2; ++i) {
        mesh.setVert(1 + 2 * i, Point3(float(i), 0.0f, 0.25f * float(i)));
        mesh.setVert(2 + 2 * i, Point3(float(i), 1.0f, -0.5f));
    }
    mesh.setNumFaces(n);
    for (int f = 0; f < n; ++f) {
        const int a = 1 + 2 * (f / 2), flip = f % 2;
        mesh.faces[f].setVerts(a + flip, a + 2, a + 1 + 2 * flip);
        mesh.faces[f].setMatID(MtlID(ids[std::size_t(f)]));
    }
    return mesh;
}

// The file's triangles as positions, compared with the mesh's faces of `id` in mesh order.
void expectSameFaces(const fs::path& file, const Mesh& mesh, int id) {
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(file.string())) << reader.Error();
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    ASSERT_EQ(reader.GetShapes().size(), 1u);
    const std::vector<tinyobj::index_t>& indices = reader.GetShapes()[0].mesh.indices;
    std::size_t corner = 0;
    for (int f = 0; f < mesh.numFaces; ++f) {
        if (mesh.faces[f].getMatID() != id) continue;
        for (int c = 0; c < 3; ++c, ++corner) {
            ASSERT_LT(corner, indices.size());
            const Point3& p = mesh.verts[mesh.faces[f].v[c]];
            const int v = indices[corner].vertex_index;
            EXPECT_FLOAT_EQ(attrib.vertices[3 * std::size_t(v)], p.x);
            EXPECT_FLOAT_EQ(attrib.vertices[3 * std::size_t(v) + 1], p.y);
            EXPECT_FLOAT_EQ(attrib.vertices[3 * std::size_t(v) + 2], p.z);
        }
    }
    EXPECT_EQ(corner, indices.size());
}

class ObjExportTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        resetSettingsToDefaults();
        folder = fs::temp_directory_path() / ("kfx_obj_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        resetSettingsToDefaults();
        fs::remove_all(folder);
    }
    // Runs a request against the mesh and returns the notice it left.
    std::string request(const Mesh& mesh, int kind, const fs::path& path) {
        SimSettings& s = simSettings();
        s.objExportRequest = kind;
        kfx::os::copyCut(s.objExportPath, std::string_view(path.string()));
        runObjExportRequest(mesh, s, exportObj);
        EXPECT_EQ(s.objExportRequest, 0);
        EXPECT_EQ(s.objExportPath[0], u'\0');
        return kfx::os::fieldToUtf8(s.noticeText);
    }
};

TEST_F(ObjExportTest, ASingleTriangleIsWrittenExactly) {
    Mesh mesh;
    mesh.setNumVerts(3);
    mesh.setVert(0, Point3(0.0f, 0.0f, 0.0f));
    mesh.setVert(1, Point3(1.5f, 0.0f, -2.0f));
    mesh.setVert(2, Point3(0.0f, 1.0f, 1e-7f));
    mesh.setNumFaces(1);
    mesh.faces[0].setVerts(0, 1, 2);
    EXPECT_EQ(exportObj(mesh, (folder / "one.obj").string(), 0), 1);
    EXPECT_EQ(fileText(folder / "one.obj"), "# KestrineFluid water surface export\no KF_Domain\n"
                                            "v 0.000000 0.000000 0.000000\nv 1.500000 0.000000 -2.000000\n"
                                            "v 0.000000 1.000000 0.000000\nf 1 2 3\n");
}

TEST_F(ObjExportTest, FilesReadBackAsTheMeshFacesOfTheirMaterial) {
    const Mesh mesh = stripMesh({0, 2, 0, 16, 2, 0, 16});
    EXPECT_EQ(exportObj(mesh, (folder / "water.obj").string(), 0), 3);
    expectSameFaces(folder / "water.obj", mesh, 0);
    EXPECT_EQ(exportObj(mesh, (folder / "foam.obj").string(), 16), 2);
    expectSameFaces(folder / "foam.obj", mesh, 16);
    EXPECT_EQ(fileText(folder / "foam.obj").rfind("# KestrineFluid foam shell export\no KF_Foam\n", 0), 0u);
    // Nothing to write: no file.
    EXPECT_EQ(exportObj(mesh, (folder / "none.obj").string(), 5), 0);
    EXPECT_EQ(exportObj(stripMesh({}), (folder / "empty.obj").string(), 0), 0);
    EXPECT_FALSE(fs::exists(folder / "none.obj"));
    EXPECT_FALSE(fs::exists(folder / "empty.obj"));
}

TEST_F(ObjExportTest, WaterRequestsWriteOneFileOrOneFilePerSubstance) {
    const Mesh mesh = stripMesh({0, 2, 0, 2, 3});
    SimSettings& s = simSettings();
    struct Case {
        const char* name;
        std::vector<int> counted; // material ids with faces in the last surface
        std::string path;
        std::vector<std::pair<std::string, int>> files; // file and material id
        std::string notice;
    };
    const Case cases[] = {
        {"only id 3: no split", {3}, "a/only.obj", {{"a/only.obj", 3}}, "export: OK - 1 faces"},
        {"ids 0 and 2",
         {0, 2},
         "b/stem.obj",
         {{"b/stem_id1.obj", 0}, {"b/stem_id3.obj", 2}},
         "export: OK - 2 substances, 4 faces, one file each (_id2, _id3, ...)"},
        {"no extension",
         {0, 2},
         "c/stem",
         {{"c/stem_id1.obj", 0}, {"c/stem_id3.obj", 2}},
         "export: OK - 2 substances, 4 faces, one file each (_id2, _id3, ...)"},
        {"a dot in the folder only",
         {2, 3},
         "d.v2/water",
         {{"d.v2/water_id3.obj", 2}, {"d.v2/water_id4.obj", 3}},
         "export: OK - 2 substances, 3 faces, one file each (_id2, _id3, ...)"},
        {"no substance counted: id 0", {}, "e/water.obj", {{"e/water.obj", 0}}, "export: OK - 2 faces"},
        {"the counted id has no faces", {5}, "f/none.obj", {}, "export: FAILED (0 faces)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder / fs::path(c.path).parent_path());
        std::fill(std::begin(s.substancePassCounts), std::end(s.substancePassCounts), 0);
        for (int id : c.counted)
            s.substancePassCounts[id] = 1;
        EXPECT_EQ(request(mesh, 1, folder / c.path), c.notice);
        for (const auto& [file, id] : c.files)
            expectSameFaces(folder / file, mesh, id);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / fs::path(c.path).parent_path()),
                                fs::directory_iterator()),
                  std::ptrdiff_t(c.files.size()));
    }
}

TEST_F(ObjExportTest, FoamRequestsReportTheShellOrTheHint) {
    const Mesh mesh = stripMesh({0, 16});
    SimSettings& s = simSettings();
    EXPECT_EQ(request(mesh, 2, folder / "foam.obj"), "export: OK - 1 foam faces");
    const Mesh noFoam = stripMesh({0, 0});
    s.meshFoamLayer = 0;
    EXPECT_EQ(request(noFoam, 2, folder / "x.obj"), "export: no foam mesh - turn FOAM SHELL on first");
    s.meshFoamLayer = 1;
    EXPECT_EQ(request(noFoam, 2, folder / "x.obj"), "export: FAILED (0 foam faces)");
    EXPECT_FALSE(fs::exists(folder / "x.obj"));
}

// Every target a user may answer the export's dialog with (tests/write_targets.h): what cannot be written -
// a folder, a pipe, a device, a read-only file whose replacement was confirmed - fails the request with the
// notice and is said as an error with the reason, which the notice line has no room for.
TEST_F(ObjExportTest, ARequestThatCannotWriteItsFileSaysWhy) {
    write_targets::expectEveryTargetHandled(
        "OBJ export request", [this](const std::string& path, std::string& error) {
            const EventCapture capture;
            const std::string notice = request(stripMesh({0, 0}), 1, path);
            for (const EventEntry& e : capture.logged())
                if (std::string(e.tag) == "export" && e.level == kEventError) error += e.message;
            EXPECT_EQ(notice == "export: FAILED (0 faces)", !error.empty()) << notice << " / " << error;
            return notice == "export: OK - 2 faces";
        });
}

TEST_F(ObjExportTest, AFailedWriteReportsFailureAndKeepsThePreviousFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Mesh mesh = stripMesh({0, 0});
    const fs::path target = folder / "keep.obj";
    ASSERT_EQ(exportObj(mesh, target.string(), 0), 2);
    const std::string good = fileText(target);
    // The disk is full: every write fails at the flush.
    EXPECT_EXIT(
        underFileSizeLimit(0, folder,
                           [&]() -> const char* {
                               if (request(stripMesh({0, 0, 0}), 1, target) != "export: FAILED (0 faces)")
                                   return "the export did not report its failure";
                               if (fileText(target) != good) return "the previous file was damaged";
                               if (!temporaryFilesIn(folder).empty()) return "a temporary file was left";
                               return nullptr;
                           }),
        ::testing::ExitedWithCode(0), "");
    // A folder that does not exist.
    EXPECT_EQ(request(mesh, 1, folder / "gone" / "x.obj"), "export: FAILED (0 faces)");
}

} // namespace
