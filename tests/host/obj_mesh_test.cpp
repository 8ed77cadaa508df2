// kfx's OBJ writer: the text is what printf's "%.6f" and "%u" make of every number, also across the pieces
// the writer formats side by side, with and without texture coordinates; what a mesh carries (material ids,
// vertex colours, all three components of map channel 1) reads back; each whitewater class's shells have a
// shade of their own in the MTL file; and a failed write keeps the last good file.
#include "material_shades.h"
#include "obj_mesh.h"
#include "platform/os/number_text.h"
#include "surface/looks/whitewater_shells.h"

#include "tests/file_text.h"
#include "tests/write_failures.h"

#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>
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

// n vertices cycling through the awkward values, a fan of faces over them in `materials` runs of material
// ids 0, 1, ..., texture coordinates if asked.
Mesh awkwardMesh(int n, bool uvs, int materials = 1) {
    constexpr int kValues = int(std::size(kAwkwardValues));
    Mesh mesh;
    mesh.setNumVerts(n);
    for (int v = 0; v < n; ++v)
        mesh.setVert(v, Point3(kAwkwardValues[v % kValues], kAwkwardValues[(v + 5) % kValues],
                               kAwkwardValues[(v + 11) % kValues] + float(v)));
    mesh.setNumFaces(n - 2);
    for (int f = 0; f < n - 2; ++f) {
        mesh.faces[f].setVerts(0, f + 1, f + 2);
        mesh.faces[f].setMatID(MtlID(std::int64_t(f) * materials / (n - 2)));
    }
    if (uvs) {
        mesh.setMapSupport(1);
        mesh.setNumMapVerts(1, n);
        mesh.setNumMapFaces(1, n - 2);
        for (int v = 0; v < n; ++v)
            mesh.setMapVert(1, v,
                            UVVert(kAwkwardValues[(v + 3) % kValues], 0.001f * float(v),
                                   kAwkwardValues[(v + 7) % kValues]));
        for (int f = 0; f < n - 2; ++f)
            mesh.mapFaces(1)[f].setTVerts(f + 2, f, f + 1);
    }
    return mesh;
}

