// The grid index rules and the ParticleFlags fields that every kernel and exchange function relies on.
#include "solver/core/grid.h"
#include "solver/pool/particle_flags.h"

#include <gtest/gtest.h>

namespace {

TEST(GridIndex, OneCellGridHasTwoFacesPerAxis) {
    const GridP g{1, 1, 1, 1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(cellCountOf(g), 1);
    EXPECT_EQ(uFaceCountOf(g), 2);
    EXPECT_EQ(vFaceCountOf(g), 2);
    EXPECT_EQ(wFaceCountOf(g), 2);
    EXPECT_EQ(uFaceIndex(g, 0, 0, 0), 0);
    EXPECT_EQ(uFaceIndex(g, 1, 0, 0), 1);
    EXPECT_EQ(vFaceIndex(g, 0, 1, 0), 1);
    EXPECT_EQ(wFaceIndex(g, 0, 0, 1), 1);
}

// Walking i fastest, then j, then k visits 0, 1, 2, ... up to the array's count: no gap, no overlap.
TEST(GridIndex, EachArrayKindIsABijectionXFastest) {
    // The counts 13, 11 and 9 differ, so an index function that swapped two axes would break the
    // running count below.
    const GridP g{13, 11, 9, 0.5f, 0.0f, 0.0f, 0.0f};
    struct Kind {
        const char* name;
        int ni, nj, nk;
        // The four index functions share one signature, so a single loop checks all of them.
        long long (*index)(const GridP&, int, int, int);
        long long count;
    };
    const Kind kinds[] = {
        {"cell", g.nx, g.ny, g.nz, cellIndex, cellCountOf(g)},
        {"u", g.nx + 1, g.ny, g.nz, uFaceIndex, uFaceCountOf(g)},
        {"v", g.nx, g.ny + 1, g.nz, vFaceIndex, vFaceCountOf(g)},
        {"w", g.nx, g.ny, g.nz + 1, wFaceIndex, wFaceCountOf(g)},
    };
    for (const Kind& kind : kinds) {
        long long expected = 0;
        // The running count must equal every index in turn with i innermost, which proves
        // x-fastest order, and its final value must equal the array's count, which proves nothing
        // is skipped or doubled.
        for (int k = 0; k < kind.nk; ++k)
            for (int j = 0; j < kind.nj; ++j)
                for (int i = 0; i < kind.ni; ++i) {
                    const long long index = kind.index(g, i, j, k);
                    ASSERT_EQ(index, expected++) << kind.name;
                }
        EXPECT_EQ(expected, kind.count) << kind.name;
    }
}

// 2048 x 2048 x 1024 is 2^32 cells, so the last cell's index, 2^32 - 1, needs 64 bits.
TEST(GridIndex, LargeGridsIndexBeyond32Bits) {
    const GridP g{2048, 2048, 1024, 1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(cellCountOf(g), 4294967296LL);
    EXPECT_EQ(cellIndex(g, 2047, 2047, 1023), 4294967295LL);
    EXPECT_EQ(uFaceCountOf(g), 2049LL * 2048 * 1024);
}

// The second case shows the layout: tag 2 in the low four bits, material 5 in the next four, age
// 17 (0x11) in the next byte, and cluster 1 in the top sixteen bits, giving 0x00011152.
TEST(ParticleFlagsFields, PackAndReadBack) {
    struct Case {
        unsigned tag, material, age, cluster;
        ParticleFlags packed;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0x00000000u},
        {2, 5, 17, 1, 0x00011152u},
        {15, 15, 255, 65535, 0xFFFFFFFFu},
        {4, 0, 0, 32768 + 2 * 10922 + 7, (32768u + 2 * 10922 + 7) << 16 | 4u},
    };
    // Each case is checked both ways: packing must give the expected word, and each reader must
    // return its own field.
    for (const Case& c : cases) {
        const ParticleFlags f = makeParticleFlags(c.tag, c.material, c.age, c.cluster);
        EXPECT_EQ(f, c.packed);
        EXPECT_EQ(flagsTag(f), c.tag);
        EXPECT_EQ(flagsMaterial(f), c.material);
        EXPECT_EQ(flagsTagAge(f), c.age);
        EXPECT_EQ(flagsCluster(f), c.cluster);
    }
}

TEST(ParticleFlagsFields, EachSetterKeepsTheOtherFields) {
    const ParticleFlags f = makeParticleFlags(3, 9, 200, 1234);
    EXPECT_EQ(withTag(f, 1), makeParticleFlags(1, 9, 200, 1234));
    EXPECT_EQ(withMaterial(f, 15), makeParticleFlags(3, 15, 200, 1234));
    EXPECT_EQ(withTagAge(f, 0), makeParticleFlags(3, 9, 0, 1234));
    EXPECT_EQ(withCluster(f, 0), makeParticleFlags(3, 9, 200, 0));
    // Material has four bits, so 18 keeps only its low bits, 2, and leaves the tag, age and
    // cluster as they were.
    EXPECT_EQ(withMaterial(f, 16 + 2), makeParticleFlags(3, 2, 200, 1234))
        << "a wide value is cut to its field";
}

} // namespace
