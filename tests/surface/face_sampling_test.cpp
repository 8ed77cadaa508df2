// How the voxelisers sample a face: the splits a face gets from the build's budget (the cap, a budget
// that runs out, swept positions that cost with each point, wants that are no number) and a face far
// larger than the grid clipped to its box, with the previous place carried along.
#include "surface/sample_budget.h"
#include "surface/triangle_clip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SampleBudget, FacesGetTheirSplitsUntilTheBudgetRunsOut) {
    struct Case {
        const char* name;
        double wanted;
        long long costPerPoint, budget;
        int splits;
        bool full;
        long long budgetLeft;
    };
    const Case cases[] = {
        {"a small face", 9.5, 1, 1000, 10, true, 1000 - 55},
        {"a face larger than the cap", 1e9, 1, 1LL << 40, 2048, true, (1LL << 40) - 2048LL * 2049 / 2},
        {"a face 1e30 wide", 1e30, 1, 1LL << 40, 2048, true, (1LL << 40) - 2048LL * 2049 / 2},
        {"no number wanted", NAN, 1, 1000, 1, true, 999},
        {"the budget pays 45 points of 55", 9.5, 1, 50, 9, false, 50 - 45},
        {"each point with 96 swept positions", 9.5, 97, 1000, 4, false, 1000 - 10 * 97},
        {"a budget spent", 9.5, 1, -3, 1, false, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long long budget = c.budget;
        int splits = 0;
        EXPECT_EQ(paySplits(c.wanted, 2048, c.costPerPoint, budget, splits), c.full);
        EXPECT_EQ(splits, c.splits);
        EXPECT_EQ(budget, c.budgetLeft);
    }
}

TEST(TriangleClip, TheHugeFaceAcrossTheBoxKeepsThePartInside) {
    const double lo[3] = {-10.0, -5.0, 0.0}, hi[3] = {10.0, 5.0, 10.0};
    struct Case {
        const char* name;
        Point3 now[3];
        int corners; // 0: nothing inside
    };
    const Case cases[] = {
        {"inside: the face itself", {{-1.0f, -1.0f, 3.0f}, {1.0f, -1.0f, 3.0f}, {0.0f, 1.0f, 3.0f}}, 3},
        {"beyond the box", {{20.0f, 0.0f, 3.0f}, {30.0f, 0.0f, 3.0f}, {25.0f, 5.0f, 3.0f}}, 0},
        // The corner at the origin lies on the grid's column; the others 1e27 away: every corner of the
        // part inside must land inside the box, on the face's plane.
        {"a corner inside, two 1e27 away",
         {{-1e27f, -1e27f, 3.0f}, {0.0f, 0.0f, 3.0f}, {-1e27f, 0.0f, 3.0f}},
         4},
        {"across the whole box", {{-1e30f, -1e30f, 3.0f}, {1e30f, -1e30f, 3.0f}, {0.0f, 1e30f, 3.0f}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipCorner corners[kMaxClipCorners];
        const int count = clipToBox(c.now, c.now, lo, hi, corners);
        EXPECT_EQ(count, c.corners);
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(corners[i].now[k], lo[k]) << i;
                EXPECT_LE(corners[i].now[k], hi[k]) << i;
            }
            EXPECT_EQ(corners[i].now[2], 3.0) << "on the face's plane, at z = 3";
        }
    }
    // The part of the third face inside: the triangle x -10..0, y x..0, cut at y = -5; one unit lower at
    // the last build, which every corner carries.
    const Point3 now[3] = {{-1e27f, -1e27f, 3.0f}, {0.0f, 0.0f, 3.0f}, {-1e27f, 0.0f, 3.0f}};
    const Point3 before[3] = {{-1e27f, -1e27f, 2.0f}, {0.0f, 0.0f, 2.0f}, {-1e27f, 0.0f, 2.0f}};
    ClipCorner corners[kMaxClipCorners];
    ASSERT_EQ(clipToBox(now, before, lo, hi, corners), 4);
    double area = 0.0;
    for (int i = 0; i < 4; ++i) {
        const ClipCorner &a = corners[i], &b = corners[(i + 1) % 4];
        area += a.now[0] * b.now[1] - b.now[0] * a.now[1];
        EXPECT_EQ(a.before[0], a.now[0]);
        EXPECT_EQ(a.before[1], a.now[1]);
        EXPECT_EQ(a.before[2], 2.0);
    }
    EXPECT_NEAR(std::fabs(area) / 2, 50.0 - 12.5, 1e-9);
}

} // namespace
