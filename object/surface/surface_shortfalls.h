// What a surface build could not do for want of memory - a pass the graphics card could not hold, a lattice
// coarsened to fit, triangles beyond the buffer, a host copy cut short, the host's memory running out - and
// the event-log lines that say so: a frame without its surface is an error, a partial or coarser one a
// warning. Each is said once while it lasts, not at every frame.
#pragma once

#include <string>

struct SurfaceShortfalls {
    bool deviceMemory = false;      // a pass was cut short by the graphics card's memory
    float coarsestDetail = 0.0f;    // the lowest refinement a pass had to take to fit; 0: none coarsened
    float detailAsked = 0.0f;       // the refinement that pass asked for
    long long droppedTriangles = 0; // triangles the marches made beyond the buffer
    long long hostLeftOut = 0;      // triangles the host copies left out for want of host memory
    bool hostMemory = false;        // the host's memory ran out: the build was abandoned

    // Adds what the mesher's last pass, asked for refinement `detail`, reports (meshShortOfMemory,
    // meshCoarsened, droppedTriangleCount).
    void addMesherPass(float detail);
};

// Logs, under the tag "mesh", what `shortfalls` cost a surface of `faces` faces; a line the previous build
// said already is not said again, and a build without that shortfall lets it be said anew.
void reportSurfaceShortfalls(const SurfaceShortfalls& shortfalls, int faces);
