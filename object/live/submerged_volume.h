// How much of a floating body lies below the water: the part of its closed triangle mesh under the water's
// plane, by the divergence theorem over the mesh clipped to that half-space. Exact for any closed mesh and
// continuous in the body's position, so buoyancy rises smoothly as a body sinks, where counting the grid
// cells under the water moved it a cell's worth at a time and let it rest anywhere within one.
#pragma once

#include <point3.h>

#include <array>
#include <vector>

struct WaterSurface;

struct SubmergedPart {
    double volume = 0.0;    // of the whole mesh, cubic scene units; 0 or less for a mesh that is not closed
    double submerged = 0.0; // of the part below the water
    Point3 centroid;        // of the whole mesh
    Point3 submergedCentroid;
    // The submerged share of the volume in [0, 1]; valid only when the mesh encloses a volume.
    float share() const;
    bool valid() const;
};

// The mesh's vertices are in the frame the water surface is given in (the domain's).
SubmergedPart submergedPart(const std::vector<Point3>& verts, const std::vector<std::array<int, 3>>& faces,
                            const WaterSurface& water);
