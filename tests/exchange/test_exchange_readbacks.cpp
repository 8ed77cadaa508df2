// Read-backs and uploads of the particle, whitewater and sand pools and the grids: nothing written and 0
// answered without a solver; never more than the caller's capacity written; bit-exact round trips.
#include "exchange_fixture.h"

#include "particles/staging.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace exchange_test {
namespace {

// Each byte of a fresh buffer holds this value, so any byte that differs after a call was written
// by that call. A write that happens to store this same value is not detected.
constexpr std::uint8_t kGuard = 0xA5;
// 64 KiB leaves room for every layout used below. For example, the sample's velocity array at
// float4 index 1024 starts at byte 16384, and its tags start at byte 40960.
constexpr std::size_t kBufferBytes = 64 * 1024;

// A caller's buffer, every byte a guard until something writes it.
struct GuardedBuffer {
    // Each test builds its own buffer, so a write by one call can never hide behind the writes of
    // another.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kBufferBytes, kGuard);
    // Callers offset the result in units of T. For example, b.as<float4>() + 64 points at byte
    // 1024, and b.as<std::uint8_t>() + 4096 points at byte 4096.
    template <class T> T* as() { return reinterpret_cast<T*>(bytes.data()); }
    // Bytes at or after offset that no longer hold the guard.
    long long touchedFrom(std::size_t offset) const {
        // Counts bytes that differ from the guard from offset to the end of the buffer. A result
        // of 0 from offset 0 means the call wrote nothing at all.
        return std::count_if(bytes.begin() + offset, bytes.end(), [](std::uint8_t b) { return b != kGuard; });
    }
};

// What a read-back answered: its result plus the magnitude of every out-parameter it filled.
using ReadBack = std::function<double(GuardedBuffer&)>;

// Sums the absolute values of all arguments, so the sum is 0.0 only when every one of them is
// zero. A true bool counts as 1, and a NaN makes the sum NaN, which also fails the comparison with
// 0.0.
template <class... T> double magnitude(T... values) {
    // The trailing 0.0 makes the fold well formed for an empty pack and keeps the arithmetic in
    // double.
    return (std::fabs(static_cast<double>(values)) + ... + 0.0);
}

// The name is passed to SCOPED_TRACE, so a failure names the read-back that broke the rule.
struct NamedReadBack {
    const char* name;
    ReadBack call;
};

// Each entry folds its return value and out-parameters into one double. Without a solver every
// entry must answer exactly 0.0 and leave its buffer untouched.
std::vector<NamedReadBack> everyReadBack() {
    return {
        {"readParticleSample",
         [](GuardedBuffer& b) {
             // The positions go at byte 0 with room for 64 entries, the velocities at float4 index
             // 64 (byte 1024), and the one-byte tags at byte 4096. The three regions do not
             // overlap.
             return readParticleSample(b.as<float4>(), 64, kDisplaySpeed, b.as<float4>() + 64,
                                       b.as<std::uint8_t>() + 4096);
         }},
        {"readParticles",
         [](GuardedBuffer& b) { return readParticles(b.as<float4>(), b.as<float4>() + 64, 64); }},
        {"readParticleIds", [](GuardedBuffer& b) { return readParticleIds(b.as<std::uint32_t>(), 64); }},
        {"readParticleMaterials",
         [](GuardedBuffer& b) { return readParticleMaterials(b.as<std::uint8_t>(), 64, 1); }},
        {"readWhitewater",
         [](GuardedBuffer& b) { return readWhitewater(b.as<float4>(), b.as<float4>() + 64, 64); }},
        {"readSand", [](GuardedBuffer& b) { return readSand(b.as<float4>(), b.as<float4>() + 64, 64); }},
        {"readGridSlice",
         [](GuardedBuffer& b) {
             // The dimensions are seeded with -1, so the entry passes only if the call sets both
             // of them to zero.
             int width = -1, height = -1;
             const long long written = readGridSlice(2, 0, b.as<std::uint8_t>(), 4096, width, height);
             return magnitude(written, width, height);
         }},
        {"readCellVelocities",
         [](GuardedBuffer& b) {
             GridP grid{};
             float* f = b.as<float>();
             const bool ok = readCellVelocities(grid, f, f + 1024, f + 2048, 1024);
             // Without a solver the record holds zeros and h = 1.
             return magnitude(ok, grid.nx, grid.ny, grid.nz, grid.h - 1.0f, grid.ox, grid.oy, grid.oz);
         }},
        {"readCellMaterials",
         [](GuardedBuffer& b) { return double(readCellMaterials(b.as<std::uint8_t>(), 4096)); }},
        {"readTopSurface",
         [](GuardedBuffer& b) {
             int nx = -1, ny = -1;
             const bool ok = readTopSurface(b.as<float>(), 4096, nx, ny);
             return magnitude(ok, nx, ny);
         }},
        {"readImpactRecords",
         [](GuardedBuffer& b) { return double(readImpactRecords(b.as<ImpactRecord>(), 64)); }},
        {"readVentProbe",
         [](GuardedBuffer& b) {
             // Only the return value enters the sum. The VentProbe out-parameter lies inside the
             // guarded buffer, so the touchedFrom check covers it.
             int corrected = 0;
             float excess = 0, speed = 0;
             return double(readVentProbe(corrected, excess, *b.as<VentProbe>(), speed));
         }},
        {"getSolverConfig", [](GuardedBuffer& b) { return double(getSolverConfig(*b.as<SolverConfig>())); }},
        {"getGridInfo",
         [](GuardedBuffer&) {
             // All outputs are seeded with 1, so only a call that zeroes each of them passes.
             // Unlike the readCellVelocities record, h must come back 0 here, because it enters
             // the sum unshifted.
             int nx = 1, ny = 1, nz = 1;
             float h = 1, ox = 1, oy = 1, oz = 1;
             const long long cells = getGridInfo(nx, ny, nz, h, ox, oy, oz);
             return magnitude(cells, nx, ny, nz, h, ox, oy, oz);
         }},
        {"counts",
         [](GuardedBuffer&) {
             // Every counter is summed directly, so each one must read zero without a solver.
             return magnitude(getParticleCount(), getParticleCapacity(), getNextParticleId(),
                              getFilledCount(), getSubstepCount(), getStepMs(), getNarrowBandInventory(),
                              getClusterBindCount(), getImpactCapacity(), getWhitewaterSlots(),
                              getWhitewaterCapacity());
         }},
        {"getParticleLedger",
         [](GuardedBuffer&) {
             // The four ledger totals are seeded with 1, so leaving any of them unset fails the
             // check.
             unsigned long long a = 1, b = 1, c = 1, d = 1;
             const bool ok = getParticleLedger(a, b, c, d);
             return magnitude(ok, a, b, c, d);
         }},
        {"timing and pressure",
         [](GuardedBuffer&) {
             float sub = 1, ww = 1, post = 1, residual = 1;
             int iterations = 1;
             // Both calls must return false and zero all four of their outputs. Either one alone
             // leaving a 1 behind makes the sum non-zero.
             const bool timings = getStepTimings(sub, ww, post);
             const bool pressure = getPressureStats(iterations, residual);
             return magnitude(timings, sub, ww, post, pressure, iterations, residual);
         }},
        {"pass statistics",
         [](GuardedBuffer&) {
             // Every statistic is seeded with 1, so a getter that returns false but leaves its
             // outputs alone is caught.
             int w = 1, s = 1, f = 1, fr = 1, bu = 1, made = 1, lost = 1, count = 1, nonFinite = 1, found = 1,
                 removed = 1;
             float mean = 1, low = 1, high = 1;
             long long solid = 1;
             const bool classes = getClassifyStats(w, s, f, fr, bu);
             const bool crush = getGrainCrushStats(made, lost);
             const bool deformation = getDeformationStats(count, nonFinite, mean, low, high);
             const bool eject = getEjectStats(solid, found, removed);
             return magnitude(classes, w, s, f, fr, bu, crush, made, lost, deformation, count, nonFinite,
                              mean, low, high, eject, solid, found, removed);
         }},
        {"getWhitewaterCensus",
         [](GuardedBuffer&) {
             // The census result and all three counts must come back zero.
             int capacity = 1, alive = 1, second = 1;
             const int census = getWhitewaterCensus(capacity, alive, second);
             return magnitude(census, capacity, alive, second);
         }},
        {"uploads",
         [](GuardedBuffer& b) {
             // The sources are read from the guarded buffer, so the zero-write check also shows
             // that an upload never writes into its own inputs.
             return magnitude(uploadParticles(b.as<float4>(), b.as<float4>(), 16, nullptr),
                              uploadWhitewater(b.as<float4>(), b.as<float4>(), 16));
         }},
    };
}

// Each entry gets a fresh buffer. Its answer must be exactly 0.0, and not one byte of the buffer
// may change.
TEST_F(ExchangeTest, WithoutASolverEveryReadBackAnswersZeroAndWritesNothing) {
    for (const NamedReadBack& r : everyReadBack()) {
        SCOPED_TRACE(r.name);
        GuardedBuffer buffer;
        EXPECT_EQ(r.call(buffer), 0.0);
        EXPECT_EQ(buffer.touchedFrom(0), 0);
    }
}

// A live pool of 300 particles with ids and two materials, whitewater and sand, read into buffers of 100.
class CapacityTest : public ExchangeTest {
protected:
    // There are three times as many live entries as the buffers hold, so every read-back below
    // must stop at the capacity rather than at the pool's count.
    static constexpr int kLive = 300;
    static constexpr int kCapacity = 100;

