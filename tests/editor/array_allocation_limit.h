// The editor suites serve array allocations (new[]) through their own operators, so that a case can make
// every array of a given size or more fail, as on a host out of memory, and show that the code under test
// reports it instead of failing.
#pragma once

#include <cstddef>

class ArrayAllocationLimit {
public:
    // While this lives, new[] of `bytes` or more fails (std::bad_alloc, or null from the nothrow form).
    explicit ArrayAllocationLimit(std::size_t bytes);
    ~ArrayAllocationLimit();
    ArrayAllocationLimit(const ArrayAllocationLimit&) = delete;
    ArrayAllocationLimit& operator=(const ArrayAllocationLimit&) = delete;
};
