// One file reader's fuzz entry point: the bytes of one input handed to the reader as a file of its kind,
// which must read it or refuse it, never crash, hang or trip a sanitizer. With KFX_LIBFUZZER (the KFX_FUZZ
// build, one executable per reader) it is libFuzzer's LLVMFuzzerTestOneInput; in the ordinary build every
// reader registers under its name, and the corpus replay test runs each reader's seed corpus through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

struct FuzzReader {
    const char* name; // the folder of its corpus under tests/fuzz/corpus
    FuzzEntry entry;
};

// Every reader this executable registered (the ordinary build).
std::vector<FuzzReader>& fuzzReaders();

struct FuzzRegistration {
    FuzzRegistration(const char* name, FuzzEntry entry) { fuzzReaders().push_back({name, entry}); }
};

// The input written as the file a reader opens, named with `extension` (".json", ".kes", ...), in a folder of
// this process's own that goes when the process ends; the same path for every input of a reader.
std::string fuzzInputFile(const std::uint8_t* data, std::size_t size, const char* extension);
// The folder fuzzInputFile writes into, for readers that want more than one file.
std::string fuzzScratchFolder();

// KFX_FUZZ_READER(name) { ... return 0; } defines reader `name`'s entry over `data` and `size`.
#if defined(KFX_LIBFUZZER)
#define KFX_FUZZ_READER(name)                                                                                \
    static int fuzz_##name(const std::uint8_t* data, std::size_t size);                                      \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                      \
        return fuzz_##name(data, size);                                                                      \
    }                                                                                                        \
    static int fuzz_##name(const std::uint8_t* data, std::size_t size)
#else
#define KFX_FUZZ_READER(name)                                                                                \
    static int fuzz_##name(const std::uint8_t* data, std::size_t size);                                      \
    static const FuzzRegistration registration_##name(#name, fuzz_##name);                                   \
    static int fuzz_##name(const std::uint8_t* data, std::size_t size)
#endif
