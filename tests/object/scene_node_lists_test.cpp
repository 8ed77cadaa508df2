// The role lists of scene nodes: selection rules, counters, labels, and the lists leaving with the
// scene's last fluid domain.
#include "fluid_test_support.h"

#include "object/scene/scene_node_lists.h"
#include "platform/os/text.h"

#include <triobj.h>

namespace {

class SceneNodeListsTest : public FluidSceneTest {
protected:
    void SetUp() override {
        FluidSceneTest::SetUp();
        // The emitter type and strength are shared state read by new emitters. Setting type 0 and
        // strength 1 here gives the emitter test known starting values.
        setEmitterTypeAndStrength(0, 1.0f);
    }
    // Each node holds an empty triangle mesh. Only its handle and name are used by the lists and
    // the label.
    static INode* addMeshNode(const MCHAR* name) {
        INode* node = GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
        node->SetName(name);
        return node;
    }
    // The selection is cleared first. Each node is then added with clearSel 0, so the whole list
    // ends up selected together.
    static void select(std::initializer_list<INode*> nodes) {
        Interface* ip = GetCOREInterface();
        ip->ClearNodeSelection(FALSE);
        for (INode* node : nodes)
            ip->SelectNode(node, 0);
    }
    // The label is converted to UTF-8 so it can be compared with plain string literals.
    static std::string label() { return kfx::os::utf16ToUtf8(fillShapeLabel()); }
};

TEST_F(SceneNodeListsTest, CollidersFromTheSelectionOnceEachAndNeverAFluidDomain) {
    INode* rock = addMeshNode(_M("rock"));
    INode* wall = addMeshNode(_M("wall"));
    INode* domain = addFluidNode();
    const std::int32_t start = colliderChangeCounter();
    // Nodes are added in selection order and the domain between them is skipped. A slot past the
    // end reads as handle 0.
    select({rock, domain, wall});
    addSelectedColliders();
    EXPECT_EQ(colliderCount(), 2);
    EXPECT_EQ(colliderHandle(0), rock->GetHandle());
    EXPECT_EQ(colliderHandle(1), wall->GetHandle());
    EXPECT_EQ(colliderHandle(2), 0u);
    EXPECT_EQ(colliderChangeCounter(), start + 1);
    // The counter moves only when a call changes the list. A repeated add, or clearing a list that
    // is already empty, leaves it alone.
    addSelectedColliders();
    EXPECT_EQ(colliderCount(), 2);
    EXPECT_EQ(colliderChangeCounter(), start + 1) << "nothing new, no change";
    clearColliders();
    clearColliders();
    EXPECT_EQ(colliderChangeCounter(), start + 2);
}

TEST_F(SceneNodeListsTest, FillShapeLabelNamesTheFirstAndCountsTheRest) {
    INode* a = addMeshNode(_M("A"));
    INode* b = addMeshNode(_M("B"));
    INode* c = addMeshNode(_M("C"));
    select({a, b, c});
    pickFillShapes();
    EXPECT_EQ(fillShapeCount(), 3);
    // The first picked name comes first, then two spaces and the count of the other shapes.
    EXPECT_EQ(label(), "A  (+2 more)");
    select({});
    pickFillShapes();
    EXPECT_EQ(fillShapeCount(), 3) << "an empty selection keeps the shapes";
    // A non-empty pick replaces the whole list rather than adding to it.
    select({c});
    pickFillShapes();
    EXPECT_EQ(firstFillShape(), c->GetHandle());
    EXPECT_EQ(label(), "C");
    // A node with an empty name is shown as "(node)".
    c->SetName(_M(""));
    select({c});
    pickFillShapes();
    EXPECT_EQ(label(), "(node)");
}

TEST_F(SceneNodeListsTest, ClearingFloatersTakesThemOffTheColliders) {
    INode* boat = addMeshNode(_M("boat"));
    INode* rock = addMeshNode(_M("rock"));
    select({boat, rock});
    addSelectedColliders();
    select({boat});
    // Adding the same floater twice keeps one entry. Its rest state is recorded when it is added.
    addSelectedFloaters();
    addSelectedFloaters();
    ASSERT_EQ(floaterCount(), 1);
    EXPECT_EQ(floaterState(0).restValid, 1);
    const std::int32_t before = colliderChangeCounter();
    // The boat is both a collider and a floater. Clearing floaters removes it from the colliders
    // too, with a single counter change.
    clearFloaters();
    EXPECT_EQ(floaterCount(), 0);
    EXPECT_EQ(colliderCount(), 1);
    EXPECT_EQ(colliderHandle(0), rock->GetHandle());
    EXPECT_EQ(colliderChangeCounter(), before + 1);
}

TEST_F(SceneNodeListsTest, NodeKindsAcceptFourteenAtMost) {
    INode* lava = addMeshNode(_M("lava"));
    INode* domain = addFluidNode();
    select({lava, domain});
    const std::int32_t start = nodeKindChangeCounter();
    setNodeKind(15); // stored as 0
    // Each call sets the kind on both selected nodes and moves the counter once, even for -1 and
    // for 15.
    setNodeKind(-1);
    EXPECT_EQ(nodeKindCount(), 2) << "a fluid domain can carry a kind";
    EXPECT_EQ(nodeKindChangeCounter(), start + 2);
    setAllNodeKinds(15);
    EXPECT_EQ(nodeKindChangeCounter(), start + 2) << "an out-of-range kind changes nothing";
    setAllNodeKinds(3);
    EXPECT_EQ(nodeKindChangeCounter(), start + 3);
}

TEST_F(SceneNodeListsTest, NewEmittersTakeTheLastTypeAndStrength) {
    INode* tap = addMeshNode(_M("tap"));
    INode* hose = addMeshNode(_M("hose"));
    select({tap});
    addSelectedEmitters();
    EXPECT_EQ(emitterEntries()[0].type, 0);
    EXPECT_EQ(emitterEntries()[0].strength, 1.0f);
    setEmitterTypeAndStrength(2, 0.5f);
    select({tap, hose});
    addSelectedEmitters();
    ASSERT_EQ(emitterCount(), 2);
    EXPECT_EQ(emitterEntries()[1].type, 2);
    EXPECT_EQ(emitterEntries()[0].strength, 0.5f) << "written into every entry";
    setEmitterLink(tap->GetHandle());
    EXPECT_EQ(emitterEntries()[1].link, tap->GetHandle());
}

// Deleting one of two domains keeps every list. Deleting the last empties colliders, emitters,
// fill shapes, the label and the kinds together.
TEST_F(SceneNodeListsTest, TheLastDomainLeavingEmptiesTheLists) {
    INode* first = addFluidNode();
    INode* second = addFluidNode();
    first->EvalWorldState(0);
    second->EvalWorldState(0);
    INode* rock = addMeshNode(_M("rock"));
    select({rock});
    addSelectedColliders();
    addSelectedEmitters();
    pickFillShapes();
    setNodeKind(4);

    GetCOREInterface()->DeleteNode(first, FALSE);
    EXPECT_EQ(colliderCount(), 1) << "one domain is left";
    EXPECT_EQ(emitterCount(), 1);

    GetCOREInterface()->DeleteNode(second, FALSE);
    EXPECT_EQ(colliderCount(), 0);
    EXPECT_EQ(emitterCount(), 0);
    EXPECT_EQ(fillShapeCount(), 0);
    EXPECT_EQ(label(), "");
    EXPECT_EQ(nodeKindCount(), 0);
}

TEST_F(SceneNodeListsTest, ADeletedNodeKeepsItsPlaceInEveryListAndNamesNothing) {
    addFluidNode()->EvalWorldState(0);
    INode* rock = addMeshNode(_M("rock"));
    INode* wall = addMeshNode(_M("wall"));
    select({rock, wall});
    addSelectedColliders();
    addSelectedEmitters();
    const ULONG gone = rock->GetHandle();
    const std::int32_t counter = colliderChangeCounter();
    // Deleting a node removes none of its handles and leaves the counter as it was.
    GetCOREInterface()->DeleteNode(rock, FALSE);
    // The lists change only when the user changes them; readers skip a handle that resolves to nothing.
    EXPECT_EQ(colliderHandle(0), gone);
    EXPECT_EQ(emitterHandle(0), gone);
    EXPECT_EQ(colliderChangeCounter(), counter);
    EXPECT_EQ(GetCOREInterface()->GetINodeByHandle(gone), nullptr);
    select({wall});
    // Wall is already listed, so this add changes nothing, and the deleted rock keeps slot 0.
    addSelectedColliders();
    EXPECT_EQ(colliderCount(), 2);
}

} // namespace
