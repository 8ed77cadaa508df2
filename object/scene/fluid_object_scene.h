// Fluid domains in the scene: the nodes that hold a fluid object, counted and found by their object's
// class without evaluating anything (an evaluation would run the fluid's own frame evaluation).
#pragma once

#include <inode.h>

class KestrineFluidObject;

// Nodes at and below `node` (the root adds nothing) whose object is a fluid object other than `excluded`,
// hidden ones included.
int countFluidNodes(INode* node, const Object* excluded = nullptr);

// The first such node, depth first, a node before its children; null when there is none.
INode* findFluidNode(INode* node);

// Evaluates every node at and below `node` whose object is a fluid object at t, hidden ones included, as
// the host does for a visible node (a node already evaluated at t is not evaluated again). Loops that
// write frames call it after moving the time: the views' redraw evaluates only visible nodes.
void evaluateFluidNodes(INode* node, TimeValue t);

// Moves the first fluid node of the scene to (x, y, z) at the current time, keeping its rotation and
// scale. False, and nothing changed, when the scene has no fluid node or no host interface is up.
bool placeFluidNode(float x, float y, float z);

// The first scene node that references `object` now, or null.
INode* nodeOf(ReferenceTarget* object);
// Whether a scene node references `object` now.
bool heldByNode(ReferenceTarget* object);

// Whether `object` is leaving the scene as its last fluid domain: it has been held by a node, and no other
// node of the scene holds a fluid object. An object that was never in the scene, or that is freed while
// another domain remains (the host's next-creation instance, an object the undo system frees later),
// is not.
bool isLastFluidDomain(const KestrineFluidObject& object);
