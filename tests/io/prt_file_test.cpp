// The PRT writer read back by an independent reader: header, channel table, records bit for bit, the zlib
// stream's stored blocks and Adler-32, the export upsampler, and files replaced only whole.
#include "io/prt_file.h"

#include "settings/settings_record.h"
#include "tests/io/prt_reader.h"
#include "tests/write_failures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Each record is 9 words: Position 3, ID 1, Mass 1, Velocity 3 and Random 1, at byte offsets 0,
// 12, 16, 20 and 32. Mass has type 0, which the writer stores as float32.
constexpr PrtChannel kTable[] = {
    {"Position", 3, kPrtFloat32}, {"ID", 1, kPrtInt32},       {"Mass", 1, 0},
    {"Velocity", 3, kPrtFloat32}, {"Random", 1, kPrtFloat32},
};
// This must equal the sum of the arities in kTable, since both records() and at() index words by
// it.
constexpr int kWidth = 9;

// count records whose every word differs: position (i, -2i, 0.5i), id i * 7, mass, velocity, random.
PrtRecords records(int count) {
    PrtRecords words;
    for (int i = 0; i < count; ++i) {
        for (float v : {float(i), -2.0f * i, 0.5f * i})
            words.push_back(std::bit_cast<std::uint32_t>(v));
        // i * 7 - 3 makes particle 4's ID 25 and particle 0's ID -3, stored as its two's
        // complement word.
        words.push_back(std::uint32_t(i * 7 - 3));
        words.push_back(std::bit_cast<std::uint32_t>(1.0f + i));
        for (float v : {10.0f + i, -1.0f, 0.25f})
            words.push_back(std::bit_cast<std::uint32_t>(v));
        // Random is 0.5 in every record; the upsampler test expects copies to redraw it within [0,
        // 1].
        words.push_back(std::bit_cast<std::uint32_t>(0.5f));
    }
    return words;
}

// This is the same fresh per-test folder as the export tests. Settings are reset because
// writePrtFile reads the replicate settings.
class PrtFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettingsToDefaults();
        folder =
            fs::temp_directory_path() / ("kfx_prt_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(PrtFileTest, HeaderChannelsAndRecordsReadBackExactly) {
    const PrtRecords written = records(5);
    const fs::path file = folder / "liquid.prt";
    std::string problem;
    ASSERT_TRUE(writePrtFile(file.string(), written, 5, kTable, &problem)) << problem;
    const PrtRead prt = readPrt(file);
    ASSERT_EQ(prt.error, "");
    EXPECT_EQ(prt.headerLength, 56);
    EXPECT_EQ(prt.signature, "Extensible Particle Format");
    EXPECT_EQ(prt.version, 1);
    EXPECT_EQ(prt.count, 5);
    EXPECT_EQ(prt.reserved, 4);
    ASSERT_EQ(prt.channels.size(), 5u);
    const std::int32_t offsets[] = {0, 12, 16, 20, 32};
    for (std::size_t c = 0; c < 5; ++c) {
        SCOPED_TRACE(kTable[c].name);
        EXPECT_EQ(prt.channels[c].name, kTable[c].name);
        EXPECT_EQ(prt.channels[c].arity, kTable[c].arity);
        // Type 0 is written as float32.
        EXPECT_EQ(prt.channels[c].type, kTable[c].type == kPrtInt32 ? 1 : 4);
        EXPECT_EQ(prt.channels[c].offset, offsets[c]);
    }
    ASSERT_EQ(prt.body.size(), written.size() * 4);
    // The inflated body must match the written words byte for byte, so no channel is converted on
    // the way.
    EXPECT_EQ(std::memcmp(prt.body.data(), written.data(), prt.body.size()), 0);
    // Particle 4's ID is 4 × 7 - 3 = 25, and particle 3's position y is -2 × 3 = -6.
    EXPECT_EQ(prt.integer(4, "ID"), 25);
    EXPECT_EQ(prt.value(3, "Position", 1), -6.0f);
    // No temporary file may remain after a successful write.
    EXPECT_TRUE(temporaryFilesIn(folder).empty());
}

// The stored blocks as they sit in the stream: BFINAL, LEN and NLEN of each, and the trailer.
struct StoredBlock {
    // This holds the whole first header byte; the test expects it to be 1 only on the last block.
    int final;
    std::uint16_t length, complement;
};

// The walk starts at offset 2, past the two-byte zlib header, and reads each block's 5-byte
// header. It stops after the final block or when fewer than 5 bytes remain, so the 4-byte trailer
// is never read as a block.
std::vector<StoredBlock> storedBlocks(const std::string& stream) {
    std::vector<StoredBlock> blocks;
    for (std::size_t at = 2; at + 5 <= stream.size();) {
        StoredBlock block{static_cast<unsigned char>(stream[at]), prtField<std::uint16_t>(stream, at + 1),
                          prtField<std::uint16_t>(stream, at + 3)};
        blocks.push_back(block);
        // A stored payload follows its header directly, so the next block starts 5 + LEN bytes on.
        at += 5 + block.length;
        if (block.final) break;
    }
    return blocks;
}

