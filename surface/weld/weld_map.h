// WeldMap: the weld's quantised corner key -> vertex table, open addressing with linear probing in two
// flat arrays. A surface build looks up every corner of every triangle in such tables: one probe into
// contiguous memory instead of a node-based map's bucket and node. The keys a pass makes new are inserted
// side by side from the weld's threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Spreads the structured bits of a weld key over the whole word (the identity hash would put whole rows
// of neighbouring keys into neighbouring buckets).
struct WeldKeyHash {
    std::size_t operator()(std::uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ULL;
        key ^= key >> 33;
        return std::size_t(key);
    }
};

class WeldMap {
public:
    // The vertex of `key`, inserted as 0 when the key is new (then `inserted` is set). Inline with find, as
    // the weld probes for every corner.
    std::int32_t& findOrInsert(std::uint64_t key, bool& inserted) {
        if (2 * (count_ + 1) > keys_.size()) grow(keys_.empty() ? kFewestSlots : 2 * keys_.size());
        const std::size_t slot = slotOf(key);
        inserted = keys_[slot] == kEmpty;
        if (inserted) {
            keys_[slot] = key;
            vertices_[slot] = 0;
            ++count_;
        }
        return vertices_[slot];
    }
    // The vertex of `key`, or null.
    const std::int32_t* find(std::uint64_t key) const {
        if (keys_.empty()) return nullptr;
        const std::size_t slot = slotOf(key);
        return keys_[slot] == kEmpty ? nullptr : &vertices_[slot];
    }
    // Inserts `key`, which the map does not hold, with its vertex. Threads may insert different keys side by
    // side once reserve has made room for all of them, and nothing else uses the map meanwhile; entries()
    // counts them once noteInserted is told how many there were.
    void insertAbsent(std::uint64_t key, std::int32_t vertex);
    void noteInserted(std::size_t keys) { count_ += keys; }
    // Room for `entries` keys in all without growing.
    void reserve(std::size_t entries);
    void clear();
    std::size_t entries() const { return count_; }

private:
    // Weld keys use 63 bits, so no key is all ones.
    static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
    static constexpr std::size_t kFewestSlots = 1024;
    // The slot holding `key`, or the empty slot where it would go: slots are kept at most half full, so
    // that a probe ends within a few slots.
    std::size_t slotOf(std::uint64_t key) const {
        const std::size_t mask = keys_.size() - 1;
        std::size_t slot = WeldKeyHash{}(key)&mask;
        while (keys_[slot] != key && keys_[slot] != kEmpty)
            slot = (slot + 1) & mask;
        return slot;
    }
    void grow(std::size_t slots);

    std::vector<std::uint64_t> keys_;
    std::vector<std::int32_t> vertices_;
    std::size_t count_ = 0;
};
