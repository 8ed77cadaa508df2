// The cache frame file: its byte layout, round trips with and without whitewater and ids, damaged files
// refused (or read with sections dropped) without a large allocation, safe replacement and path bounds.
#include "io/cache_file.h"
#include "tests/write_failures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// The largest single request made through operator new since the last resetLargestAllocation(). Lets a
// test prove that a refused file never made the reader allocate from its header's counts.
namespace {
std::atomic<std::size_t> largestAllocation{0};
void resetLargestAllocation() {
    largestAllocation = 0;
}
} // namespace

// The replacements allocate with malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t bytes) {
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    while (bytes > seen && !largestAllocation.compare_exchange_weak(seen, bytes)) {
    }
    if (void* block = std::malloc(bytes ? bytes : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
    return operator new(bytes);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

namespace fs = std::filesystem;

constexpr GridP kGrid{128, 64, 32, 0.5f, -16.0f, -8.0f, 0.0f};

// A frame that owns its arrays; values differ per element and per channel so a swap or shift shows.
struct OwnedFrame {
    GridP grid = kGrid;
    std::vector<float4> positions, velocities, wwPositions, wwVelocities;
    std::vector<uint32_t> ids;

    OwnedFrame(int particles, int slots, bool withIds) {
        for (int i = 0; i < particles; ++i) {
            positions.push_back({i * 0.25f, -1.0f * i, 3.0f + i, 20.0f + i});
            velocities.push_back({1.0f / (i + 1), -0.0f, 1e-40f, 0.001f * i});
            if (withIds) ids.push_back(0x9E3779B1u * uint32_t(i + 1));
        }
        for (int s = 0; s < slots; ++s) {
            wwPositions.push_back({float(s), 2.0f * s, 0.5f, s % 2 ? -1.0f : 0.25f * s});
            wwVelocities.push_back({-float(s), 0.0f, 9.0f, 2.5f + s});
        }
    }
    CacheFrameView view() const { return {grid, positions, velocities, wwPositions, wwVelocities, ids}; }
};

template <class T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Builds a file byte by byte, so damaged files can be described exactly.
struct Bytes {
    std::string data;
    Bytes& raw(std::string_view text) {
        data += text;
        return *this;
    }
    template <class T> Bytes& put(T value) {
        data.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    Bytes& header(int32_t version, GridP grid, int32_t particles, int32_t slots) {
        raw("KESF").put(version).put(grid.nx).put(grid.ny).put(grid.nz).put(grid.h);
        return put(grid.ox).put(grid.oy).put(grid.oz).put(particles).put(slots);
    }
    Bytes& vectors(int count) {
        for (int i = 0; i < count; ++i)
            put(float4{float(i), 1.0f, 2.0f, 3.0f});
        return *this;
    }
    Bytes& idSection(int32_t count, int ids) {
        raw("KID1").put(count);
        for (int i = 0; i < ids; ++i)
            put(uint32_t(1000 + i));
        return *this;
    }
    Bytes& cut(std::size_t bytes) {
        data.resize(data.size() - bytes);
        return *this;
    }
};

class CacheFileTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's names hold slashes ("Files/DamagedCacheFileTest", "IsRefused.../3"): one
        // folder, not a tree whose upper folders the TearDown would leave behind.
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder = fs::temp_directory_path() / ("kfx_cache_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string file(const std::string& name) const { return (folder / name).string(); }
    std::string save(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return file(name);
    }
    static std::string load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// What a read handed back.
struct ReadBack {
    int particles = 0;
    std::vector<float4> positions, velocities, wwPositions, wwVelocities;
    int wwCount = -7;
    CacheGridRecord grid{};
    std::vector<uint32_t> ids;
    std::string problem;
};

ReadBack readBack(const std::string& path, bool wantIds = true) {
    ReadBack r;
    r.particles = readCacheFrame(path, r.positions, r.velocities, r.wwPositions, r.wwVelocities, r.wwCount,
                                 &r.grid, wantIds ? &r.ids : nullptr, &r.problem);
    return r;
}

TEST_F(CacheFileTest, WrittenBytesFollowTheFormat) {
    const OwnedFrame frame(3, 2, true);
    ASSERT_TRUE(writeCacheFrameFile(file("f.kes"), frame.view()));
    const std::string bytes = load(file("f.kes"));
    const std::size_t idAt = 44 + 32 * 3 + 32 * 2;
    ASSERT_EQ(bytes.size(), idAt + 8 + 4 * 3);

    const std::string expectedHeader = Bytes().header(1, kGrid, 3, 2).data; // magic, version, grid, N, W
    EXPECT_EQ(bytes.substr(0, 44), expectedHeader);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, frame.positions.data(), 48), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 44 + 48, frame.velocities.data(), 48), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 44 + 96, frame.wwPositions.data(), 32), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 44 + 128, frame.wwVelocities.data(), 32), 0);
    EXPECT_EQ(bytes.substr(idAt, 4), "KID1");
    EXPECT_EQ(bytes.substr(idAt + 4),
              Bytes().put(int32_t(3)).put(frame.ids[0]).put(frame.ids[1]).put(frame.ids[2]).data);
}

