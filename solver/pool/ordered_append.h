// Host side of an ordered append to the main pool (solver/pool/ordered_append.cuh): a counting launch, the
// scan of the counts, a writing launch, then the counter and the ids moved past what was written. The same
// three steps keep a compaction's survivors in pool order (each survivor counts one, base 0).
#pragma once

#include "solver/pool/append_order.h"

#include <cstdint>

namespace FluidCuda {

// Arrays the caller has free for the moment (e.g. the particle sort's, between its scatter and the next
// sort); each is used only when it holds as many values as the append needs.
struct SpareInts {
    std::int32_t* wanted = nullptr;
    long long wantedCount = 0;
    std::int32_t* start = nullptr;
    long long startCount = 0;
    std::int32_t* scratch = nullptr;
    long long scratchCount = 0;
};

// What the appended particles count into: the append counter, the next id (or null) and the slot limit.
struct AppendTarget {
    std::int32_t* counter;
    std::int32_t* nextId;
    int capacity;
};

// The arrays of ordered appends over `candidates`, borrowed from spare ones that are large enough or
// allocated (and freed with this). When they cannot be had, run() falls back to the counter's slots: the pool
// is then in thread order, but nothing is lost.
class OrderedAppend {
public:
    OrderedAppend(long long candidates, const SpareInts& spare = {});
    ~OrderedAppend();
    OrderedAppend(const OrderedAppend&) = delete;
    OrderedAppend& operator=(const OrderedAppend&) = delete;

    bool ordered() const { return ready_; }

    // launch(order) over the candidates, the counter preset to base first; afterwards the counter holds
    // base + every particle asked for (as the counter's own claims would have left it) and the next id has
    // moved past those written. False when the counter could not be set (nothing launched).
    template <class Launch> bool run(int base, const AppendTarget& target, const Launch& launch) {
        if (!presetCounter(target.counter, base)) return false;
        if (!ready_ || !clearWanted()) {
            launch(AppendOrder{nullptr, nullptr, base});
            return true;
        }
        launch(AppendOrder{wanted_, nullptr, base});
        scanWanted();
        launch(AppendOrder{nullptr, start_, base});
        finish(base, target);
        return true;
    }

private:
    bool presetCounter(std::int32_t* counter, int base);
    bool clearWanted();
    void scanWanted();
    void finish(int base, const AppendTarget& target);

    long long candidates_ = 0;
    std::int32_t* wanted_ = nullptr;
    std::int32_t* start_ = nullptr;
    std::int32_t* scratch_ = nullptr;
    std::int32_t* owned_[3] = {};
    bool ready_ = false;
};

} // namespace FluidCuda