// The file as the writer's format promises it, line by line through printf (the faces' material ids
// ascending in mesh order, as awkwardMesh makes them).
std::string expectedText(Mesh& mesh, bool uvs) {
    std::string text = "# " + std::to_string(mesh.numVerts) + " vertices, " + std::to_string(mesh.numFaces) +
                       " faces\nmtllib mesh.mtl\n";
    for (int v = 0; v < mesh.numVerts; ++v)
        text += printed("v %.6f %.6f %.6f\n", mesh.verts[v].x, mesh.verts[v].y, mesh.verts[v].z);
    if (uvs)
        for (int v = 0; v < mesh.Map(1).vnum; ++v)
            text +=
                printed("vt %.6f %.6f %.6f\n", mesh.Map(1).tv[v].x, mesh.Map(1).tv[v].y, mesh.Map(1).tv[v].z);
    for (int f = 0; f < mesh.numFaces; ++f) {
        const MtlID id = mesh.faces[f].getMatID();
        if (f == 0 || mesh.faces[f - 1].getMatID() != id) text += "usemtl id" + std::to_string(id + 1) + "\n";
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
        int materials;
    };
    const Case cases[] = {
        {"one triangle", 3, false, 1},
        {"one triangle with texture coordinates", 3, true, 1},
        {"several pieces of text", 60000, false, 1},
        {"several pieces with texture coordinates", 40000, true, 1},
        // More pieces than one round formats side by side, material groups starting inside pieces.
        {"several rounds of pieces and material groups", 300000, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = awkwardMesh(c.vertices, c.uvs, c.materials);
        const fs::path path = folder / "mesh.obj";
        std::string error;
        ASSERT_TRUE(kfx::host::writeObjMesh(path.string(), mesh, kfx::host::materialShade, error)) << error;
        EXPECT_EQ(fileText(path), expectedText(mesh, c.uvs));
        EXPECT_TRUE(temporaryFilesIn(folder).empty());
    }
}

// A float's fixed-point text, taken in integer arithmetic, is printf's "%.Nf" of it: across the whole range
// of float bit patterns (sampled), at exact ties of the last decimal (rounded to even, as printf does),
// for negative values that round to zero, and where the integer no longer holds the value.
TEST(FixedFloatText, IsWhatPrintfMakesOfTheFloat) {
    const auto expectPrintf = [](float value) {
        const auto printedAs = [](const char* format, float v) {
            char line[400];
            std::snprintf(line, sizeof line, format, double(v));
            return std::string(line);
        };
        const auto written = [value](auto decimals) {
            char text[kfx::os::kFixedFloatChars<decltype(decimals)::value>];
            return std::string(text, kfx::os::writeFixed<decltype(decimals)::value>(text, value));
        };
        const std::string six = written(std::integral_constant<int, 6>{});
        const std::string none = written(std::integral_constant<int, 0>{});
        const std::string nine = written(std::integral_constant<int, 9>{});
        EXPECT_EQ(six, printedAs("%.6f", value)) << std::hexfloat << value;
        EXPECT_EQ(none, printedAs("%.0f", value)) << std::hexfloat << value;
        EXPECT_EQ(nine, printedAs("%.9f", value)) << std::hexfloat << value;
    };
    for (const float value : kAwkwardValues)
        expectPrintf(value);
    // 2^-7 = 0.0078125 and its odd multiples sit exactly halfway between two sixth decimals; 0.5 and 2.5
    // halfway between whole numbers; 8.99e9 is near where the integer path ends.
    for (const float tie : {0.0078125f, 0.0234375f, -0.0390625f, 0.5f, 1.5f, 2.5f, -2.5f, 8.99e9f, 9.01e9f,
                            1.0e-45f, -1.0e-45f, 4.0e9f, 123.4567885f})
        expectPrintf(tie);
    std::uint32_t bits = 0x9E3779B9u;
    for (int n = 0; n < 200000; ++n) {
        bits ^= bits << 13, bits ^= bits >> 17, bits ^= bits << 5;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        expectPrintf(value);
        // Values of the size a mesh holds, where every decimal counts.
        expectPrintf(value == value ? std::fmod(value, 1000.0f) : 0.0f);
    }
}

// An OBJ file as a reader takes it: positions with their colours, three-component texture coordinates,
// and per face its corners' 0-based indices and the material in force.
struct ReadBack {
    std::string library;
    std::vector<Point3> positions, colours, uvw;
    struct Corner {
        int v = -1, t = -1;
    };
    struct Face {
        Corner corners[3];
        std::string material;
    };
    std::vector<Face> faces;
    int materialSwitches = 0;
};

ReadBack readBack(const fs::path& path) {
    ReadBack obj;
    std::istringstream lines(fileText(path));
    std::string material;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "mtllib") {
            words >> obj.library;
        } else if (tag == "v") {
            float x, y, z, r = 1.0f, g = 1.0f, b = 1.0f;
            words >> x >> y >> z;
            if (!(words >> r >> g >> b)) r = g = b = 1.0f;
            obj.positions.emplace_back(x, y, z);
            obj.colours.emplace_back(r, g, b);
        } else if (tag == "vt") {
            float u, v, w;
            words >> u >> v >> w;
            obj.uvw.emplace_back(u, v, w);
        } else if (tag == "usemtl") {
            words >> material;
            ++obj.materialSwitches;
        } else if (tag == "f") {
            ReadBack::Face face;
            face.material = material;
            for (ReadBack::Corner& corner : face.corners) {
                std::string word;
                words >> word;
                const std::size_t slash = word.find('/');
                corner.v = std::stoi(word.substr(0, slash)) - 1;
                if (slash != std::string::npos) corner.t = std::stoi(word.substr(slash + 1)) - 1;
            }
            obj.faces.push_back(face);
        }
    }
    return obj;
}