    void SetUp() override {
        ExchangeTest::SetUp();
        // The solver must exist before anything is uploaded to its pools.
        startSolver();
        makeParticles(grid_, kLive, positions_, velocities_);
        ids_.resize(kLive);
        flags_.resize(kLive);
        for (int i = 0; i < kLive; ++i) {
            // The ids are all distinct, so the upload keeps them as given and they can be compared
            // directly with what comes back.
            ids_[i] = 1000 + 3 * i;
            // The materials case in CountReadBacksWriteExactlyTheCapacity expects i % 3, which
            // matches the second field set here.
            flags_[i] = makeParticleFlags(i % 5, i % 3, 0, 0);
        }
        ASSERT_TRUE(uploadParticles(positions_.data(), velocities_.data(), kLive, ids_.data()));
        // The flags are written directly after uploadParticles, because that upload resets them to
        // 0, as UploadedParticlesStartTheirOtherChannelsAfresh shows.
        upload(g_solver.pool.flags, flags_);
        ASSERT_EQ(uploadWhitewater(positions_.data(), velocities_.data(), kLive), kLive);
        // Sand has no upload call here, so its arrays and live count are written directly into the
        // pool.
        upload(g_solver.sand.position, positions_);
        upload(g_solver.sand.velocity, velocities_);
        g_solver.sand.count = kLive;
    }

