// What the renderer's mesh request leaves for the builders it runs and for the foam mask texture: the
// camera's right and up directions in the rendered object's space, and the rendered node's transform.
// Process-wide; written on the main thread before the render evaluation.
#pragma once

#include <matrix3.h>
#include <point3.h>

// Unit directions, valid only when the request's view gave usable ones.
struct RenderViewAxes {
    bool valid = false;
    Point3 right{1.0f, 0.0f, 0.0f};
    Point3 up{0.0f, 1.0f, 0.0f};
};
RenderViewAxes& renderViewAxes();

// The object transform of the node being rendered, valid once a request came with a node.
struct RenderNodeTransform {
    bool valid = false;
    Matrix3 tm;
};
RenderNodeTransform& renderNodeTransform();
