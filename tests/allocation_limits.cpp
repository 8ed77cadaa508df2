// The replaced allocation operators of the suites that make allocations fail. Every form of new, new[] and
// delete is replaced together, so that memory is always freed by the allocator that served it (the
// sanitizers check that); the aligned forms keep the library's own, which pair with each other.
#include "tests/allocation_limits.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

std::atomic<std::size_t> g_arraysFailFrom{kNever};

// The failing allocation of a FailingAllocation: its size, how many of that size were made, which fails.
std::atomic<std::size_t> g_countFrom{kNever};
std::atomic<long long> g_counted{0};
long long g_failing = 0;
bool g_failingAfter = false;

bool counterRefuses(std::size_t bytes) noexcept {
    if (bytes < g_countFrom.load()) return false;
    const long long number = g_counted.fetch_add(1) + 1;
    return g_failing > 0 && (number == g_failing || (g_failingAfter && number > g_failing));
}

void* allocate(std::size_t bytes, bool array) noexcept {
    if (counterRefuses(bytes) || (array && bytes >= g_arraysFailFrom.load())) return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

void* allocateOrThrow(std::size_t bytes, bool array) {
    if (void* memory = allocate(bytes, array)) return memory;
    throw std::bad_alloc();
}

} // namespace

ArrayAllocationLimit::ArrayAllocationLimit(std::size_t bytes) {
    g_arraysFailFrom = bytes;
}
ArrayAllocationLimit::~ArrayAllocationLimit() {
    g_arraysFailFrom = kNever;
}

FailingAllocation::FailingAllocation(std::size_t bytes, long long nth, bool andAfter) {
    g_failing = nth;
    g_failingAfter = andAfter;
    g_counted = 0;
    g_countFrom = bytes;
}
FailingAllocation::~FailingAllocation() {
    g_countFrom = kNever;
    g_failing = 0;
}
long long FailingAllocation::allocations() const {
    return g_counted.load();
}

void* operator new(std::size_t bytes) {
    return allocateOrThrow(bytes, false);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocate(bytes, false);
}
void* operator new[](std::size_t bytes) {
    return allocateOrThrow(bytes, true);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocate(bytes, true);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