    // The result is capacity, the first bytes equal what was expected, and the guard right after is intact.
    template <class T>
    void expectCapacityWritten(const GuardedBuffer& b, std::size_t offset, const std::vector<T>& expected) {
        // Only the first kCapacity elements of the expected vector are compared. The read-back
        // must return the pool's leading entries in order.
        EXPECT_TRUE(sameBytes(b.bytes.data() + offset, expected.data(), kCapacity * sizeof(T)));
        // The first byte after the capacity must still be the guard, so even a one-element overrun
        // is caught.
        EXPECT_EQ(b.bytes[offset + kCapacity * sizeof(T)], kGuard) << "written past the capacity";
    }

    std::vector<float4> positions_, velocities_;
    std::vector<std::uint32_t> ids_, flags_;
};

TEST_F(CapacityTest, CountReadBacksWriteExactlyTheCapacity) {
    // Two arrays of 100 float4 take 1600 bytes each, so a second array starting at 32 KiB cannot
    // overlap the first.
    const std::size_t second = 32 * 1024; // where a read-back's second array starts
    struct Case {
        const char* name;
        std::function<long long(GuardedBuffer&)> call;
        long long capacity;
        std::function<void(const GuardedBuffer&)> check;
    };
    // These are the expected materials of the first kCapacity particles, following the flags set
    // in SetUp.
    std::vector<std::uint8_t> materials(kCapacity);
    for (int i = 0; i < kCapacity; ++i)
        materials[i] = static_cast<std::uint8_t>(i % 3);
    const Case cases[] = {
        {"particles",
         [&](GuardedBuffer& b) {
             return readParticles(b.as<float4>(), reinterpret_cast<float4*>(&b.bytes[second]), kCapacity);
         },
         kCapacity,
         [&](const GuardedBuffer& b) {
             expectCapacityWritten(b, 0, positions_);
             expectCapacityWritten(b, second, velocities_);
         }},
        {"ids", [&](GuardedBuffer& b) { return readParticleIds(b.as<std::uint32_t>(), kCapacity); },
         kCapacity, [&](const GuardedBuffer& b) { expectCapacityWritten(b, 0, ids_); }},
        {"materials",
         [&](GuardedBuffer& b) { return readParticleMaterials(b.as<std::uint8_t>(), kCapacity, 0); },
         kCapacity, [&](const GuardedBuffer& b) { expectCapacityWritten(b, 0, materials); }},
        {"whitewater",
         [&](GuardedBuffer& b) {
             return readWhitewater(b.as<float4>(), reinterpret_cast<float4*>(&b.bytes[second]), kCapacity);
         },
         kCapacity,
         [&](const GuardedBuffer& b) {
             expectCapacityWritten(b, 0, positions_);
             expectCapacityWritten(b, second, velocities_);
         }},
        {"sand",
         [&](GuardedBuffer& b) {
             return readSand(b.as<float4>(), reinterpret_cast<float4*>(&b.bytes[second]), kCapacity);
         },
         kCapacity,
         [&](const GuardedBuffer& b) {
             expectCapacityWritten(b, 0, positions_);
             expectCapacityWritten(b, second, velocities_);
         }},
        {"grid slice",
         [&](GuardedBuffer& b) {
             int width = 0, height = 0;
             // A capacity of 10 bytes is smaller than the slice. The call fills exactly those 10
             // bytes and still reports the full width and height.
             const long long written = readGridSlice(1, 0, b.as<std::uint8_t>(), 10, width, height);
             EXPECT_EQ(width, grid_.nx);
             EXPECT_EQ(height, grid_.nz);
             return written;
         },
         10, [&](const GuardedBuffer& b) { EXPECT_EQ(b.touchedFrom(10), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer buffer;
        // Each call must answer exactly its capacity, not the live count of 300.
        EXPECT_EQ(c.call(buffer), c.capacity);
        c.check(buffer);
        // Nothing past the end of the second array (32768 + 1600 bytes) may change for any case.
        EXPECT_EQ(buffer.touchedFrom(second + kCapacity * sizeof(float4)), 0);
    }
}

TEST_F(CapacityTest, ASampleNeverStagesBeyondItsBuffer) {
    GuardedBuffer buffer;
    // Positions are staged at byte 0, velocities at byte 16384, and tags at byte 40960. Each
    // region has room for far more than kCapacity entries.
    float4* staged = buffer.as<float4>();
    float4* velocity = staged + 1024;
    std::uint8_t* tags = buffer.as<std::uint8_t>() + 40 * 1024;
    const int count = readParticleSample(staged, kCapacity, kDisplaySpeed, velocity, tags);
    EXPECT_GT(count, 0);
    EXPECT_LE(count, kCapacity);
    // This is the first byte after the staged positions. For example, a count of 100 puts it at
    // byte 1600.
    EXPECT_EQ(buffer.bytes[count * sizeof(float4)], kGuard);
    EXPECT_EQ(buffer.bytes[(1024 + count) * sizeof(float4)], kGuard);
    // Tags take one byte each, so everything from tag index count onward must be untouched.
    EXPECT_EQ(buffer.touchedFrom(40 * 1024 + count), 0);
}

TEST_F(CapacityTest, GridReadBacksRefuseABufferSmallerThanTheGrid) {
    setMaterial(1, 2.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    GuardedBuffer buffer;
    GridP record{};
    int nx = 0, ny = 0;
    // The buffer is one cell short of the grid. The later success with the same null second and
    // third arrays shows that those arrays may be null for this call.
    EXPECT_FALSE(readCellVelocities(record, buffer.as<float>(), nullptr, nullptr, cells() - 1));
    EXPECT_EQ(record.nx, grid_.nx) << "the record still says how much is needed";
    EXPECT_FALSE(readCellMaterials(buffer.as<std::uint8_t>(), cells() - 1));
    // The refused call still reports nx and ny, so the caller learns how much room is needed.
    EXPECT_FALSE(readTopSurface(buffer.as<float>(), grid_.nx * grid_.ny - 1, nx, ny));
    EXPECT_EQ(nx * ny, grid_.nx * grid_.ny);
    // None of the refused calls wrote anything, not even a partial grid.
    EXPECT_EQ(buffer.touchedFrom(0), 0);
    // The same calls with room enough succeed.
    EXPECT_TRUE(readCellVelocities(record, buffer.as<float>(), nullptr, nullptr, cells()));
    EXPECT_TRUE(readCellMaterials(buffer.as<std::uint8_t>(), cells()));
    EXPECT_TRUE(readTopSurface(buffer.as<float>(), grid_.nx * grid_.ny, nx, ny));
}

TEST_F(ExchangeTest, ParticlesRoundTripBitExactly) {
    startSolver();
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 500, positions, velocities);
    positions[3].w = -0.0f; // signed zero and a NaN payload must come back as they went
    velocities[7].x = std::nanf("0x123");
    std::vector<std::uint32_t> ids(500);
    // The ids run from 7 to 506, so the next id handed out is 506 + 1 = 507.
    for (int i = 0; i < 500; ++i)
        ids[i] = 7 + i;
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 500, ids.data()));
    EXPECT_EQ(getParticleCount(), 500);
    EXPECT_EQ(getNextParticleId(), 507);

    std::vector<float4> backPositions(500), backVelocities(500);
    std::vector<std::uint32_t> backIds(500);
    // The read-back answers the number of entries it wrote, here all 500.
    ASSERT_EQ(readParticles(backPositions.data(), backVelocities.data(), 500), 500);
    ASSERT_EQ(readParticleIds(backIds.data(), 500), 500);
    // The comparison is byte-wise, so the signed zero and the NaN payload are checked exactly
    // where a float comparison would fail.
    EXPECT_TRUE(sameBytes(backPositions.data(), positions.data(), 500 * sizeof(float4)));
    EXPECT_TRUE(sameBytes(backVelocities.data(), velocities.data(), 500 * sizeof(float4)));
    EXPECT_EQ(backIds, ids);

    // A smaller upload replaces the live count.
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 20, ids.data()));
    EXPECT_EQ(getParticleCount(), 20);
}

