// The audio curve importer (a text or CSV file of numbers).
#include "io/audio_envelope.h"
#include "tests/fuzz/fuzz_reader.h"

KFX_FUZZ_READER(csv_curve) {
    std::string problem;
    importAudioCurve(fuzzInputFile(data, size, ".csv"), &problem);
    return 0;
}
