// kfx's OBJ writer: the text is what printf's "%.6f" and "%u" make of every number, also across the blocks
// the writer gathers lines in, with and without texture coordinates, and a failed write keeps the last good
// file.
#include "obj_mesh.h"

#include "tests/file_text.h"
#include "tests/write_failures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Numbers whose printed form is easy to get wrong: signed zeros and values that round to them, halfway
// digits, large and tiny magnitudes, infinities and NaN.
const float kAwkwardValues[] = {0.0f,
                                -0.0f,
                                -1e-7f,
                                5e-7f,
                                -5e-7f,
                                0.1f,
                                2.5e-6f,
                                1.0f / 3,
                                -123456.789f,
                                16777216.0f,
                                1e30f,
                                -3.4e38f,
                                1e-30f,
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};

std::string printed(const char* format, double a, double b, double c = 0.0) {
    char line[1200];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

// n vertices cycling through the awkward values, a fan of faces over them, texture coordinates if asked.
Mesh awkwardMesh(int n, bool uvs) {
    constexpr int kValues = int(std::size(kAwkwardValues));
    Mesh mesh;
    mesh.setNumVerts(n);
    for (int v = 0; v < n; ++v)
        mesh.setVert(v, Point3(kAwkwardValues[v % kValues], kAwkwardValues[(v + 5) % kValues],
                               kAwkwardValues[(v + 11) % kValues] + float(v)));
    mesh.setNumFaces(n - 2);
    for (int f = 0; f < n - 2; ++f)
        mesh.faces[f].setVerts(0, f + 1, f + 2);
    if (uvs) {
        mesh.setMapSupport(1);
        mesh.setNumMapVerts(1, n);
        mesh.setNumMapFaces(1, n - 2);
        for (int v = 0; v < n; ++v)
            mesh.setMapVert(1, v, UVVert(kAwkwardValues[(v + 3) % kValues], 0.001f * float(v), 0.0f));
        for (int f = 0; f < n - 2; ++f)
            mesh.mapFaces(1)[f].setTVerts(f + 2, f, f + 1);
    }
    return mesh;
}

// The file as the writer's format promises it, line by line through printf.
std::string expectedText(Mesh& mesh, bool uvs) {
    std::string text =
        "# " + std::to_string(mesh.numVerts) + " vertices, " + std::to_string(mesh.numFaces) + " faces\n";
    for (int v = 0; v < mesh.numVerts; ++v)
        text += printed("v %.6f %.6f %.6f\n", mesh.verts[v].x, mesh.verts[v].y, mesh.verts[v].z);
    if (uvs)
        for (int v = 0; v < mesh.Map(1).vnum; ++v)
            text += printed("vt %.6f %.6f\n", mesh.Map(1).tv[v].x, mesh.Map(1).tv[v].y);
    for (int f = 0; f < mesh.numFaces; ++f) {
        char line[96];
        const DWORD* v = mesh.faces[f].v;
        const DWORD* t = uvs ? mesh.Map(1).tf[f].t : nullptr;
        if (uvs)
            std::snprintf(line, sizeof line, "f %u/%u %u/%u %u/%u\n", v[0] + 1, t[0] + 1, v[1] + 1, t[1] + 1,
                          v[2] + 1, t[2] + 1);
        else
            std::snprintf(line, sizeof line, "f %u %u %u\n", v[0] + 1, v[1] + 1, v[2] + 1);
        text += line;
    }
    return text;
}

class ObjMeshWriteTest : public ::testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kfx_obj_mesh_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(ObjMeshWriteTest, TextIsWhatPrintfMakesOfEveryNumber) {
    struct Case {
        const char* name;
        int vertices;
        bool uvs;
    };
    const Case cases[] = {
        {"one triangle", 3, false},
        {"one triangle with texture coordinates", 3, true},
        {"several blocks of text", 60000, false},
        {"several blocks with texture coordinates", 40000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = awkwardMesh(c.vertices, c.uvs);
        const fs::path path = folder / "mesh.obj";
        std::string error;
        ASSERT_TRUE(kfx::host::writeObjMesh(path.string(), mesh, error)) << error;
        EXPECT_EQ(fileText(path), expectedText(mesh, c.uvs));
        EXPECT_TRUE(temporaryFilesIn(folder).empty());
    }
}

TEST_F(ObjMeshWriteTest, AFailedWriteKeepsTheLastGoodFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path path = folder / "keep.obj";
    Mesh small = awkwardMesh(3, false);
    std::string error;
    ASSERT_TRUE(kfx::host::writeObjMesh(path.string(), small, error)) << error;
    const std::string good = fileText(path);
    // The disk fills up after the first block of the new file.
    EXPECT_EXIT(underFileSizeLimit(64 << 10,
                                   [&]() -> const char* {
                                       Mesh large = awkwardMesh(60000, false);
                                       std::string why;
                                       if (kfx::host::writeObjMesh(path.string(), large, why))
                                           return "a failed write reported success";
                                       if (why.find("keep.obj") == std::string::npos) return "no file named";
                                       if (fileText(path) != good) return "the good file was damaged";
                                       if (!temporaryFilesIn(folder).empty())
                                           return "a temporary file was left";
                                       return nullptr;
                                   }),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
