// The exterior flood: an explicit stack seeded with the open cells of the six box faces. A cell is marked
// when it is pushed, so it enters the stack once and the stack never outgrows the cell count.
#include "surface/colliders/exterior_flood.h"

#include <algorithm>
#include <memory>
#include <new>

bool floodFromBoxFaces(int sx, int sy, int sz, const std::uint8_t* blocked, std::uint8_t* reached) {
    const long long cells = static_cast<long long>(sx) * sy * sz;
    if (cells <= 0) return true;
    std::unique_ptr<long long[]> stack(new (std::nothrow) long long[static_cast<std::size_t>(cells)]);
    if (!stack) return false;
    std::fill(reached, reached + cells, std::uint8_t{0});
    long long top = 0;
    const auto visit = [&](long long i, long long j, long long k) {
        const long long c = (k * sy + j) * sx + i;
        if (blocked[c] || reached[c]) return;
        reached[c] = 1;
        stack[top++] = c;
    };
    for (long long k = 0; k < sz; ++k)
        for (long long j = 0; j < sy; ++j)
            for (long long i = 0; i < sx; ++i)
                if (i == 0 || j == 0 || k == 0 || i == sx - 1 || j == sy - 1 || k == sz - 1) visit(i, j, k);
    while (top > 0) {
        const long long c = stack[--top];
        const long long i = c % sx, j = (c / sx) % sy, k = c / (static_cast<long long>(sx) * sy);
        if (i > 0) visit(i - 1, j, k);
        if (i + 1 < sx) visit(i + 1, j, k);
        if (j > 0) visit(i, j - 1, k);
        if (j + 1 < sy) visit(i, j + 1, k);
        if (k > 0) visit(i, j, k - 1);
        if (k + 1 < sz) visit(i, j, k + 1);
    }
    return true;
}