struct RoundTripCase {
    const char* name;
    int particles, slots;
    bool ids;
};

class CacheRoundTripTest : public CacheFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(CacheRoundTripTest, ReadReturnsExactlyWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    const OwnedFrame frame(c.particles, c.slots, c.ids);
    std::string problem = "stale";
    ASSERT_TRUE(writeCacheFrameFile(file("r.kes"), frame.view(), &problem)) << problem;
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(temporaryFilesIn(fs::path(file("r.kes")).parent_path()).empty());
    EXPECT_EQ(fs::file_size(file("r.kes")),
              44u + 32u * c.particles + 32u * c.slots + (c.ids ? 8u + 4u * c.particles : 0u));

    const ReadBack r = readBack(file("r.kes"));
    ASSERT_EQ(r.particles, c.particles) << r.problem;
    EXPECT_EQ(r.problem, "");
    EXPECT_TRUE(sameBytes(r.positions, frame.positions));
    EXPECT_TRUE(sameBytes(r.velocities, frame.velocities));
    EXPECT_EQ(r.wwCount, c.slots);
    EXPECT_TRUE(sameBytes(r.wwPositions, frame.wwPositions));
    EXPECT_TRUE(sameBytes(r.wwVelocities, frame.wwVelocities));
    EXPECT_TRUE(sameBytes(r.ids, frame.ids));
    EXPECT_EQ(r.grid.nx, 128.0f);
    EXPECT_EQ(r.grid.ny, 64.0f);
    EXPECT_EQ(r.grid.nz, 32.0f);
    EXPECT_EQ(r.grid.h, 0.5f);
    EXPECT_EQ(r.grid.ox, -16.0f);
    EXPECT_EQ(r.grid.oy, -8.0f);
    EXPECT_EQ(r.grid.oz, 0.0f);

    // Not asking for ids reads the same frame.
    EXPECT_EQ(readBack(file("r.kes"), false).particles, c.particles);
}

