// The saved-scene reader with the fluid domain's chunks (settings, key tracks, node lists): a scene file
// loads whole or changes nothing.
#include "kfx_max_host.h"
#include "object/scene/fluid_object.h"
#include "tests/fuzz/fuzz_reader.h"

KFX_FUZZ_READER(saved_scene) {
    // As the host's loader does, so that the file can make fluid domains (once).
    static const bool registered =
        kfx::max::registerClass(&KestrineFluidClassDesc, "KestrineFluid.dlo") &&
        kfx::max::registerClass(&KestrineFluidLegacyClassDesc, "KestrineFluid.dlo");
    (void)registered;
    std::string error;
    kfx::max::loadSceneFile(fuzzInputFile(data, size, ".kfxscene"), error);
    kfx::max::closeScene();
    return 0;
}
