// The host singletons of libkfxmax.so: the scene (node tree, handles, selection), time settings, redraw
// callbacks, quiet mode, progress and Esc, folders, and the node's private record.
// One instance per process, reached through hostState(), created on first use.
#pragma once

#include "kfx_max_host.h"

#include <deque>
#include <map>
#include <unordered_map>

struct NodeRecord {
    static INode* create(ULONG handle);
    static NodeRecord& of(INode* node) { return *node->record_; }

    Matrix3 localTM(TimeValue t) const;

    ULONG handle = 0;
    std::u16string name;
    INode* parent = nullptr;
    std::vector<INode*> children;
    Object* object = nullptr;
    // Relative to the parent; used when there are no keys.
    Matrix3 staticTM;
    std::vector<kfx::max::TransformKey> keys;
    Point3 offsetPos;
    Quat offsetRot;
    bool hidden = false;
    int vertTicks = 0;
    int cvertMode = 0;
    int shadeCVerts = 0;
    ObjectState state;
    Interval stateValid;
};

namespace kfx::max {

struct HostState {
    INode* root = nullptr;
    std::map<ULONG, INode*> nodesByHandle;
    // Every node alive, in the scene or not yet, by its name: finding a node by name must not walk the
    // whole scene, which made building a scene of many nodes quadratic in their number.
    std::unordered_map<std::u16string, std::vector<INode*>> nodesByName;
    ULONG nextHandle = 1;
    std::vector<INode*> selection;

    TimeValue time = 0;
    kfx::max::TimeSliderMoves timeMoves; // SetTime calls since the host last cleared them
    int frameRate = 30;
    int ticksPerFrame = TIME_TICKSPERSEC / 30;
    Interval animRange = Interval(0, 100 * (TIME_TICKSPERSEC / 30));
    bool playing = false;
    bool quiet = false;
    bool cancel = false;
    bool interfaceAvailable = true;
    bool acceleratorsEnabled = true;
    bool redrawing = false;
    int redrawDisabled = 0; // DisableSceneRedraw nesting depth
    std::vector<RedrawViewsCallback*> redrawCallbacks;

    double systemUnitCentimetres = 2.54; // one inch, the host's default system unit
    struct BrowseAnswer {
        bool cancel;
        MtlBase* picked;
    };
    std::deque<BrowseAnswer> browseAnswers;
    std::vector<MaterialBrowseCall> browseCalls;

    int renderWidth = 640; // the render output size in pixels
    int renderHeight = 480;

    MSTR fileName;
    MSTR filePath;
    std::map<int, MSTR> folders;

    std::vector<std::string> maxscripts;
    std::deque<bool> maxscriptResults; // what the next scripts return through their FPValue, in order
    std::vector<ProgressEvent> progress;
    std::function<void(const ProgressEvent&)> progressListener;
    int escAtUpdate = 0;
    bool (*stopRequested)() = nullptr; // the host's, kept across scenes

    INode* rootNode();
    // Takes a node into the tree under parent (root when null) with the given or the next free handle.
    void adopt(INode* node, INode* parent);
    // Unlinks a node from the tree, the handle table and the selection; its children move to its parent.
    void unlink(INode* node);
    void deleteAllNodes();
    void restoreDefaults();
};

HostState& hostState();

// Deletes the queued browser picks no browser took (the queue owns them) and empties the queue.
void dropMaterialBrowseAnswers();

} // namespace kfx::max
