// A surface's faces sorted by vertex on worker ranges (a counting sort in two steps, run by run of the
// vertices) and the bucket of edges it gives: each edge's faces found by a short scan of its smaller
// vertex's bucket, and the edges in more than two faces. The weld's clean-up reads them.
#pragma once

#include "surface/weld/worker_ranges.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

// The keys of each of `ranges` runs of [0, vertices) (at least 1).
inline std::int32_t vertexRunLength(std::int32_t vertices, int ranges) {
    return std::max(1, (vertices + ranges - 1) / ranges);
}

// A run of the vertices, [first, first + vertices), and for each the entries keyed by it, in the order of the
// faces that gave them.
template <class Entry> struct VertexRun {
    std::int32_t first = 0;
    std::vector<std::int32_t> start; // per vertex of the run + 1
    std::vector<Entry> entries;

    std::int32_t runVertices() const { return std::int32_t(start.size()) - 1; }
    std::span<const Entry> bucketOf(std::int32_t v) const {
        const std::size_t local = std::size_t(v - first);
        return {entries.data() + start[local], entries.data() + start[local + 1]};
    }
};

// Fills `run` (its first vertex and bucket count set) with the entries forEachEntry(add) gives, add(key,
// entry) for each of the run's keys, bucketed by key in the order given: a counting sort.
template <class Entry, class ForEachEntry>
void sortIntoRun(VertexRun<Entry>& run, std::int32_t vertices, ForEachEntry forEachEntry) {
    run.start.assign(std::size_t(vertices) + 1, 0);
    forEachEntry([&](std::int32_t key, const Entry&) { ++run.start[std::size_t(key - run.first) + 1]; });
    std::partial_sum(run.start.begin(), run.start.end(), run.start.begin());
    run.entries.resize(std::size_t(run.start.back()));
    std::vector<std::int32_t> fill(run.start.begin(), run.start.end() - 1);
    forEachEntry([&](std::int32_t key, const Entry& entry) {
        run.entries[std::size_t(fill[std::size_t(key - run.first)]++)] = entry;
    });
}

// The entries entriesOf(f, add) gives for each face f (add(key, entry) for each, keys below `vertices`),
// bucketed by key in the order of the faces: a counting sort on `ranges` worker ranges in two steps. Each
// range sends the entries of a range of the faces to the runs of keys they fall in; then each run sorts what
// came to it, range after range, and then(run, number) follows on the same thread. Returns the runs, each
// vertexRunLength(vertices, ranges) keys long but the last.
template <class Entry, class EntriesOf, class Then>
std::vector<VertexRun<Entry>> bucketByVertex(std::size_t faces, std::int32_t vertices, int ranges,
                                             EntriesOf entriesOf, Then then) {
    // A small surface is sorted where it is called, straight from the faces: sent through a staging list
    // on one thread it took twice as long.
    if (ranges <= 1) {
        std::vector<VertexRun<Entry>> runs(1);
        sortIntoRun(runs.front(), std::max(vertices, 0), [&](auto&& add) {
            for (std::size_t f = 0; f < faces; ++f)
                entriesOf(f, add);
        });
        then(runs.front(), 0);
        return runs;
    }
    const std::int32_t length = vertexRunLength(vertices, ranges);
    using Sent = std::vector<std::pair<std::int32_t, Entry>>;
    std::vector<std::vector<Sent>> sent(static_cast<std::size_t>(ranges),
                                        std::vector<Sent>(static_cast<std::size_t>(ranges)));
    runOnRanges(std::int64_t(faces), ranges, [&](int r, std::int64_t first, std::int64_t end) {
        std::vector<Sent>& out = sent[std::size_t(r)];
        // The vertices are numbered in about the order of the faces that made them: most of a range's
        // entries go to the run of the same number.
        out[std::size_t(r)].reserve(std::size_t(end - first) * 4);
        for (std::int64_t f = first; f < end; ++f)
            entriesOf(std::size_t(f), [&](std::int32_t key, const Entry& entry) {
                out[std::size_t(key / length)].emplace_back(key, entry);
            });
    });
    std::vector<VertexRun<Entry>> runs(static_cast<std::size_t>(ranges));
    runOnRanges(ranges, ranges, [&](int i, std::int64_t, std::int64_t) {
        VertexRun<Entry>& run = runs[std::size_t(i)];
        run.first = std::min(vertices, i * length);
        sortIntoRun(run, std::min(vertices, run.first + length) - run.first, [&](auto&& add) {
            for (const std::vector<Sent>& from : sent)
                for (const auto& [key, entry] : from[std::size_t(i)])
                    add(key, entry);
        });
        then(run, i);
    });
    return runs;
}

// The undirected edges of every face, bucketed by their smaller vertex in the order of the faces (and of
// their corners). The buckets lie in runs of the vertices, one per worker range that sorted them.
class EdgeBuckets {
public:
    using Edge = std::pair<std::int32_t, std::int32_t>; // (larger vertex, face)

    // Built on worker ranges; with `crowded`, the edges (u < v) in more than two faces are found there
    // too, in the order of u.
    EdgeBuckets(const std::vector<std::int32_t>& faceIndices, std::size_t vertexCount,
                std::vector<std::pair<std::int32_t, std::int32_t>>* crowded);

    std::int32_t vertexCount() const { return vertices_; }
    // Vertex v's edges to larger vertices, with their faces.
    std::span<const Edge> edgesOf(std::int32_t v) const {
        return runs_[std::size_t(v / runLength_)].bucketOf(v);
    }

private:
    std::int32_t vertices_;
    std::int32_t runLength_ = 1;
    std::vector<VertexRun<Edge>> runs_;
};