// A stored block holds at most 65535 bytes, so 70000 splits as 65535 + 4465 and 140000 as 2 ×
// 65535 + 8930. An empty input still gets one empty final block.
TEST(ZlibStoredTest, BlocksSplitAtTheStoredLimitAndInflate) {
    struct Case {
        const char* name;
        std::size_t bytes;
        std::vector<std::uint16_t> blocks;
    };
    for (const Case& c :
         {Case{"Empty", 0, {0}}, Case{"OneBlock", 65535, {65535}}, Case{"TwoBlocks", 70000, {65535, 4465}},
          Case{"ThreeBlocks", 140000, {65535, 65535, 8930}}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> data(c.bytes);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = std::uint8_t(i * 31 + (i >> 9));
        std::ostringstream out;
        ASSERT_TRUE(writeZlibStored(out, data));
        const std::string stream = out.str();
        ASSERT_GE(stream.size(), 2u);
        // Every stream must start with the zlib header bytes 0x78 0x01.
        EXPECT_EQ(stream.substr(0, 2), std::string("\x78\x01", 2));
        const std::vector<StoredBlock> blocks = storedBlocks(stream);
        ASSERT_EQ(blocks.size(), c.blocks.size());
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            EXPECT_EQ(blocks[b].final, b + 1 == blocks.size() ? 1 : 0);
            EXPECT_EQ(blocks[b].length, c.blocks[b]);
            // NLEN is the ones' complement of LEN.
            EXPECT_EQ(std::uint16_t(~blocks[b].complement), c.blocks[b]);
        }
        // One byte more than needed, so a stream inflating to more than the input shows up in the
        // length check.
        std::vector<std::uint8_t> inflated(data.size() + 1);
        uLongf length = uLongf(inflated.size());
        ASSERT_EQ(uncompress(inflated.data(), &length, reinterpret_cast<const Bytef*>(stream.data()),
                             uLong(stream.size())),
                  Z_OK);
        ASSERT_EQ(length, data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), inflated.begin()));
        // The trailer is zlib's own Adler-32, big-endian.
        const std::uint32_t adler = std::uint32_t(adler32(1, data.data(), uInt(data.size())));
        const std::string trailer = stream.substr(stream.size() - 4);
        EXPECT_EQ(trailer,
                  std::string({char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)}));
    }
}

TEST(ZlibStoredTest, AdlerOfAbcAndOfLongRuns) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    // This is the known Adler-32 of "abc".
    EXPECT_EQ(adler32Of(abc), 0x024D0127u);
    // Long enough that the deferred modulus matters, with bytes at their largest.
    std::vector<std::uint8_t> ones(100000, 0xFF);
    EXPECT_EQ(adler32Of(ones), std::uint32_t(adler32(1, ones.data(), uInt(ones.size()))));
}

// Builds the upsampler settings: copies per particle, ball radius and velocity jitter, defaulting
// to 1.5 and 0.15.
ReplicateSettings replicate(int count, float radius = 1.5f, float jitter = 0.15f) {
    return {count, radius, jitter};
}

// Three copies of each of 100 records give 400, laid out as each original followed by its copies,
// so particle p's group starts at record 4p.
TEST(UpsampleExportTest, EachParticleIsFollowedByItsCopiesInTheBall) {
    PrtRecords words = records(100);
    const PrtRecords original = words;
    long long count = 100;
    upsampleExport(words, count, kTable, replicate(3, 2.0f, 0.4f));
    ASSERT_EQ(count, 400);
    ASSERT_EQ(words.size(), std::size_t(400 * kWidth));
    const auto at = [&](const PrtRecords& w, long long record, int word) {
        return std::bit_cast<float>(w[std::size_t(record * kWidth + word)]);
    };
    for (long long p = 0; p < 100; ++p) {
        // The first of each group of four is the particle itself, unmoved.
        EXPECT_TRUE(std::equal(original.begin() + p * kWidth, original.begin() + (p + 1) * kWidth,
                               words.begin() + 4 * p * kWidth));
        for (long long c = 1; c <= 3; ++c) {
            const long long r = 4 * p + c;
            // These are the copy's offsets from its original's position; the copy must lie within
            // the ball of radius 2.
            const double dx = at(words, r, 0) - at(original, p, 0), dy = at(words, r, 1) - at(original, p, 1),
                         dz = at(words, r, 2) - at(original, p, 2);
            EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0 + 1e-4);
            // The id and the mass travel unchanged; velocity within +-jitter/2; Random redrawn in [0, 1].
            EXPECT_EQ(words[std::size_t(r * kWidth + 3)], original[std::size_t(p * kWidth + 3)]);
            EXPECT_EQ(at(words, r, 4), at(original, p, 4));
            // The original's velocity x is 10 + p and never zero, so the ratio is defined; a
            // jitter of 0.4 allows ±0.2.
            EXPECT_NEAR(at(words, r, 5) / at(original, p, 5), 1.0, 0.2 + 1e-6);
            EXPECT_GE(at(words, r, 8), 0.0f);
            EXPECT_LE(at(words, r, 8), 1.0f);
        }
    }
    // The same call again gives the same file.
    PrtRecords again = original;
    long long againCount = 100;
    upsampleExport(again, againCount, kTable, replicate(3, 2.0f, 0.4f));
    EXPECT_EQ(again, words);
}

