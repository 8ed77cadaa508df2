// Walking the scene for fluid nodes by class, and the dependent enumeration that finds an object's node.
#include "object/scene/fluid_object_scene.h"

#include "object/scene/fluid_object.h"

#include <maxapi.h>

namespace {

// By the class of the node's base object: a modifier stack over a domain still holds a domain, and nothing
// is evaluated.
bool holdsFluidObject(INode* node, const Object* excluded) {
    Object* reference = node->GetObjectRef();
    Object* object = reference ? reference->FindBaseObject() : nullptr;
    return object && object != excluded && isFluidObject(object);
}

// Stops at the first dependent that is a scene node and remembers it.
class FluidNodeFinder : public DependentEnumProc {
public:
    int proc(ReferenceMaker* maker) override {
        if (maker->SuperClassID() != BASENODE_CLASS_ID) return DEP_ENUM_CONTINUE;
        node = static_cast<INode*>(maker);
        return DEP_ENUM_HALT;
    }
    INode* node = nullptr;
};

INode* sceneRoot() {
    Interface* ip = GetCOREInterface();
    return ip ? ip->GetRootNode() : nullptr;
}

} // namespace

int countFluidNodes(INode* node, const Object* excluded) {
    if (!node) return 0;
    int count = !node->IsRootNode() && holdsFluidObject(node, excluded) ? 1 : 0;
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        count += countFluidNodes(node->GetChildNode(i), excluded);
    return count;
}

INode* findFluidNode(INode* node) {
    if (!node) return nullptr;
    if (!node->IsRootNode() && holdsFluidObject(node, nullptr)) return node;
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        if (INode* found = findFluidNode(node->GetChildNode(i))) return found;
    return nullptr;
}

void evaluateFluidNodes(INode* node, TimeValue t) {
    if (!node) return;
    if (!node->IsRootNode() && holdsFluidObject(node, nullptr)) node->EvalWorldState(t, TRUE);
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        evaluateFluidNodes(node->GetChildNode(i), t);
}

bool placeFluidNode(float x, float y, float z) {
    Interface* ip = GetCOREInterface();
    INode* node = findFluidNode(sceneRoot());
    if (!ip || !node) return false;
    const TimeValue now = ip->GetTime();
    Matrix3 tm = node->GetNodeTM(now);
    tm.SetTrans(Point3(x, y, z));
    node->SetNodeTM(now, tm);
    return true;
}

INode* nodeOf(ReferenceTarget* object) {
    FluidNodeFinder finder;
    object->DoEnumDependents(&finder);
    return finder.node;
}

bool heldByNode(ReferenceTarget* object) {
    return nodeOf(object) != nullptr;
}

bool isLastFluidDomain(const KestrineFluidObject& object) {
    return object.placedInScene() && countFluidNodes(sceneRoot(), &object) == 0;
}
