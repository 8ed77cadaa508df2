// The suites that show the code under test living through a host out of memory serve every allocation
// (new and new[], each form) through their own operators, so that a case can make some of them fail - by
// std::bad_alloc, or null from the nothrow forms - and show that the failure is reported, never the end of
// the process.
#pragma once

#include <cstddef>

class ArrayAllocationLimit {
public:
    // While this lives, new[] of `bytes` or more fails.
    explicit ArrayAllocationLimit(std::size_t bytes);
    ~ArrayAllocationLimit();
    ArrayAllocationLimit(const ArrayAllocationLimit&) = delete;
    ArrayAllocationLimit& operator=(const ArrayAllocationLimit&) = delete;
};

// While this lives, the `nth` allocation (new or new[]; 1: the first) of `bytes` or more fails, on any
// thread, and so does every one after it when `andAfter` is set. allocations() counts those of `bytes` or
// more made meanwhile: a run with nth 0 (none fails) says how many a sweep has to try.
class FailingAllocation {
public:
    FailingAllocation(std::size_t bytes, long long nth, bool andAfter = false);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    long long allocations() const;
};
