// Fluid domains in the scene: counting and finding them never evaluates a node (which would run the
// fluid's frame evaluation), and only a domain that leaves the scene as its last one counts as the last.
#include "fluid_test_support.h"

#include "object/scene/fluid_object_scene.h"

#include <triobj.h>

namespace {

using FluidSceneCountTest = FluidSceneTest;

INode* root() {
    return GetCOREInterface()->GetRootNode();
}

INode* addMeshNode() {
    return GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
}

// Keeps an object alive after its node is gone, as the host's undo system does.
struct UndoRecord : public ReferenceMaker {
    RefTargetHandle target = nullptr;
    int NumRefs() override { return 1; }
    RefTargetHandle GetReference(int) override { return target; }
    void SetReference(int, RefTargetHandle t) override { target = t; }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
        return REF_SUCCEED;
    }
    SClass_ID SuperClassID() override { return REF_MAKER_CLASS_ID; }

    // Deletes the node from the scene while this record keeps its object.
    KestrineFluidObject* deleteNodeKeepingObject(INode* node) {
        auto* object = static_cast<KestrineFluidObject*>(node->GetObjectRef());
        ReplaceReference(0, object);
        GetCOREInterface()->DeleteNode(node, FALSE);
        return object;
    }
};

TEST_F(FluidSceneCountTest, CountsFluidNodesByClassWithoutEvaluatingThem) {
    INode* first = addFluidNode();
    INode* hidden = addFluidNode();
    INode* child = addFluidNode();
    first->AttachChild(child);
    hidden->Hide(TRUE);
    addMeshNode();
    EXPECT_EQ(countFluidNodes(root()), 3);
    EXPECT_EQ(countFluidNodes(root(), fluidOf(child)), 2);
    EXPECT_EQ(countFluidNodes(first), 2);
    EXPECT_EQ(countFluidNodes(nullptr), 0);
    // Counting at frame 10 of a running scene leaves every fluid object unevaluated.
    for (INode* node : {first, hidden, child})
        EXPECT_TRUE(fluidOf(node)->ivalid.Empty());
    simSettings().ticksPerFrame = 0;
    countFluidNodes(root());
    EXPECT_EQ(simSettings().ticksPerFrame, 0);
}

TEST_F(FluidSceneCountTest, FindsTheFirstFluidNodeDepthFirstAndPlacesIt) {
    EXPECT_EQ(findFluidNode(root()), nullptr);
    EXPECT_FALSE(placeFluidNode(1.0f, 2.0f, 3.0f));
    INode* mesh = addMeshNode();
    INode* nested = addFluidNode();
    mesh->AttachChild(nested);
    INode* later = addFluidNode();
    EXPECT_EQ(findFluidNode(root()), nested); // the first top-level node's child comes before the next node
    GetCOREInterface()->SetTime(frameTime(5), FALSE);
    ASSERT_TRUE(placeFluidNode(10.0f, -20.0f, 30.0f));
    EXPECT_EQ(nested->GetNodeTM(frameTime(5)).GetTrans(), Point3(10.0f, -20.0f, 30.0f));
    EXPECT_EQ(later->GetNodeTM(frameTime(5)).GetTrans(), Point3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(fluidOf(nested)->ivalid.Empty());
}

TEST_F(FluidSceneCountTest, OnlyTheSceneLastDomainLeavingIsTheLast) {
    // The host's next-creation instance: never in the scene, while a domain is.
    INode* domain = addFluidNode();
    domain->EvalWorldState(0);
    KestrineFluidObject* pending = createFluid();
    EXPECT_FALSE(isLastFluidDomain(*pending));
    pending->DeleteThis();
    // Two domains: the one whose node goes is not the last.
    INode* second = addFluidNode();
    second->EvalWorldState(0);
    EXPECT_FALSE(isLastFluidDomain(*fluidOf(second)));
    // The node is gone but its object lives on (held for undo): freeing it later, while a domain remains,
    // is not the last domain leaving.
    UndoRecord undo;
    KestrineFluidObject* held = undo.deleteNodeKeepingObject(second);
    EXPECT_FALSE(isLastFluidDomain(*held));
    undo.DeleteReference(0);
    // The only domain: it is the last while its node holds it.
    EXPECT_TRUE(isLastFluidDomain(*fluidOf(domain)));
    // An object never placed, with no domain in the scene, is not a domain leaving.
    GetCOREInterface()->DeleteNode(domain, FALSE);
    KestrineFluidObject* stray = createFluid();
    EXPECT_FALSE(isLastFluidDomain(*stray));
    stray->DeleteThis();
}

TEST_F(FluidSceneCountTest, AnEvaluatedDomainWhoseNodeWasRemovedFirstStillCountsAsTheLast) {
    INode* node = addFluidNode();
    node->EvalWorldState(0); // shown once in the scene
    UndoRecord undo;
    KestrineFluidObject* object = undo.deleteNodeKeepingObject(node);
    EXPECT_TRUE(isLastFluidDomain(*object));
    undo.DeleteReference(0);
}

} // namespace
