// What the rigid-body steps of the dynamic domain and the floating bodies share: clamps that turn NaN into
// rest, a node's world bounding box, and whether the object's collider grid can be read cell by cell.
#pragma once

#include "object/scene/fluid_object.h"

#include <inode.h>
#include <object.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

inline float finiteClamp(float v, float limit) {
    return std::isnan(v) ? 0.0f : std::clamp(v, -limit, limit);
}

inline Point3 finiteClamp(const Point3& v, float limit) {
    return {finiteClamp(v.x, limit), finiteClamp(v.y, limit), finiteClamp(v.z, limit)};
}

// The node's object at t bounded under its object transform (world axes); empty without an object.
inline Box3 worldBoundingBox(INode* node, TimeValue t) {
    Box3 box;
    Object* object = node->EvalWorldState(t).obj;
    if (!object) return box;
    Matrix3 tm = node->GetObjectTM(t);
    object->GetDeformBBox(t, box, &tm);
    return box;
}

// The collider grid holds one solid byte for every cell of the object's grid (an empty or stale grid is
// not read).
inline bool colliderGridUsable(const KestrineFluidObject& object) {
    const GridP& g = object.builtGrid.grid;
    const std::size_t cells =
        std::size_t(std::max(g.nx, 0)) * std::size_t(std::max(g.ny, 0)) * std::size_t(std::max(g.nz, 0));
    const ColliderGrid& grid = object.colliderGrid;
    return cells > 0 && grid.solid.size() == cells &&
           (grid.staticMask.empty() || grid.staticMask.size() == cells);
}
