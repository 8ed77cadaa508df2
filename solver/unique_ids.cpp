// Repeated ids are found by a bit per possible value when the values lie within a small multiple of the
// count (the usual case: ids handed out from 0), else by sorting a copy.
#include "solver/unique_ids.h"

#include <algorithm>
#include <utility>

namespace {

// The device's next-id word is a signed 32-bit count.
constexpr std::uint64_t kIdCeiling = 0x7fffffffu;

// True for every particle whose id an earlier particle already has.
std::vector<bool> repeatedIds(const std::uint32_t* ids, int count, std::uint32_t highest) {
    std::vector<bool> repeat(std::size_t(count), false);
    if (std::uint64_t(highest) <= 64ull * std::uint64_t(count) + 65536ull) {
        std::vector<bool> seen(std::size_t(highest) + 1, false);
        for (int i = 0; i < count; ++i) {
            repeat[std::size_t(i)] = seen[ids[i]];
            seen[ids[i]] = true;
        }
        return repeat;
    }
    std::vector<std::pair<std::uint32_t, int>> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order[std::size_t(i)] = {ids[i], i};
    std::sort(order.begin(), order.end());
    for (std::size_t i = 1; i < order.size(); ++i)
        if (order[i].first == order[i - 1].first) repeat[std::size_t(order[i].second)] = true;
    return repeat;
}

} // namespace

std::vector<std::uint32_t> uniqueParticleIds(const std::uint32_t* given, int count, std::uint32_t& next) {
    std::vector<std::uint32_t> ids(std::size_t(std::max(count, 0)));
    if (given && count > 0) {
        const std::uint32_t highest = *std::max_element(given, given + count);
        const std::vector<bool> repeat = repeatedIds(given, count, highest);
        const auto fresh = std::uint64_t(std::count(repeat.begin(), repeat.end(), true));
        if (std::uint64_t(highest) + fresh < kIdCeiling) {
            std::uint32_t following = highest + 1;
            for (int i = 0; i < count; ++i)
                ids[std::size_t(i)] = repeat[std::size_t(i)] ? following++ : given[i];
            next = following;
            return ids;
        }
    }
    for (int i = 0; i < count; ++i)
        ids[std::size_t(i)] = std::uint32_t(i);
    next = std::uint32_t(std::max(count, 0));
    return ids;
}