// The materials an MTL file defines, in order.
std::vector<std::string> materialsDefined(const fs::path& path) {
    std::vector<std::string> names;
    std::istringstream lines(fileText(path));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("newmtl ", 0) == 0) names.push_back(line.substr(7));
    return names;
}

// Four faces alternating between material ids 3 and 0, each vertex with a colour of its own reached through
// colour faces that do not share the geometry's indices, and map channel 1 with three distinct components
// per map vertex and map faces of their own indices.
Mesh carryingMesh() {
    Mesh mesh;
    mesh.setNumVerts(6);
    for (int v = 0; v < 6; ++v)
        mesh.setVert(v, Point3(float(v), float(v % 2), 0.5f * float(v)));
    mesh.setNumFaces(4);
    const int faces[4][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}};
    const MtlID ids[4] = {3, 0, 3, 0};
    for (int f = 0; f < 4; ++f) {
        mesh.faces[f].setVerts(faces[f][0], faces[f][1], faces[f][2]);
        mesh.faces[f].setMatID(ids[f]);
    }
    // Colour i belongs to vertex 5 - i.
    mesh.setNumVertCol(6);
    mesh.setNumVCFaces(4);
    for (int i = 0; i < 6; ++i)
        mesh.vertCol[i] = VertColor(0.1f * float(i), 1.0f - 0.1f * float(i), 0.25f);
    for (int f = 0; f < 4; ++f)
        mesh.vcFace[f].setTVerts(5 - faces[f][0], 5 - faces[f][1], 5 - faces[f][2]);
    mesh.setMapSupport(1);
    mesh.setNumMapVerts(1, 12);
    mesh.setNumMapFaces(1, 4);
    for (int t = 0; t < 12; ++t)
        mesh.setMapVert(1, t, UVVert(float(t), -2.0f * float(t), 100.0f + float(t)));
    for (int f = 0; f < 4; ++f)
        mesh.mapFaces(1)[f].setTVerts(3 * f + 2, 3 * f, 3 * f + 1);
    return mesh;
}

TEST_F(ObjMeshWriteTest, MaterialIdsColoursAndTheWholeChannelReadBack) {
    Mesh mesh = carryingMesh();
    const fs::path path = folder / "frame.obj";
    std::string error;
    ASSERT_TRUE(kfx::host::writeObjMesh(path.string(), mesh, kfx::host::materialShade, error)) << error;
    EXPECT_FALSE(fs::exists(folder / "frame.mtl.part"));

    const ReadBack obj = readBack(path);
    EXPECT_EQ(obj.library, "frame.mtl");
    EXPECT_EQ(materialsDefined(folder / "frame.mtl"), (std::vector<std::string>{"id1", "id4"}));
    ASSERT_EQ(obj.positions.size(), 6u);
    ASSERT_EQ(obj.uvw.size(), 12u);
    EXPECT_EQ(obj.materialSwitches, 2) << "one group per material id";
    // Material id 0's faces (1 and 3) come first, then id 3's (0 and 2), each group in mesh order.
    const int written[4] = {1, 3, 0, 2};
    ASSERT_EQ(obj.faces.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int f = written[i];
        const ReadBack::Face& face = obj.faces[std::size_t(i)];
        EXPECT_EQ(face.material, mesh.faces[f].getMatID() == 0 ? "id1" : "id4");
        for (int c = 0; c < 3; ++c) {
            const int v = face.corners[c].v, t = face.corners[c].t;
            ASSERT_GE(v, 0);
            ASSERT_GE(t, 0);
            EXPECT_TRUE(obj.positions[std::size_t(v)].Equals(mesh.verts[mesh.faces[f].v[c]], 1e-6f));
            EXPECT_TRUE(obj.colours[std::size_t(v)].Equals(mesh.vertCol[mesh.vcFace[f].t[c]], 1e-6f));
            EXPECT_TRUE(obj.uvw[std::size_t(t)].Equals(mesh.Map(1).tv[mesh.Map(1).tf[f].t[c]], 1e-4f));
        }
    }

    // A general OBJ reader finds the same colours and the materials through the library.
    tinyobj::ObjReader reader;
    ASSERT_TRUE(reader.ParseFromFile(path.string())) << reader.Error();
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    ASSERT_EQ(attrib.colors.size(), 18u);
    EXPECT_FLOAT_EQ(attrib.colors[3 * 5 + 0], mesh.vertCol[0].x) << "vertex 5 wears colour 0";
    ASSERT_EQ(reader.GetMaterials().size(), 2u);
    EXPECT_EQ(reader.GetMaterials()[0].name, "id1");
    ASSERT_EQ(reader.GetShapes().size(), 1u);
    EXPECT_EQ(reader.GetShapes()[0].mesh.material_ids, (std::vector<int>{0, 0, 1, 1}));
}

