// The scene nodes the simulation refers to by role: colliders, fill shapes, floating bodies, nodes with a
// material kind, and emitters. Process-wide lists of the host's stable node handles, in insertion order,
// each handle at most once per list; filled from the selection by panel commands, read every frame.
#pragma once

#include <maxtypes.h>
#include <point3.h>

#include <cstdint>
#include <string>
#include <vector>

class Matrix3;

// --- Colliders: the change counter (1 at load) advances on every change; the voxeliser rebuilds on it.
void addSelectedColliders();
void addCollider(ULONG handle); // 0 and listed handles are ignored
void clearColliders();
int colliderCount();
ULONG colliderHandle(int index); // 0 out of range
std::int32_t colliderChangeCounter();
// Takes every floater off the collider list (one counter step per handle removed); returns the floaters.
int removeFloatersFromColliders();

// --- Fill shapes, with the label the panel shows (at most 128 UTF-16 units).
void pickFillShapes();           // an empty selection keeps the list
void addFillShape(ULONG handle); // 0 and listed handles are ignored; the label stays
void clearFillShapes();
int fillShapeCount();
ULONG fillShapeHandle(int index);
ULONG firstFillShape();
const std::u16string& fillShapeLabel();

// --- Floating bodies: their motion belongs to the floating-body step, zero when added.
struct FloaterState {
    ULONG handle = 0;
    Point3 velocity;            // scene units per second, in the domain's frame
    Point3 spin;                // radians per second about the body's own axes
    std::uint8_t resting = 0;   // set when the body first came to rest on the water; cleared only by a reset
    Point3 centre;              // world bounding-box centre
    Point3 halfExtent;          // world bounding-box half sizes, each at least 0.001
    float mass = 0.0f;          // 8 hx hy hz bodyDensity
    float bounce = 0.0f;        // restitution of its contacts; 0 as added or loaded
    float restTransform[4][3] = {}; // the node's transform at time 0 when added, by rows
    std::uint8_t restValid = 0;     // 1 when added from the selection, 0 when loaded from a scene
};
void addSelectedFloaters(); // nodes whose object converts to a triangle mesh
// A floater known by handle only (from a scene): zero motion, no rest transform. 0 and listed are ignored.
void addFloater(ULONG handle);
void clearFloaters();
int floaterCount();
ULONG floaterHandle(int index);
FloaterState& floaterState(int index); // index in 0..floaterCount() - 1

// --- Material kinds 0..14 per node: the change counter (1 at load) advances on every change.
struct NodeKindEntry {
    ULONG handle = 0;
    std::int32_t kind = 0;
};
void setNodeKind(int kind);             // for the selection; a kind outside 0..14 stores 0
void setKindOf(ULONG handle, int kind); // one node, listed or not; a kind outside 0..14 stores 0; 0 ignored
void setAllNodeKinds(int kind);         // a kind outside 0..14 does nothing
void clearNodeKinds();
int nodeKindCount();
const std::vector<NodeKindEntry>& nodeKindEntries();
std::int32_t nodeKindChangeCounter();

// --- Emitters, each with its type, strength and linked node (0 none).
struct EmitterEntry {
    ULONG handle = 0;
    std::int32_t type = 0;
    float strength = 1.0f;
    ULONG link = 0;
};
void addSelectedEmitters(); // with the current type and strength
// Appends the entry, or overwrites the entry of a listed handle; a zero handle is ignored.
void putEmitterEntry(const EmitterEntry& entry);
void clearEmitters();
int emitterCount();
ULONG emitterHandle(int index);
const std::vector<EmitterEntry>& emitterEntries();
void setEmitterTypeAndStrength(std::int32_t type, float strength); // the defaults and every entry
void setEmitterLink(ULONG handle);

// Empties the colliders, floaters, emitters and fill shapes with its label (the collider counter advances
// when the list held entries); node kinds and the emitter defaults stay. For a scene reset or a new scene.
void clearNodeRoles();
// clearNodeRoles and the node kinds too: for a scene that is loaded, and when the last fluid domain leaves
// the scene.
void clearSceneNodeLists();