TEST(UpsampleExportTest, LeavesTheRecordsWhenItCannotOrNeedNot) {
    constexpr PrtChannel kNoPosition[] = {{"Velocity", 3, kPrtFloat32}, {"ID", 1, kPrtInt32}};
    struct Case {
        const char* name;
        std::span<const PrtChannel> table;
        int copies;
        long long count;
        std::size_t words;
    };
    // Zero copies means upsampling is off, and without a Position channel there is nothing to
    // place copies around. At exactly 200,000,000 × 2 the count is at the limit, but the empty
    // records vector still leaves everything untouched.
    for (const Case& c : {
             Case{"Off", kTable, 0, 10, 10 * kWidth},
             Case{"NoPositionChannel", kNoPosition, 3, 10, 40},
             // 200,000,001 particles x 2 would exceed the limit: refused before any record is looked at.
             Case{"OverTheLimit", kTable, 1, 200000001, 0},
             Case{"AtTheLimitButRecordsMissing", kTable, 1, 200000000, 0},
         }) {
        SCOPED_TRACE(c.name);
        // Words are filled with 7 so that any change shows; both count and size must come back
        // unchanged.
        PrtRecords words(c.words, 7u);
        long long count = c.count;
        upsampleExport(words, count, c.table, replicate(c.copies));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(words.size(), c.words);
    }
}

// replicateCount 2 turns 10 particles into 30. Record 29 is the second copy of particle 9 and
// carries its ID, 9 × 7 - 3 = 60.
TEST_F(PrtFileTest, WriterUpsamplesWithTheSettings) {
    SimSettings& s = simSettings();
    s.replicateCount = 2;
    const fs::path file = folder / "up.prt";
    ASSERT_TRUE(writePrtFile(file.string(), records(10), 10, kTable));
    const PrtRead prt = readPrt(file);
    ASSERT_EQ(prt.error, "");
    EXPECT_EQ(prt.count, 30);
    EXPECT_EQ(prt.integer(29, "ID"), 9 * 7 - 3);
}

// Every case must return false with a reason and leave the folder empty, so a refusal creates no
// file, temporary or final.
TEST_F(PrtFileTest, RefusalsWriteNothing) {
    // These 32 letters fill the reader's 32-byte name field with no room for a terminating zero.
    constexpr PrtChannel kLongName[] = {{"AChannelNameOfThirtyTwoLetters!!", 1, kPrtFloat32}};
    constexpr PrtChannel kNoArity[] = {{"Position", 0, kPrtFloat32}};
    // 8 is not a channel type the writer accepts.
    constexpr PrtChannel kDouble[] = {{"Position", 3, 8}};
    struct Case {
        const char* name;
        PrtRecords words;
        long long count;
        std::span<const PrtChannel> table;
    };
    // ShortRecords claims 3 particles while holding only 2 records' words.
    for (const Case& c : {
             Case{"NoParticles", {}, 0, kTable},
             Case{"NegativeCount", {}, -1, kTable},
             Case{"EmptyTable", records(1), 1, {}},
             Case{"NameTooLong", {1u}, 1, kLongName},
             Case{"ZeroArity", {1u}, 1, kNoArity},
             Case{"UnknownType", {1u, 2u, 3u}, 1, kDouble},
             Case{"ShortRecords", records(2), 3, kTable},
         }) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_FALSE(writePrtFile((folder / "x.prt").string(), c.words, c.count, c.table, &problem));
        EXPECT_NE(problem, "");
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

TEST_F(PrtFileTest, FailedWriteKeepsThePreviousFile) {
    // Threadsafe death tests re-run the test binary for the child process instead of only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path file = folder / "keep.prt";
    // A good file is written first; the failed write below must leave its bytes in place.
    ASSERT_TRUE(writePrtFile(file.string(), records(3), 3, kTable));
    const std::string good = fileText(file);
    // The disk is full: the writes fail at the flush.
    EXPECT_EXIT(underFileSizeLimit(0, folder,
                                   [&]() -> const char* {
                                       // The lambda returns the first check that fails as a
                                       // message, or null when the failed write was refused with a
                                       // reason and left the old file whole with no temporary file
                                       // behind.
                                       std::string why;
                                       if (writePrtFile(file.string(), records(20000), 20000, kTable, &why))
                                           return "a failed write reported success";
                                       if (why.empty()) return "no reason given";
                                       if (fileText(file) != good) return "the previous file was damaged";
                                       if (!temporaryFilesIn(folder).empty())
                                           return "a temporary file was left";
                                       return nullptr;
                                   }),
                ::testing::ExitedWithCode(0), "");
    // A folder that does not exist.
    std::string problem;
    // A missing parent folder makes the write fail, and the writer must not create that folder.
    EXPECT_FALSE(writePrtFile((folder / "gone" / "x.prt").string(), records(1), 1, kTable, &problem));
    EXPECT_FALSE(fs::exists(folder / "gone"));
}

} // namespace
