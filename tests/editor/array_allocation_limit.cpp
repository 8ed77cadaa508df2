// The replaced array operators of the editor suites. Both forms of new[] and every delete[] are replaced
// together, so that memory is always freed by the allocator that served it (the sanitizers check that).
#include "tests/editor/array_allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> g_failFrom{std::numeric_limits<std::size_t>::max()};

void* allocateArray(std::size_t bytes) noexcept {
    if (bytes >= g_failFrom.load()) return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

} // namespace

ArrayAllocationLimit::ArrayAllocationLimit(std::size_t bytes) {
    g_failFrom = bytes;
}
ArrayAllocationLimit::~ArrayAllocationLimit() {
    g_failFrom = std::numeric_limits<std::size_t>::max();
}

void* operator new[](std::size_t bytes) {
    if (void* memory = allocateArray(bytes)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return allocateArray(bytes);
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
