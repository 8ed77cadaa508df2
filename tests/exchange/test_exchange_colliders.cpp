// Collider grids: byte, float and int16 uploads round-trip bit-exactly, null owner indices read -1, cells
// past a domain shorter than the grid stay walls, the fine bit mask sets `c_fine` and clears it on every
// other path, and the impact table is read back capped.
#include "exchange_fixture.h"

#include "solver/core/constant_tables.h"

#include <cmath>
#include <functional>

namespace exchange_test {
namespace {

// Copies the device constant c_fine back to the host; if the copy fails the EXPECT records it and
// the zero-initialised record is returned, so later checks fail on its fields.
FineColliderMask fineRecord() {
    FineColliderMask record{};
    EXPECT_EQ(cudaMemcpyFromSymbol(&record, FluidCuda::c_fine, sizeof record), cudaSuccess);
    return record;
}

// Each upload is read back from the solver's grid arrays and compared element by element, then the
// clears and a null id upload are checked against their fill values.
TEST_F(ExchangeTest, ColliderGridsRoundTrip) {
    startSolver();
    const long long n = cells();
    std::vector<std::uint8_t> solid(n), excluded(n);
    std::vector<float> velocity(3 * n);
    std::vector<std::int16_t> ids(n);
    for (long long c = 0; c < n; ++c) {
        // The exclusion mask uses 7 rather than 1, so the test only passes if bytes are stored as
        // given and not reduced to 0 or 1.
        solid[c] = static_cast<std::uint8_t>(c % 3 == 0);
        excluded[c] = static_cast<std::uint8_t>(c % 5 == 1 ? 7 : 0);
        // Every fourth owner index is -1, so negative 16-bit values must survive the round trip as
        // well as positive ones.
        ids[c] = static_cast<std::int16_t>(c % 4 == 0 ? -1 : c % 300);
    }
    // Steps of 0.125 from -3.0 are exact in float, so EXPECT_EQ on the velocity vector compares
    // exact bits; for example i = 24 gives 0.0.
    for (long long i = 0; i < 3 * n; ++i)
        velocity[i] = 0.125f * static_cast<float>(i) - 3.0f;

    ASSERT_TRUE(uploadSolidMask(solid.data()));
    ASSERT_TRUE(uploadExclusionMask(excluded.data()));
    ASSERT_TRUE(uploadSolidVelocity(velocity.data()));
    ASSERT_TRUE(uploadColliderIds(ids.data()));
    EXPECT_EQ(download(g_solver.grid.solidMask, n), solid);
    EXPECT_EQ(download(g_solver.grid.exclusionMask, n), excluded);
    EXPECT_EQ(download(g_solver.grid.solidVelocity, 3 * n), velocity);
    EXPECT_EQ(download(g_solver.grid.colliderIds, n), ids);

    // Only the solid mask and solid velocity have clear calls; the exclusion mask and owner
    // indices are not checked after this point.
    clearSolidMask();
    clearSolidVelocity();
    EXPECT_EQ(download(g_solver.grid.solidMask, n), std::vector<std::uint8_t>(n, 0));
    EXPECT_EQ(download(g_solver.grid.solidVelocity, 3 * n), std::vector<float>(3 * n, 0.0f));

    // A null owner-index upload succeeds with a solver and fills every cell with -1, unlike the
    // null uploads refused further down.
    ASSERT_TRUE(uploadColliderIds(nullptr));
    EXPECT_EQ(download(g_solver.grid.colliderIds, n), std::vector<std::int16_t>(n, -1));
}

// A domain two cells shorter than the grid along y: the cells past it are walls whatever the collider cells
// say, through every upload and clear of them, until a domain that covers the grid takes the walls back.
TEST_F(ExchangeTest, CellsBeyondTheDomainAreWallsThroughEveryColliderUpload) {
    setDomainCells(6, 3, 4); // no solver: nothing to mark
    startSolver();
    const long long n = cells();
    std::vector<std::uint8_t> colliders(n);
    for (long long c = 0; c < n; ++c)
        colliders[c] = static_cast<std::uint8_t>(c % 7 == 0);
    // Takes j as (c / nx) % ny; for example c = 20 gives 20 / 6 = 3 and 3 % 5 = 3, which is at or
    // past the 3-cell domain along y.
    const auto beyond = [&](long long c) { return c / grid_.nx % grid_.ny >= 3; };
    // Cells past the domain need only be non-zero, whatever wall value they hold; cells inside
    // must equal the expected collider bytes exactly.
    const auto expectMask = [&](const std::vector<std::uint8_t>& inside, const char* stage) {
        const std::vector<std::uint8_t> mask = download(g_solver.grid.solidMask, n);
        for (long long c = 0; c < n; ++c) {
            if (beyond(c)) {
                ASSERT_NE(mask[c], 0) << stage << ", cell " << c << " past the domain";
            } else {
                ASSERT_EQ(mask[c], inside[c]) << stage << ", cell " << c;
            }
        }
    };
    // With no collider upload yet, or after a clear, every cell inside the domain is expected to
    // be 0.
    const std::vector<std::uint8_t> open(n, 0);
    setDomainCells(6, 3, 4);
    expectMask(open, "set");
    ASSERT_TRUE(uploadSolidMask(colliders.data()));
    expectMask(colliders, "collider upload");
    clearSolidMask();
    expectMask(open, "cleared");
    ASSERT_TRUE(uploadSolidMask(colliders.data()));
    // A 0, 0, 0 domain covers the grid, so the mask must hold exactly the uploaded colliders with
    // no wall cells left over.
    setDomainCells(0, 0, 0); // covers the grid
    EXPECT_EQ(download(g_solver.grid.solidMask, n), colliders) << "the collider cells stay, the walls go";
    // setupSolver is called directly here and starts a fresh mask of all zeros over the whole
    // grid.
    ASSERT_TRUE(setupSolver(smallConfig()));
    EXPECT_EQ(download(g_solver.grid.solidMask, n), open) << "a new solver covers its whole grid";
}

// Every upload is refused before a solver exists, even with non-null data, and the owner-index
// upload is refused with null too.
TEST_F(ExchangeTest, ColliderUploadsNeedASolverAndData) {
    std::vector<std::uint8_t> bytes(1024, 1);
    std::vector<float> floats(3072, 1.0f);
    const struct {
        const char* name;
        std::function<bool()> upload;
    } cases[] = {
        {"solid mask", [&] { return uploadSolidMask(bytes.data()); }},
        {"exclusion mask", [&] { return uploadExclusionMask(bytes.data()); }},
        {"solid velocity", [&] { return uploadSolidVelocity(floats.data()); }},
        {"collider ids", [&] { return uploadColliderIds(nullptr); }},
    };
    // SCOPED_TRACE tags any failure with the upload's name, since all four cases share one EXPECT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.upload());
    }
    startSolver();
    EXPECT_FALSE(uploadSolidMask(nullptr));
    EXPECT_FALSE(uploadExclusionMask(nullptr));
    EXPECT_FALSE(uploadSolidVelocity(nullptr));
    // Clearing before any impact table exists must return without error; the next test relies on
    // this clear to create the table.
    clearImpactRecords(); // fine without a table yet
}

TEST_F(ExchangeTest, FineColliderMaskSetsTheConstantRecord) {
    startSolver();
    const int refinement = 3;
    // Refinement 3 gives 3 × 3 × 3 = 27 fine cells per coarse cell, one bit each, rounded up to
    // whole 32-bit words; 120 coarse cells would give 3240 bits and 102 words.
    const long long words = (27 * cells() + 31) / 32;
    std::vector<std::uint32_t> bits(words);
    // Multiplying by an odd constant and wrapping modulo 2^32 gives each word index a different
    // bit pattern, so a shifted or truncated copy shows.
    for (long long w = 0; w < words; ++w)
        bits[w] = static_cast<std::uint32_t>(w * 2654435761u);

    ASSERT_TRUE(uploadFineColliderMask(bits.data(), refinement));
    EXPECT_EQ(g_solver.fineMask.words, words);
    EXPECT_EQ(download(g_solver.fineMask.bits, words), bits);
    const FineColliderMask record = fineRecord();
    EXPECT_EQ(record.bits, g_solver.fineMask.bits);
    // The fine dimensions are the coarse ones times the refinement (6, 5, 4 become 18, 15, 12), h
    // is divided by 3, and the origin is kept.
    EXPECT_EQ(record.nx, 18);
    EXPECT_EQ(record.ny, 15);
    EXPECT_EQ(record.nz, 12);
    EXPECT_FLOAT_EQ(record.h, grid_.h / 3.0f);
    EXPECT_EQ(record.ox, grid_.ox);
    EXPECT_EQ(record.oy, grid_.oy);
    EXPECT_EQ(record.oz, grid_.oz);
    EXPECT_EQ(record.refinement, 3);

    // Every other path leaves the empty record and no mask.
    const struct {
        const char* name;
        const std::uint32_t* bits;
        int refinement;
    } clears[] = {{"refinement 1", bits.data(), 1}, {"no data", nullptr, 2}, {"negative", bits.data(), -4}};
    for (const auto& c : clears) {
        SCOPED_TRACE(c.name);
        // A valid refinement-2 mask is uploaded before each case, so the case has to clear a
        // present mask rather than find one already empty.
        ASSERT_TRUE(uploadFineColliderMask(bits.data(), 2));
        EXPECT_FALSE(uploadFineColliderMask(c.bits, c.refinement));
        const FineColliderMask empty = fineRecord();
        EXPECT_EQ(empty.bits, nullptr);
        // The empty record reports refinement 1, not 0.
        EXPECT_EQ(empty.refinement, 1);
        EXPECT_EQ(g_solver.fineMask.bits, nullptr);
        EXPECT_EQ(g_solver.fineMask.words, 0);
    }

    // With the simulated device told to fail an allocation, the upload reports false, the record
    // has no bits, and no CUDA error is left pending.
    kfxsim::failAllocation(1);
    EXPECT_FALSE(uploadFineColliderMask(bits.data(), refinement));
    EXPECT_EQ(fineRecord().bits, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

// The impact table does not exist until the first clear; reads copy at most the table's capacity,
// and a second clear zeroes stored sums.
TEST_F(ExchangeTest, ImpactTableIsZeroedOnFirstClearAndReadBackCapped) {
    startSolver();
    ImpactRecord none{};
    // Before any clear the capacity reads 0 and a read of even one record fails.
    EXPECT_EQ(getImpactCapacity(), 0);
    EXPECT_FALSE(readImpactRecords(&none, 1)) << "no table before the first clear";

    clearImpactRecords();
    ASSERT_EQ(getImpactCapacity(), kImpactRecordCount);
    // The card holds the sums in fixed point; the records read back carry them as floats.
    std::vector<ImpactRecord> stored(kImpactRecordCount);
    std::vector<ImpactSums> sums(kImpactRecordCount);
    // Scales a speed to fixed-point units and rounds to nearest; a negative speed wraps modulo
    // 2^64 on the unsigned cast, so -i reads back as -i only if the words are taken as signed.
    const auto units = [](double value) {
        return static_cast<unsigned long long>(std::llround(value * kImpactUnitsPerSpeed));
    };
    for (int i = 0; i < kImpactRecordCount; ++i) {
        // Entry 0 uses +0.0f, not -0.0f, because the fixed-point zero reads back as +0.0f and the
        // byte comparison would see the sign bit.
        stored[i] = ImpactRecord{{float(i), i == 0 ? 0.0f : -float(i), 0.5f}, float(i % 7)};
        sums[i] = ImpactSums{{units(i), units(-i), units(0.5)}, static_cast<unsigned long long>(i % 7)};
    }
    // The fixed-point sums are written straight into the device table, so the read path alone
    // turns them into float records.
    upload(g_solver.words.impacts, sums);

    // Asking for 10,000 copies the 4,096 there are and leaves the rest of the buffer alone.
    const ImpactRecord guard{{-9.0f, -9.0f, -9.0f}, -9.0f};
    std::vector<ImpactRecord> buffer(10000, guard);
    ASSERT_TRUE(readImpactRecords(buffer.data(), 10000));
    // Bytes are compared so that sign of zero and exact float bits count, not just equality.
    EXPECT_TRUE(sameBytes(buffer.data(), stored.data(), sizeof(ImpactRecord) * kImpactRecordCount));
    // The first slot past the capacity and the last slot of the buffer must still hold the guard.
    EXPECT_TRUE(sameBytes(&buffer[kImpactRecordCount], &guard, sizeof guard));
    EXPECT_TRUE(sameBytes(&buffer.back(), &guard, sizeof guard));

    std::vector<ImpactRecord> small(4, guard);
    // Asking for fewer than the capacity copies exactly that many; slot 3 keeps its guard.
    ASSERT_TRUE(readImpactRecords(small.data(), 3));
    EXPECT_TRUE(sameBytes(small.data(), stored.data(), 3 * sizeof(ImpactRecord)));
    EXPECT_TRUE(sameBytes(&small[3], &guard, sizeof guard));

    // The second clear zeroes a table that now holds data; entry 100 held impulse 100 and contacts
    // 2 before it.
    clearImpactRecords();
    ASSERT_TRUE(readImpactRecords(buffer.data(), kImpactRecordCount));
    EXPECT_EQ(buffer[100].impulse[0], 0.0f);
    EXPECT_EQ(buffer[100].contacts, 0.0f);
}

} // namespace
} // namespace exchange_test
