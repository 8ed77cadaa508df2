// The host singletons and the scene-wide operations of the host: adopting, unlinking and deleting nodes,
// resetting the scene and its settings.
#include "hold.h"
#include "host_state.h"
#include "notify.h"
#include "platform/os/text.h"

#include <algorithm>

Hold theHold;

namespace kfx::max {

HostState& hostState() {
    // A function-local static: built on the first call and shared for the rest of the process.
    static HostState state;
    return state;
}

INode* HostState::rootNode() {
    // The root is made on demand with handle 0. It is never added to nodesByHandle.
    if (!root) root = NodeRecord::create(0);
    return root;
}

void HostState::adopt(INode* node, INode* parent) {
    NodeRecord& r = NodeRecord::of(node);
    // Handle 0 means none has been given yet, so the next free handle is taken.
    if (r.handle == 0) r.handle = nextHandle;
    // This keeps nextHandle past any handle a node brought with it. For example, adopting handle 7
    // while nextHandle is 3 sets nextHandle to 8.
    nextHandle = std::max(nextHandle, r.handle + 1);
    nodesByHandle[r.handle] = node;
    // A null parent means the node goes under the root.
    INode* owner = parent ? parent : rootNode();
    r.parent = owner;
    NodeRecord::of(owner).children.push_back(node);
}

void HostState::unlink(INode* node) {
    NodeRecord& r = NodeRecord::of(node);
    selection.erase(std::remove(selection.begin(), selection.end(), node), selection.end());
    nodesByHandle.erase(r.handle);
    INode* parent = r.parent ? r.parent : rootNode();
    // Children keep their place in the world under the new parent.
    for (INode* child : std::vector<INode*>(r.children))
        parent->AttachChild(child, 1);
    auto& siblings = NodeRecord::of(parent).children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    r.parent = nullptr;
}

void HostState::deleteAllNodes() {
    // The node list is taken before any links are cleared, because sceneNodes finds nodes through
    // the children lists.
    const std::vector<INode*> nodes = sceneNodes();
    for (INode* node : nodes) {
        NodeRecord& r = NodeRecord::of(node);
        // All links are cut before any node is deleted, so no DeleteThis meets a parent or child
        // pointer to a node already gone.
        r.children.clear();
        r.parent = nullptr;
    }
    if (root) NodeRecord::of(root).children.clear();
    selection.clear();
    nodesByHandle.clear();
    // Handles start again from 1 for the next scene.
    nextHandle = 1;
    for (INode* node : nodes)
        node->DeleteThis();
}

void HostState::restoreDefaults() {
    time = 0;
    frameRate = 30;
    // The ticks per frame at the default rate of 30 frames per second.
    ticksPerFrame = TIME_TICKSPERSEC / 30;
    // Frames 0 to 100, expressed in ticks.
    animRange = Interval(0, 100 * ticksPerFrame);
    playing = false;
    quiet = false;
    cancel = false;
    acceleratorsEnabled = true;
    redrawDisabled = 0;
    fileName = MSTR();
    filePath = MSTR();
    // Redraw callbacks, folders, render size, the script and browser records, and stopRequested
    // are left as they are.
    systemUnitCentimetres = 2.54;
}

void resetScene() {
    // Listeners get the pre-reset notice while the old nodes still exist, and the post-reset
    // notice after the defaults are back.
    BroadcastNotification(NOTIFY_SYSTEM_PRE_RESET);
    hostState().deleteAllNodes();
    hostState().restoreDefaults();
    BroadcastNotification(NOTIFY_SYSTEM_POST_RESET);
}

void closeScene() {
    hostState().deleteAllNodes();
    // Unlike reset and new, this sends no notifications and also frees the queued browser picks.
    dropMaterialBrowseAnswers();
}

void newScene() {
    BroadcastNotification(NOTIFY_SYSTEM_PRE_NEW);
    hostState().deleteAllNodes();
    BroadcastNotification(NOTIFY_SYSTEM_POST_NEW);
}

// This is a depth-first, pre-order walk that leaves out the root. Children are pushed in reverse,
// so the first child is popped first. For example, root [A, B] with A holding [C] gives A, C, B.
std::vector<INode*> sceneNodes() {
    std::vector<INode*> nodes;
    std::vector<INode*> pending{hostState().rootNode()};
    while (!pending.empty()) {
        INode* node = pending.back();
        pending.pop_back();
        if (node != hostState().root) nodes.push_back(node);
        const auto& children = NodeRecord::of(node).children;
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nodes;
}

void setAnimPlaying(bool playing) {
    hostState().playing = playing;
}

TimeSliderMoves timeSliderMoves() {
    return hostState().timeMoves;
}

void clearTimeSliderMoves() {
    hostState().timeMoves = TimeSliderMoves{};
}

void setRenderSize(int width, int height) {
    hostState().renderWidth = width;
    hostState().renderHeight = height;
}

void setSceneFilePath(const std::string& path) {
    HostState& state = hostState();
    state.filePath = MSTR(os::utf8ToUtf16(path));
    // Both separators count. For example, "dir\\a.max" and "dir/a.max" both give the name "a.max".
    // A path with no separator is its own name.
    const std::size_t slash = path.find_last_of("/\\");
    state.fileName = MSTR(os::utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1)));
}

void setDirectory(int which, const std::string& folder) {
    // Setting the same folder number again replaces the earlier entry.
    hostState().folders[which] = MSTR(os::utf8ToUtf16(folder));
}

void setCoreInterfaceAvailable(bool available) {
    hostState().interfaceAvailable = available;
}

} // namespace kfx::max
