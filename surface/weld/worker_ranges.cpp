// The threads runOnRanges hands its ranges to. Starting a thread and joining it cost some forty
// microseconds each on a virtual machine, and a frame's surface makes a dozen calls of six or seven ranges:
// the threads are kept, each asleep on a word of its own until it is given a range. After a range a thread
// looks for the next one only briefly before it sleeps, so that it leaves the cores to the solver's
// workers once the surface's steps are done.
#include "surface/weld/worker_ranges.h"

#include "platform/os/spin_wait.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

namespace {

constexpr int kMostHelpers = 15;
// A woken thread takes tens of microseconds to run on a virtual machine, and a step's calls come in
// bursts (count, place, write): a helper looks for its next range this long before it sleeps, and the
// caller for the last range's end.
constexpr std::chrono::microseconds kSpinBudget{50};

// One kept thread: its turn counts the ranges it was given, each publishing the task and the range (no
// task: the thread ends).
struct alignas(64) Helper {
    std::atomic<std::uint32_t> turn{0};
    const RangeTask* task = nullptr;
    int range = 0;
    std::thread thread;
};

class RangeHelpers {
public:
    // Runs the task's ranges with as many helpers as can be had; false, running nothing, when another
    // call holds the helpers (a call from within a range, or from a second thread).
    bool run(int ranges, const RangeTask& task) {
        std::unique_lock<std::mutex> held(turn_, std::try_to_lock);
        if (!held) return false;
        const int helpers = startHelpers(std::min(ranges - 1, kMostHelpers));
        pending_.store(helpers, std::memory_order_relaxed);
        for (int h = 0; h < helpers; ++h) {
            Helper& helper = *helpers_[std::size_t(h)];
            helper.task = &task;
            helper.range = h + 1;
            helper.turn.fetch_add(1, std::memory_order_release);
            helper.turn.notify_one();
        }
        task.call(task.context, 0);
        for (int r = helpers + 1; r < ranges; ++r)
            task.call(task.context, r);
        kfx::os::spinUntil([&] { return pending_.load(std::memory_order_acquire) == 0; }, kSpinBudget);
        for (int left = pending_.load(std::memory_order_acquire); left != 0;
             left = pending_.load(std::memory_order_acquire))
            pending_.wait(left, std::memory_order_acquire);
        return true;
    }

    // Ends every helper once the running call is done, and waits for them: their code goes with the library.
    void stop() {
        const std::lock_guard<std::mutex> held(turn_);
        for (const std::unique_ptr<Helper>& helper : helpers_) {
            helper->task = nullptr;
            helper->turn.fetch_add(1, std::memory_order_release);
            helper->turn.notify_one();
        }
        for (const std::unique_ptr<Helper>& helper : helpers_)
            helper->thread.join();
        helpers_.clear();
    }

private:
    // Helpers up to `wanted`, as many as the system gives; returns how many there are.
    int startHelpers(int wanted) {
        try {
            helpers_.reserve(std::size_t(kMostHelpers)); // so that a started thread is always kept
            while (int(helpers_.size()) < wanted) {
                auto helper = std::make_unique<Helper>();
                helper->thread = std::thread(&RangeHelpers::serve, this, helper.get());
                helpers_.push_back(std::move(helper));
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
        return std::min(wanted, int(helpers_.size()));
    }

    void serve(Helper* helper) {
        std::uint32_t seen = 0;
        for (;;) {
            kfx::os::spinUntil([&] { return helper->turn.load(std::memory_order_acquire) != seen; },
                               kSpinBudget);
            helper->turn.wait(seen, std::memory_order_acquire);
            seen = helper->turn.load(std::memory_order_acquire);
            if (!helper->task) return;
            helper->task->call(helper->task->context, helper->range);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
        }
    }

    std::mutex turn_;
    std::vector<std::unique_ptr<Helper>> helpers_; // grown under turn_
    std::atomic<int> pending_{0};
};

// The helpers, made by the first call that wants them. Not destroyed at exit, so that an exit (a forked
// child's among them) never waits on their threads: they sleep until the process ends, or until
// stopRangeHelpers ends them and lets the record go before the library holding their code is unloaded.
std::mutex recordTurn;
RangeHelpers* record = nullptr; // guarded by recordTurn

RangeHelpers& rangeHelpers() {
    const std::lock_guard<std::mutex> held(recordTurn);
    if (!record) record = new RangeHelpers;
    return *record;
}

} // namespace

void stopRangeHelpers() {
    const std::lock_guard<std::mutex> held(recordTurn);
    if (!record) return;
    record->stop();
    delete record;
    record = nullptr;
}

void runRangeTask(int ranges, const RangeTask& task) {
    if (ranges > 1 && rangeHelpers().run(ranges, task)) return;
    for (int r = 0; r < ranges; ++r)
        task.call(task.context, r);
}
