// The OBJ reader of kfx, for the meshes a scene's nodes are given.
#include "obj_mesh.h"
#include "tests/fuzz/fuzz_reader.h"

#include <mesh.h>

KFX_FUZZ_READER(obj) {
    Mesh mesh;
    std::string error;
    kfx::host::readObjMesh(fuzzInputFile(data, size, ".obj"), mesh, error);
    return 0;
}
