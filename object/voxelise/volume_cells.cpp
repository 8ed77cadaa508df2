// Volume cells: the triangles are listed under the rows of the box they lie over; row by row, each line's
// crossings are gathered, paired from below and laid over the cells as inside shares; then the cut cells
// most inside are kept until their count matches their shares' sum.
#include "object/voxelise/volume_cells.h"

#include "solver/core/clamp.cuh"
#include "solver/core/hash_random.cuh"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kLinesPerSide = 4;
constexpr double kLineShare = 1.0 / (kLinesPerSide * kLinesPerSide);
// Shares this close to 0 or 1 are rounding, not a cut.
constexpr double kShareSlack = 1e-6;

// The box-relative indices [first, last] of the steps of `step` from origin that [lo, hi] lies over,
// within size; false when none.
bool stepRange(double lo, double hi, double origin, double step, int size, int& first, int& last) {
    first = FluidCuda::clampToInt(std::floor((lo - origin) / step), 0, size);
    last = FluidCuda::clampToInt(std::floor((hi - origin) / step), -1, size - 1);
    return first <= last;
}

struct CutCell {
    std::size_t voxel;
    double share;
};

class VolumeCells {
public:
    VolumeCells(const GridP& g, std::span<const ParityTriangle> triangles, ShapeVoxels& box)
        : g_(g), triangles_(triangles), box_(box), rows_(static_cast<std::size_t>(box.sy)),
          lines_(static_cast<std::size_t>(box.sx) * kLinesPerSide),
          shares_(static_cast<std::size_t>(box.sx) * box.sz), open_(static_cast<std::size_t>(box.sx)) {
        const double boxY = g.oy + static_cast<double>(box.oy) * g.h;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const ParityTriangle& tri = triangles[t];
            int j0, j1;
            if (stepRange(std::min({tri.y[0], tri.y[1], tri.y[2]}), std::max({tri.y[0], tri.y[1], tri.y[2]}),
                          boxY, g.h, box.sy, j0, j1))
                for (int j = j0; j <= j1; ++j)
                    rows_[static_cast<std::size_t>(j)].push_back(t);
        }
    }

    long long keep() {
        for (int j = 0; j < box_.sy; ++j)
            measureRow(j);
        // The cut cells most inside first. Equal shares (a face on a cell's middle cuts a whole layer alike)
        // take turns in a scattered order, so that a part of such a layer is spread over all of it rather
        // than heaped on one side of the shape.
        std::sort(cut_.begin(), cut_.end(), [](const CutCell& a, const CutCell& b) {
            if (a.share != b.share) return a.share > b.share;
            const std::uint32_t ha = FluidCuda::triple32(static_cast<std::uint32_t>(a.voxel)),
                                hb = FluidCuda::triple32(static_cast<std::uint32_t>(b.voxel));
            return ha != hb ? ha < hb : a.voxel < b.voxel;
        });
        const auto kept = std::min(cut_.size(), static_cast<std::size_t>(std::llround(cutShares_)));
        for (std::size_t c = 0; c < kept; ++c)
            box_.voxels[cut_[c].voxel] = 1;
        return cleared_ - static_cast<long long>(kept);
    }

private:
    void measureRow(int j) {
        std::fill(shares_.begin(), shares_.end(), 0.0);
        std::fill(open_.begin(), open_.end(), std::uint8_t{0});
        const double boxX = g_.ox + static_cast<double>(box_.ox) * g_.h, lineStep = g_.h / kLinesPerSide;
        for (int b = 0; b < kLinesPerSide; ++b) {
            for (std::vector<double>& hits : lines_)
                hits.clear();
            // The same float line positions for every triangle, so that neighbours agree on shared edges.
            const float py = static_cast<float>(g_.oy + (box_.oy + j + (b + 0.5) / kLinesPerSide) * g_.h);
            for (const std::size_t t : rows_[static_cast<std::size_t>(j)]) {
                const ParityTriangle& tri = triangles_[t];
                int a0, a1;
                if (!stepRange(std::min({tri.x[0], tri.x[1], tri.x[2]}),
                               std::max({tri.x[0], tri.x[1], tri.x[2]}), boxX, lineStep,
                               box_.sx * kLinesPerSide, a0, a1))
                    continue;
                for (int a = a0; a <= a1; ++a) {
                    const float px = static_cast<float>(g_.ox + (box_.ox + (a + 0.5) / kLinesPerSide) * g_.h);
                    double z;
                    if (columnCrossing(tri, px, py, z))
                        lines_[static_cast<std::size_t>(a)].push_back((z - g_.oz) / g_.h - box_.oz);
                }
            }
            for (int a = 0; a < box_.sx * kLinesPerSide; ++a)
                layLine(lines_[static_cast<std::size_t>(a)], a / kLinesPerSide);
        }
        for (int i = 0; i < box_.sx; ++i) {
            if (open_[static_cast<std::size_t>(i)]) continue;
            for (int k = 0; k < box_.sz; ++k) {
                const std::size_t voxel = (static_cast<std::size_t>(k) * box_.sy + j) * box_.sx + i;
                std::uint8_t& set = box_.voxels[voxel];
                const double share = shares_[static_cast<std::size_t>(k) * box_.sx + i];
                if (!set || share >= 1.0 - kShareSlack) continue;
                set = 0;
                ++cleared_;
                if (share <= kShareSlack) continue;
                cut_.push_back({voxel, share});
                cutShares_ += share;
            }
        }
    }

    // One line's crossings (in cells above the box's floor), paired from below, as inside shares of the
    // cells of column i; an odd count opens the column.
    void layLine(std::vector<double>& hits, int i) {
        if (hits.size() % 2 == 1) {
            open_[static_cast<std::size_t>(i)] = 1;
            return;
        }
        std::sort(hits.begin(), hits.end());
        for (std::size_t p = 0; p < hits.size(); p += 2) {
            const double lo = hits[p], hi = hits[p + 1];
            const int k0 = FluidCuda::clampToInt(std::floor(lo), 0, box_.sz);
            const int k1 = FluidCuda::clampToInt(std::floor(hi), -1, box_.sz - 1);
            for (int k = k0; k <= k1; ++k)
                shares_[static_cast<std::size_t>(k) * box_.sx + i] +=
                    (std::min(hi, k + 1.0) - std::max(lo, static_cast<double>(k))) * kLineShare;
        }
    }

    const GridP& g_;
    std::span<const ParityTriangle> triangles_;
    ShapeVoxels& box_;
    std::vector<std::vector<std::size_t>> rows_; // the triangles over each row of the box
    std::vector<std::vector<double>> lines_;     // the crossings of each line of the row being measured
    std::vector<double> shares_;                 // that row's inside shares, sx x sz
    std::vector<std::uint8_t> open_;             // that row's columns with an odd line
    std::vector<CutCell> cut_;
    double cutShares_ = 0.0;
    long long cleared_ = 0;
};

} // namespace

long long keepShapeVolume(const GridP& g, std::span<const ParityTriangle> triangles, ShapeVoxels& box) {
    if (box.sx <= 0 || box.sy <= 0 || box.sz <= 0 ||
        box.voxels.size() < static_cast<std::size_t>(box.sx) * box.sy * box.sz)
        return 0;
    return VolumeCells(g, triangles, box).keep();
}
