// The WAV envelope reader (RIFF/WAVE, PCM and float).
#include "io/audio_envelope.h"
#include "tests/fuzz/fuzz_reader.h"

KFX_FUZZ_READER(wav) {
    analyseWavEnvelope(fuzzInputFile(data, size, ".wav"));
    return 0;
}