// Uploaded particles replace others: what the slots carried of those (material flags, wetness, spent fuel,
// the APIC matrix) and the pressure they left as the next solve's guess must not reach the new particles.
TEST_F(ExchangeTest, UploadedParticlesStartTheirOtherChannelsAfresh) {
    startSolver();
    constexpr int kCount = 64;
    std::vector<float4> positions, velocities;
    makeParticles(grid_, kCount, positions, velocities);
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), kCount, nullptr));
    FluidCuda::ParticlePool& pool = g_solver.pool;
    // Every other channel is seeded with a non-default value, so the second upload must actively
    // reset each of them.
    upload(pool.flags, std::vector<std::uint32_t>(kCount, makeParticleFlags(3, 1, 0, 0)));
    upload(pool.wetness, std::vector<float>(kCount, 0.7f));
    upload(pool.fuel, std::vector<float>(kCount, 0.2f));
    // The matrix takes 9 floats per slot. Setting apicSlots makes the pool treat the matrix as
    // present when the upload runs.
    ASSERT_EQ(FluidCuda::deviceAlloc(pool.apic, 9LL * pool.capacity), cudaSuccess);
    pool.apicSlots = pool.capacity;
    upload(pool.apic, std::vector<float>(9 * std::size_t(pool.capacity), 5.0f));
    upload(g_solver.grid.pressure, std::vector<float>(std::size_t(cells()), 9.0f));

    // This upload goes into the same slots, so any value left over from the seeding would show in
    // the downloads below.
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), kCount, nullptr));
    EXPECT_EQ(download(pool.flags, kCount), std::vector<std::uint32_t>(kCount, 0u));
    EXPECT_EQ(download(pool.wetness, kCount), std::vector<float>(kCount, 0.0f));
    // Fuel restarts at 1, unlike the other channels, which restart at 0.
    EXPECT_EQ(download(pool.fuel, kCount), std::vector<float>(kCount, 1.0f));
    EXPECT_EQ(download(pool.apic, 9LL * kCount), std::vector<float>(9 * kCount, 0.0f));
    EXPECT_EQ(download(g_solver.grid.pressure, cells()), std::vector<float>(std::size_t(cells()), 0.0f));
}

