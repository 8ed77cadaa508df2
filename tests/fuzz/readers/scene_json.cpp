// The scene description reader of kfx (the JSON a scene file holds).
#include "scene_description.h"
#include "tests/fuzz/fuzz_reader.h"

KFX_FUZZ_READER(scene_json) {
    kfx::host::SceneDescription scene;
    std::string error;
    kfx::host::readSceneDescription(fuzzInputFile(data, size, ".json"), scene, error);
    return 0;
}
