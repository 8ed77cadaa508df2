// The weld's open-addressing table: slots kept at most half full, so that a probe ends within a few slots.
#include "surface/weld/weld_map.h"

#include <atomic>

// Installs `slots` empty slots and places each old key again with slotOf. The entry count does not
// change.
void WeldMap::grow(std::size_t slots) {
    std::vector<std::uint64_t> keys(slots, kEmpty);
    std::vector<std::int32_t> vertices(slots, 0);
    keys.swap(keys_);
    vertices.swap(vertices_);
    for (std::size_t old = 0; old < keys.size(); ++old) {
        if (keys[old] == kEmpty) continue;
        const std::size_t slot = slotOf(keys[old]);
        keys_[slot] = keys[old];
        vertices_[slot] = vertices[old];
    }
}

// Doubles from kFewestSlots until there are at least 2 × entries slots, which keeps the table at
// most half full. It never shrinks.
void WeldMap::reserve(std::size_t entries) {
    std::size_t slots = kFewestSlots;
    while (slots < 2 * entries)
        slots *= 2;
    if (slots > keys_.size()) grow(slots);
}

// Probes linearly for the first empty slot and claims it with a compare-exchange, so threads can
// insert at once. It leaves count_ alone; noteInserted adds the count afterwards.
void WeldMap::insertAbsent(std::uint64_t key, std::int32_t vertex) {
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t slot = WeldKeyHash{}(key)&mask;; slot = (slot + 1) & mask) {
        std::uint64_t empty = kEmpty;
        if (std::atomic_ref<std::uint64_t>(keys_[slot])
                .compare_exchange_strong(empty, key, std::memory_order_relaxed)) {
            vertices_[slot] = vertex;
            return;
        }
    }
}

// Keeps the slot count and empties every slot.
void WeldMap::clear() {
    keys_.assign(keys_.size(), kEmpty);
    count_ = 0;
}
