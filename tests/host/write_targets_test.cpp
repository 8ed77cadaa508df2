// Whole-file writes of the host onto what a hostile or careless user leaves at the target (the table of
// tests/write_targets.h): saved scenes, OBJ meshes and PNG pictures; and two writers of one file at once.
#include "material_shades.h"
#include "obj_mesh.h"
#include "png_writer.h"
#include "platform/os/file_replacement.h"
#include "probe_host.h"
#include "tests/write_targets.h"

namespace {

using write_targets::expectEveryTargetHandled;

class WriteTargetsTest : public ProbeHost {};

TEST_F(WriteTargetsTest, SavedScenes) {
    addProbe("Probe01");
    expectEveryTargetHandled("scene save", [](const std::string& path, std::string& error) {
        return kfx::max::saveSceneFile(path, error);
    });
}

TEST_F(WriteTargetsTest, ObjMeshes) {
    expectEveryTargetHandled("OBJ", [](const std::string& path, std::string& error) {
        Mesh mesh;
        mesh.setNumVerts(3);
        mesh.setNumFaces(1);
        mesh.verts[1] = Point3(1.0f, 0.0f, 0.0f);
        mesh.verts[2] = Point3(0.0f, 1.0f, 0.0f);
        mesh.faces[0].setVerts(0, 1, 2);
        return kfx::host::writeObjMesh(path, mesh, kfx::host::materialShade, error);
    });
}

TEST_F(WriteTargetsTest, Pictures) {
    expectEveryTargetHandled("PNG", [](const std::string& path, std::string& error) {
        return kfx::host::writePng(path, 2, 2, std::vector<std::uint8_t>(16, 200), error);
    });
}

// Two writers of one file at once, as two kfx runs writing into one folder: each has a temporary file of
// its own, so neither renames the other's half-written bytes, and the file is whole whichever ends last.
TEST(FileReplacementTest, WritersOfOneFileNeverShareATemporaryFile) {
    ScratchFolder folder("writers");
    const std::string path = folder.file("frame.obj");
    const std::string first(300000, 'a'), second(200000, 'b');
    kfx::os::FileReplacement a(path), b(path);
    ASSERT_TRUE(a.file() && b.file()) << a.problem() << b.problem();
    EXPECT_NE(a.temporaryPath(), b.temporaryPath());
    EXPECT_EQ(temporaryFilesIn(folder.path()).size(), 2u);
    // The first writer is half-way through when the second writes and renames its file.
    std::fwrite(first.data(), 1, first.size() / 2, a.file());
    std::fwrite(second.data(), 1, second.size(), b.file());
    ASSERT_TRUE(b.commit()) << b.problem();
    EXPECT_EQ(fileText(path), second);
    std::fwrite(first.data() + first.size() / 2, 1, first.size() - first.size() / 2, a.file());
    ASSERT_TRUE(a.commit()) << a.problem();
    EXPECT_EQ(fileText(path), first);
    EXPECT_TRUE(temporaryFilesIn(folder.path()).empty());
}

} // namespace
