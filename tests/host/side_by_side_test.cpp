// Host work shared out to threads for one call: every part runs once, and an exception of a part (memory
// running out in a picture's share, say) reaches the caller once every part is done, instead of ending the
// process from a thread of its own.
#include "side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

TEST(SideBySide, EveryPartRunsOnceAndTheFirstPartsExceptionReachesTheCaller) {
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(threads));
        kfx::host::runSideBySide(threads, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
        for (const std::atomic<int>& count : runs)
            EXPECT_EQ(count.load(), 1);

        std::atomic<int> done{0};
        try {
            kfx::host::runSideBySide(threads, [&](int part) {
                ++done;
                if (part == threads - 1 || part == 0) throw std::runtime_error("part " + std::to_string(part));
            });
            ADD_FAILURE() << "no exception reached the caller";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part 0");
        }
        EXPECT_EQ(done.load(), threads);
    }
}