// Whatever ids arrive, every uploaded particle ends with one of its own and the next id handed out lies
// above them all: given ids are kept where unique, repeats and missing ids are numbered on from the highest.
TEST_F(ExchangeTest, UploadedParticlesEndWithIdsOfTheirOwn) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> given; // empty: no ids given
        std::vector<std::uint32_t> kept;
        int next;
    };
    // Tracing the repeats case: 5 is kept first, and the highest given id is 9. The later repeats
    // of 5 at positions 1 and 3 become 10 and 11, so the next id is 12. In the last case, repeats
    // near the top of the range restart the whole set from 0.
    const Case cases[] = {
        {"distinct ids stay", {7, 3, 12}, {7, 3, 12}, 13},
        {"a cache written without ids holds zeros", {0, 0, 0, 0}, {0, 1, 2, 3}, 4},
        {"repeats are numbered on from the highest", {5, 5, 9, 5}, {5, 10, 9, 11}, 12},
        {"no ids given", {}, {0, 1, 2}, 3},
        {"ids spread far wider than their count",
         {1000000000, 3, 1000000000},
         {1000000000, 3, 1000000001},
         1000000002},
        {"repeats beyond what the counter holds", {0x7ffffffeu, 0x7ffffffeu, 4}, {0, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The solver is restarted for each case, so the id counter starts afresh every time.
        startSolver();
        const int count = int(c.kept.size());
        std::vector<float4> positions, velocities;
        makeParticles(grid_, count, positions, velocities);
        ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), count,
                                    c.given.empty() ? nullptr : c.given.data()));
        // The buffer is seeded with a value no case expects, so an entry the read-back skipped
        // cannot pass.
        std::vector<std::uint32_t> back(std::size_t(count), 0xdeadbeefu);
        ASSERT_EQ(readParticleIds(back.data(), count), count);
        EXPECT_EQ(back, c.kept);
        EXPECT_EQ(getNextParticleId(), c.next);
    }
}

