// Finding scene nodes by name: renamed, deleted and duplicate names, as the host finds them (the first in
// the scene's order), without a walk over the whole scene for every lookup.
#include "kfx_max_host.h"

#include <maxapi.h>
#include <triobj.h>

#include <gtest/gtest.h>

namespace {

INode* namedNode(const MCHAR* name) {
    INode* node = GetCOREInterface()->CreateObjectNode(CreateNewTriObject());
    node->SetName(name);
    return node;
}

TEST(NodeNames, LookupsFollowRenamesDeletionsAndTheScenesOrder) {
    kfx::max::closeScene();
    Interface* ip = GetCOREInterface();
    INode* holder = namedNode(u"Holder");
    INode* rootTwin = namedNode(u"Twin");
    INode* childTwin = namedNode(u"Twin");
    holder->AttachChild(childTwin, 0);
    // Created later, but first in the scene's order: Holder, its child, then the root's next child.
    EXPECT_EQ(ip->GetINodeByName(u"Twin"), childTwin);
    EXPECT_EQ(ip->GetINodeByName(u"Holder"), holder);
    EXPECT_EQ(ip->GetINodeByName(u"Nobody"), nullptr);

    childTwin->SetName(u"Single");
    EXPECT_EQ(ip->GetINodeByName(u"Twin"), rootTwin);
    EXPECT_EQ(ip->GetINodeByName(u"Single"), childTwin);

    ip->DeleteNode(rootTwin, FALSE);
    EXPECT_EQ(ip->GetINodeByName(u"Twin"), nullptr);
    INode* again = namedNode(u"Twin");
    EXPECT_EQ(ip->GetINodeByName(u"Twin"), again);

    kfx::max::closeScene();
    EXPECT_EQ(ip->GetINodeByName(u"Holder"), nullptr);
    EXPECT_EQ(ip->GetINodeByName(u"Single"), nullptr);
}

} // namespace
