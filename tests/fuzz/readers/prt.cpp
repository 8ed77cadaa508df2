// PRT files: the product writes them and reads none; the suites read what it wrote with their own reader,
// which must meet a damaged file as the product's readers do.
#include "tests/fuzz/fuzz_reader.h"
#include "tests/io/prt_reader.h"

KFX_FUZZ_READER(prt) {
    readPrt(fuzzInputFile(data, size, ".prt"));
    return 0;
}