INSTANTIATE_TEST_SUITE_P(Frames, CacheRoundTripTest,
                         ::testing::Values(RoundTripCase{"ParticlesOnly", 5, 0, false},
                                           RoundTripCase{"WithWhitewater", 4, 7, false},
                                           RoundTripCase{"WithIds", 6, 0, true},
                                           RoundTripCase{"WithWhitewaterAndIds", 3, 5, true},
                                           RoundTripCase{"OneParticle", 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase {
    const char* name;
    std::string bytes;
    int particles; // what the reader must return: 0 refused, else read with the sections it could not use
                   // dropped
    friend void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }
};

GridP gridWith(int nx, int ny, int nz, float h, float ox = 0.0f) {
    return GridP{nx, ny, nz, h, ox, 0.0f, 0.0f};
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::vector<DamagedCase> damagedFiles() {
    return {
        {"Empty", "", 0},
        {"ThreeBytes", "KES", 0},
        {"WrongMagic", Bytes().raw("KESX").data + Bytes().header(1, kGrid, 2, 0).vectors(4).data.substr(4),
         0},
        {"TruncatedHeader", Bytes().header(1, kGrid, 2, 0).data.substr(0, 30), 0},
        {"Version2", Bytes().header(2, kGrid, 2, 0).vectors(4).data, 0},
        {"ZeroParticles", Bytes().header(1, kGrid, 0, 0).data, 0},
        {"NegativeParticles", Bytes().header(1, kGrid, -1, 0).vectors(4).data, 0},
        {"ParticlesAboveLimit", Bytes().header(1, kGrid, 200000001, 0).vectors(4).data, 0},
        {"HeaderOnlyClaiming200MParticles", Bytes().header(1, kGrid, 200000000, 0).data, 0},
        {"HugeWhitewaterClaimWithoutParticles", Bytes().header(1, kGrid, 150000000, 299999999).data, 0},
        {"PositionsTruncated", Bytes().header(1, kGrid, 4, 0).vectors(3).data, 0},
        {"VelocitiesTruncated", Bytes().header(1, kGrid, 4, 0).vectors(7).cut(1).data, 0},
        {"ZeroCellsAlongX", Bytes().header(1, gridWith(0, 8, 8, 1.0f), 1, 0).vectors(2).data, 0},
        {"AxisAboveLimit", Bytes().header(1, gridWith(1025, 8, 8, 1.0f), 1, 0).vectors(2).data, 0},
        {"TooManyCells", Bytes().header(1, gridWith(1024, 1024, 1024, 1.0f), 1, 0).vectors(2).data, 0},
        {"NegativeCellCount", Bytes().header(1, gridWith(8, -8, 8, 1.0f), 1, 0).vectors(2).data, 0},
        {"ZeroCellSize", Bytes().header(1, gridWith(8, 8, 8, 0.0f), 1, 0).vectors(2).data, 0},
        {"NegativeCellSize", Bytes().header(1, gridWith(8, 8, 8, -0.5f), 1, 0).vectors(2).data, 0},
        {"NaNCellSize", Bytes().header(1, gridWith(8, 8, 8, kNaN), 1, 0).vectors(2).data, 0},
        {"InfiniteOrigin", Bytes().header(1, gridWith(8, 8, 8, 1.0f, kInf), 1, 0).vectors(2).data, 0},
        // Damage after the particles costs only the damaged section.
        {"WhitewaterTruncated", Bytes().header(1, kGrid, 2, 5).vectors(4).vectors(3).data, 2},
        {"WhitewaterClaimOverLimit", Bytes().header(1, kGrid, 2, 300000001).vectors(4).data, 2},
        {"NegativeWhitewaterCount", Bytes().header(1, kGrid, 2, -4).vectors(4).data, 2},
        {"IdCountDiffers", Bytes().header(1, kGrid, 2, 0).vectors(4).idSection(3, 3).data, 2},
        {"IdSectionTruncated", Bytes().header(1, kGrid, 2, 0).vectors(4).idSection(2, 2).cut(2).data, 2},
        {"ForeignTrailer", Bytes().header(1, kGrid, 2, 0).vectors(4).raw("KID2").put(int32_t(2)).data, 2},
    };
}

class DamagedCacheFileTest : public CacheFileTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedCacheFileTest, IsRefusedOrLosesOnlyTheDamagedSection) {
    const DamagedCase& c = GetParam();
    const std::string path = save("bad.kes", c.bytes);

    // Outputs hold a previous frame; a refused file must leave them exactly as they were.
    ReadBack r;
    r.positions = {float4{9, 9, 9, 9}};
    r.velocities = {float4{8, 8, 8, 8}, float4{7, 7, 7, 7}};
    r.wwPositions = {float4{6, 6, 6, 6}};
    r.ids = {42};
    r.grid = {1, 2, 3, 4, 5, 6, 7};
    const ReadBack before = r;

    resetLargestAllocation();
    r.particles = readCacheFrame(path, r.positions, r.velocities, r.wwPositions, r.wwVelocities, r.wwCount,
                                 &r.grid, &r.ids, &r.problem);
    EXPECT_LT(largestAllocation.load(), std::size_t(1) << 20) << "allocated from the header's counts";
    ASSERT_EQ(r.particles, c.particles) << r.problem;
    if (c.particles == 0) {
        EXPECT_NE(r.problem, "");
        EXPECT_TRUE(sameBytes(r.positions, before.positions));
        EXPECT_TRUE(sameBytes(r.velocities, before.velocities));
        EXPECT_TRUE(sameBytes(r.wwPositions, before.wwPositions));
        EXPECT_EQ(r.wwCount, before.wwCount);
        EXPECT_EQ(r.ids, before.ids);
        EXPECT_EQ(std::memcmp(&r.grid, &before.grid, sizeof r.grid), 0);
    } else {
        EXPECT_EQ(r.positions.size(), std::size_t(c.particles));
        EXPECT_EQ(r.wwCount, 0);
        EXPECT_TRUE(r.wwPositions.empty() && r.wwVelocities.empty());
        EXPECT_TRUE(r.ids.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedCacheFileTest, ::testing::ValuesIn(damagedFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CacheFileTest, IdSectionIsFoundAfterAnOverLimitWhitewaterBlock) {
    // A sparse file as large as its header says: the skipped block is never read, the ids behind it are.
    const int32_t slots = 300000001;
    Bytes bytes;
    bytes.header(1, kGrid, 2, slots).vectors(4);
    const std::string path = save("sparse.kes", bytes.data);
    const uintmax_t idAt = 44 + 64 + uintmax_t(32) * slots;
    fs::resize_file(path, idAt);
    {
        std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(idAt));
        const std::string ids = Bytes().idSection(2, 2).data;
        out.write(ids.data(), std::streamsize(ids.size()));
    }
    resetLargestAllocation();
    const ReadBack r = readBack(path);
    EXPECT_LT(largestAllocation.load(), std::size_t(1) << 20);
    ASSERT_EQ(r.particles, 2) << r.problem;
    EXPECT_EQ(r.wwCount, 0);
    EXPECT_EQ(r.ids, (std::vector<uint32_t>{1000, 1001}));
    EXPECT_NE(r.problem, ""); // the dropped whitewater is named
}

TEST_F(CacheFileTest, ParticlesThatAreNoNumbersOrFarAwayAreDroppedAndCounted) {
    const float4 bad[] = {{NAN, 1.0f, 1.0f, 20.0f},
                          {1.0f, INFINITY, 1.0f, 20.0f},
                          {1e30f, 1.0f, 1.0f, 20.0f},
                          {1.0f, 1.0f, 1.0f, NAN}};
    OwnedFrame frame(10, 4, true);
    for (int i = 0; i < 4; ++i)
        frame.positions[std::size_t(2 * i + 1)] = bad[i];
    frame.velocities[8] = {0.0f, NAN, 0.0f, 0.5f};
    frame.wwPositions[0] = {NAN, 0.0f, 0.0f, 0.5f};  // live
    frame.wwPositions[1] = {NAN, 0.0f, 0.0f, -1.0f}; // already free
    ASSERT_TRUE(writeCacheFrameFile(file("nan.kes"), frame.view()));
    const ReadBack r = readBack(file("nan.kes"));
    ASSERT_EQ(r.particles, 5);
    for (int kept = 0, i = 0; i < 10; i += 2, ++kept) {
        if (i == 8) i = 9; // 8 lost its velocity, 9 is whole
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&r.positions[std::size_t(kept)], &frame.positions[std::size_t(i)], 16), 0);
        EXPECT_EQ(r.ids[std::size_t(kept)], frame.ids[std::size_t(i)]) << "each id stays with its particle";
    }
    EXPECT_EQ(r.wwCount, 4);
    EXPECT_LT(r.wwPositions[0].w, 0.0f) << "the broken live slot is freed";
    EXPECT_EQ(r.problem, "nan.kes: 5 particle(s) with positions or velocities that are not finite numbers or "
                         "lie a thousand grids away were dropped; nan.kes: 1 whitewater particle(s) that are "
                         "not finite numbers or lie a thousand grids away were dropped");

    OwnedFrame lost(3, 0, false);
    for (float4& p : lost.positions)
        p.x = NAN;
    ASSERT_TRUE(writeCacheFrameFile(file("lost.kes"), lost.view()));
    const ReadBack none = readBack(file("lost.kes"));
    EXPECT_EQ(none.particles, 0);
    EXPECT_EQ(none.problem, "lost.kes holds no usable particle: all 3 have positions or velocities that are "
                            "not finite numbers or lie a thousand grids away");
}

TEST_F(CacheFileTest, APipeADeviceOrAFolderIsNotReadAsAFrame) {
    const std::string pipe = file("pipe.kes");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {pipe, std::string("/dev/zero"), folder.string()}) {
        SCOPED_TRACE(path);
        const ReadBack r = readBack(path);
        EXPECT_EQ(r.particles, 0);
        EXPECT_NE(r.problem.find("not an ordinary file"), std::string::npos) << r.problem;
    }
}

TEST_F(CacheFileTest, ExistingFileIsReplaced) {
    ASSERT_TRUE(writeCacheFrameFile(file("f.kes"), OwnedFrame(9, 3, true).view()));
    ASSERT_TRUE(writeCacheFrameFile(file("f.kes"), OwnedFrame(2, 0, false).view()));
    const ReadBack r = readBack(file("f.kes"));
    EXPECT_EQ(r.particles, 2);
    EXPECT_EQ(r.wwCount, 0);
    EXPECT_TRUE(r.ids.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(CacheFileTest, FramesTheReaderWouldRefuseAreNotWritten) {
    OwnedFrame empty(0, 0, false);
    OwnedFrame mismatched(3, 0, false);
    mismatched.velocities.pop_back();
    OwnedFrame shortIds(3, 0, true);
    shortIds.ids.pop_back();
    OwnedFrame unevenWhitewater(3, 2, false);
    unevenWhitewater.wwVelocities.pop_back();
    OwnedFrame badGrid(3, 0, false);
    badGrid.grid.h = 0.0f;
    for (const OwnedFrame* frame : {&empty, &mismatched, &shortIds, &unevenWhitewater, &badGrid}) {
        std::string problem;
        EXPECT_FALSE(writeCacheFrameFile(file("x.kes"), frame->view(), &problem));
        EXPECT_NE(problem, "");
    }
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(CacheFileTest, UnwritablePlaceFailsWithoutLeavingAFile) {
    std::string problem;
    EXPECT_FALSE(writeCacheFrameFile(file("missing/f.kes"), OwnedFrame(2, 0, false).view(), &problem));
    EXPECT_NE(problem, "");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(CacheFileTest, FailedWriteKeepsTheGoodFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = file("f.kes");
    ASSERT_TRUE(writeCacheFrameFile(path, OwnedFrame(10, 0, false).view()));
    // The disk fills up part-way through the frame.
    EXPECT_EXIT(
        underFileSizeLimit(64 * 1024, folder,
                           [&]() -> const char* {
                               std::string problem;
                               if (writeCacheFrameFile(path, OwnedFrame(4000, 100, true).view(), &problem))
                                   return "a failed write reported success";
                               if (problem.empty()) return "no reason given";
                               std::vector<float4> p, v, wp, wv;
                               int w = 0;
                               if (readCacheFrame(path, p, v, wp, wv, w, nullptr, nullptr) != 10)
                                   return "the good file was damaged";
                               if (!temporaryFilesIn(fs::path(path).parent_path()).empty())
                                   return "the partial file was left behind";
                               return nullptr;
                           }),
        ::testing::ExitedWithCode(0), "");
}

struct PathCase {
    const char* name;
    std::string stem;
    int frame;
    std::optional<std::string> sequence, single;
};

std::vector<PathCase> pathCases() {
    const std::string e(250, 'e');
    std::string accented;
    for (int i = 0; i < 250; ++i)
        accented += "\xC3\xA9"; // two UTF-8 bytes, one UTF-16 unit
    std::string astral;
    for (int i = 0; i < 125; ++i)
        astral += "\xF0\x9F\x8C\x8A"; // four UTF-8 bytes, two UTF-16 units
    return {
        {"Sequence", "C:/sim/wave", 7, "C:/sim/wave_0007.kes", "C:/sim/wave.kes"},
        {"FiveDigitFrame", "a/b", 12345, "a/b_12345.kes", "a/b.kes"},
        {"NegativeFrame", "w", -3, "w_-003.kes", "w.kes"},
        {"EmptyStem", "", 1, std::nullopt, std::nullopt},
        {"LongestThatFits", e, 7, e + "_0007.kes", e + ".kes"},
        {"OneTooLong", e + "e", 7, std::nullopt, e + "e.kes"},
        {"FiveDigitsNeedOneMore", e, 10000, std::nullopt, e + ".kes"},
        {"CountsUtf16UnitsNotBytes", accented, 1, accented + "_0001.kes", accented + ".kes"},
        {"SurrogatePairsCountTwice", astral + "abcd", 1, std::nullopt, astral + "abcd.kes"},
        {"SingleNameAtTheLimit", std::string(255, 's'), 1, std::nullopt, std::string(255, 's') + ".kes"},
        {"SingleNameOverTheLimit", std::string(256, 's'), 1, std::nullopt, std::nullopt},
    };
}

class CachePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(CachePathTest, NamesAreFormedWhole) {
    const PathCase& c = GetParam();
    EXPECT_EQ(cacheFramePath(c.stem, c.frame), c.sequence);
    EXPECT_EQ(cacheSinglePath(c.stem), c.single);
}

INSTANTIATE_TEST_SUITE_P(Stems, CachePathTest, ::testing::ValuesIn(pathCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