// The shells' ids come after the substances' sixteen: they must not take a substance's shade as the table
// repeats (smoke drawn green, mist amber). Foam, spray, bubbles and mist take the shades the whitewater
// render object's meshes give them, embers glow orange, smoke is grey, and the foam shell is foam white.
TEST(MaterialShades, EachWhitewaterClasssShellsHaveTheirOwnShade) {
    using kfx::host::materialShade;
    const auto same = [](Point3 a, Point3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const auto shellShade = [](int whitewaterClass) {
        return materialShade(static_cast<MtlID>(kWhitewaterShellMaterialId + whitewaterClass));
    };
    EXPECT_TRUE(same(materialShade(kFoamShellMaterialId), materialShade(0)));
    const std::pair<int, MtlID> asRendered[] = {{0, 0}, {1, 1}, {2, 2}, {5, 3}};
    for (const auto& [whitewaterClass, renderId] : asRendered)
        EXPECT_TRUE(same(shellShade(whitewaterClass), materialShade(renderId))) << "class " << whitewaterClass;
    const Point3 embers = shellShade(3), smoke = shellShade(4);
    EXPECT_TRUE(embers.x > 0.9f && embers.y < 0.7f * embers.x && embers.z < 0.5f * embers.y);
    EXPECT_LT(std::max({smoke.x, smoke.y, smoke.z}) - std::min({smoke.x, smoke.y, smoke.z}), 0.05f);
    for (int a = 0; a < kWhitewaterShellClasses; ++a)
        for (int b = a + 1; b < kWhitewaterShellClasses; ++b)
            EXPECT_FALSE(same(shellShade(a), shellShade(b))) << "classes " << a << " and " << b;
}

TEST_F(ObjMeshWriteTest, AMeshWithoutFacesNamesNoMaterials) {
    Mesh empty;
    const fs::path path = folder / "empty.obj";
    std::string error;
    ASSERT_TRUE(kfx::host::writeObjMesh(path.string(), empty, kfx::host::materialShade, error)) << error;
    EXPECT_EQ(fileText(path), "# 0 vertices, 0 faces\n");
    EXPECT_FALSE(fs::exists(folder / "empty.mtl"));
}

TEST_F(ObjMeshWriteTest, AFailedWriteKeepsTheLastGoodFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path path = folder / "keep.obj";
    Mesh small = awkwardMesh(3, false);
    std::string error;
    ASSERT_TRUE(kfx::host::writeObjMesh(path.string(), small, kfx::host::materialShade, error)) << error;
    const std::string good = fileText(path);
    // The disk fills up after the first block of the new file.
    EXPECT_EXIT(underFileSizeLimit(64 << 10, folder,
                                   [&]() -> const char* {
                                       Mesh large = awkwardMesh(60000, false);
                                       std::string why;
                                       if (kfx::host::writeObjMesh(path.string(), large,
                                                                   kfx::host::materialShade, why))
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
