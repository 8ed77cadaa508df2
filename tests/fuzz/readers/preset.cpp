// The preset file reader (.kfpre): named values, held to what their controls take.
#include "editor/presets/preset_files.h"
#include "tests/fuzz/fuzz_reader.h"

KFX_FUZZ_READER(preset) {
    std::string problem;
    readPresetFile(fuzzInputFile(data, size, ".kfpre"), &problem);
    return 0;
}