TEST_F(ExchangeTest, UploadAboveCapacityGrowsThePool) {
    // Growing must be switched on before the solver starts. The config's ceiling is 200000
    // particles, while the pool starts at 65536.
    setGrowPoolAsNeeded(true);
    startSolver(smallConfig(200000, 0, false));
    ASSERT_EQ(getParticleCapacity(), 65536);
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 70000, positions, velocities);
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 70000, nullptr));
    // Here 70000 particles do not fit in 65536, and the capacity doubles to 131072.
    EXPECT_EQ(getParticleCapacity(), 131072);
    EXPECT_EQ(getParticleCount(), 70000);
    EXPECT_EQ(getNextParticleId(), 0) << "no ids are kept";
    std::vector<float4> back(70000), backVelocities(70000);
    ASSERT_EQ(readParticles(back.data(), backVelocities.data(), 70000), 70000);
    EXPECT_TRUE(sameBytes(back.data(), positions.data(), back.size() * sizeof(float4)));

    // Beyond the ceiling the pool holds what fits.
    startSolver(smallConfig(1000, 0, false));
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 5000, nullptr));
    EXPECT_EQ(getParticleCount(), 1000);
}

TEST_F(ExchangeTest, WhitewaterUploadFreesThePoolAndWidensTheWindow) {
    startSolver(smallConfig(4096, 100000));
    // The window starts at 65536 slots even though the config allows 100000.
    ASSERT_EQ(getWhitewaterSlots(), 65536);
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 70000, positions, velocities);
    EXPECT_EQ(uploadWhitewater(positions.data(), velocities.data(), 70000), 70000);
    // The upload of 70000 widens the window to exactly its count.
    EXPECT_EQ(getWhitewaterSlots(), 70000);
    std::vector<float4> back(100000), backVelocities(100000);
    ASSERT_EQ(readWhitewater(back.data(), backVelocities.data(), 100000), 100000);
    EXPECT_TRUE(sameBytes(back.data(), positions.data(), 70000 * sizeof(float4)));
    EXPECT_TRUE(sameBytes(backVelocities.data(), velocities.data(), 70000 * sizeof(float4)));

    // A smaller upload frees every slot it does not fill; the window never narrows.
    EXPECT_EQ(uploadWhitewater(positions.data(), velocities.data(), 10), 10);
    EXPECT_EQ(getWhitewaterSlots(), 70000);
    ASSERT_EQ(readWhitewater(back.data(), backVelocities.data(), 100000), 100000);
    // A freed slot reads back with w = -1. This holds through all 100000 entries, including those
    // past the 70000-slot window.
    EXPECT_TRUE(std::all_of(back.begin() + 10, back.end(), [](float4 p) { return p.w == -1.0f; }));
    // An empty upload is accepted and answers 0.
    EXPECT_EQ(uploadWhitewater(positions.data(), velocities.data(), 0), 0);
    // A read-back of no slots writes none (it never means "the whole pool" into a buffer of unknown size).
    back[0].w = 42.0f;
    EXPECT_EQ(readWhitewater(back.data(), backVelocities.data(), 0), 0);
    EXPECT_EQ(back[0].w, 42.0f);
}

} // namespace
} // namespace exchange_test
