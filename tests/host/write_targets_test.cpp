// Whole-file writes of the host onto what a hostile or careless user leaves at the target (the table of
// tests/write_targets.h): saved scenes, OBJ meshes and PNG pictures.
#include "obj_mesh.h"
#include "png_writer.h"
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
        return kfx::host::writeObjMesh(path, mesh, error);
    });
}

TEST_F(WriteTargetsTest, Pictures) {
    expectEveryTargetHandled("PNG", [](const std::string& path, std::string& error) {
        return kfx::host::writePng(path, 2, 2, std::vector<std::uint8_t>(16, 200), error);
    });
}

} // namespace
