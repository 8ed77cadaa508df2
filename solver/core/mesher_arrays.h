// The surface mesher's device arrays as one walk per buffer set, so that freeing them and reporting what
// they hold name each array once. visit is called with a reference to every array pointer, null or not;
// Buffers may be const for a walk that only reads.
#pragma once

#include "solver/core/solver_state.h"

namespace FluidCuda {

template <class Bricks, class Visit> void forEachSparseBrickArray(Bricks& b, Visit&& visit) {
    visit(b.marked);
    visit(b.dilated);
    visit(b.slots);
    visit(b.slotBricks);
    visit(b.counter);
    visit(b.weight);
    visit(b.field);
    visit(b.scratch);
    for (auto& sum : b.positionSum)
        visit(sum);
    visit(b.attribute);
}

template <class Sort, class Visit> void forEachColumnSortArray(Sort& sort, Visit&& visit) {
    visit(sort.splats);
    visit(sort.packed);
    visit(sort.packedBounds);
    visit(sort.column);
    visit(sort.rank);
    visit(sort.order);
    visit(sort.columnCount);
    visit(sort.columnStart);
    visit(sort.scanScratch);
    visit(sort.columnBounds);
    visit(sort.interiorRuns);
    visit(sort.reach);
}

template <class Smoothing, class Visit> void forEachSmoothingArray(Smoothing& smoothing, Visit&& visit) {
    visit(smoothing.faces);
    visit(smoothing.neighbours);
    visit(smoothing.incidentFaces);
    visit(smoothing.faceStart);
    visit(smoothing.listed);
    visit(smoothing.distinct);
    visit(smoothing.scanScratch);
    visit(smoothing.fixed);
    for (auto& positions : smoothing.positions)
        visit(positions);
}

// The dense mesher's fields and triangle buffers, then the sparse, column sort and smoothing sets; not the
// active-cell list, which outlives a teardown.
template <class Mesher, class Visit> void forEachMesherArray(Mesher& m, Visit&& visit) {
    visit(m.weightField);
    visit(m.surfaceField);
    visit(m.scratchField);
    for (auto& sum : m.positionSum)
        visit(sum);
    visit(m.attributeField);
    visit(m.triangles);
    visit(m.cornerAttributes);
    forEachSparseBrickArray(m.sparse, visit);
    forEachColumnSortArray(m.columnSort, visit);
    forEachSmoothingArray(m.smoothing, visit);
}

} // namespace FluidCuda
