// Every reader's seed corpus run through its fuzz entry point in the ordinary build, so that the entry
// points keep building and the seeds keep being read (and, in CI's sanitizer run, read cleanly) without a
// second compiler: the corpus of each reader (tests/fuzz/corpus/READER) and the examples it takes seeds
// from (tests/fuzz/example_seeds).
#include "tests/fuzz/fuzz_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each reader's seed files: its corpus folder's, then the examples of the extensions example_seeds gives it.
std::map<std::string, std::vector<fs::path>> seedFiles() {
    std::map<std::string, std::vector<fs::path>> seeds;
    for (const auto& folder : fs::directory_iterator(KFX_FUZZ_CORPUS_DIR))
        for (const auto& file : fs::directory_iterator(folder.path()))
            seeds[folder.path().filename().string()].push_back(file.path());
    std::ifstream table(KFX_FUZZ_EXAMPLE_SEEDS);
    std::string reader, extension;
    while (table >> reader >> extension)
        for (const auto& file : fs::directory_iterator(KFX_EXAMPLES_DIR))
            if (file.path().extension() == extension) seeds[reader].push_back(file.path());
    return seeds;
}

TEST(FuzzCorpusReplay, EveryReaderReadsEverySeedOfItsCorpus) {
    std::map<std::string, std::vector<fs::path>> seeds = seedFiles();
    for (const FuzzReader& reader : fuzzReaders()) {
        SCOPED_TRACE(reader.name);
        const auto found = seeds.find(reader.name);
        ASSERT_NE(found, seeds.end()) << "a reader without seeds: tools/fuzz.sh seeds makes them";
        for (const fs::path& seed : found->second) {
            SCOPED_TRACE(seed.string());
            const std::string bytes = bytesOf(seed);
            EXPECT_EQ(reader.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        }
        seeds.erase(found);
    }
    for (const auto& [name, files] : seeds)
        ADD_FAILURE() << "seeds for a reader without an entry point: " << name;
}

} // namespace
