// Interface, the core interface: time and playback, nodes and selection, redraws with their callbacks,
// quiet mode, the progress bar with Esc, and the scene's file name and folders.
#include "host_state.h"
#include "notify.h"
#include "platform/os/text.h"

#include <algorithm>

using kfx::max::hostState;
using kfx::max::HostState;
using kfx::max::ProgressEvent;

namespace {

// One IObjParam is made on first use and lives for the whole program. It is handed out as the
// Interface only while the host state marks the interface as available.
Interface& coreInterface() {
    static IObjParam instance;
    return instance;
}

// Each event is appended to the record before the listener sees it. The listener gets the stored
// element, not the argument, and that reference stays valid only until the next push_back.
void reportProgress(ProgressEvent event) {
    HostState& state = hostState();
    state.progress.push_back(event);
    if (state.progressListener) state.progressListener(state.progress.back());
}

} // namespace

RedrawViewsCallback::~RedrawViewsCallback() = default;
Interface::~Interface() = default;

Interface* GetCOREInterface() {
    // Callers must expect null here, because interfaceAvailable can be off.
    return hostState().interfaceAvailable ? &coreInterface() : nullptr;
}

void DisableAccelerators() {
    hostState().acceleratorsEnabled = false;
}

void EnableAccelerators() {
    hostState().acceleratorsEnabled = true;
}

BOOL AcceleratorsEnabled() {
    return hostState().acceleratorsEnabled ? TRUE : FALSE;
}

int GetFrameRate() {
    return hostState().frameRate;
}

void SetFrameRate(int rate) {
    // A rate of zero or below is ignored, which also keeps the division below from dividing by
    // zero.
    if (rate <= 0) return;
    hostState().frameRate = rate;
    // The tick rate is divided as whole numbers and the remainder is dropped. At 4800 ticks a
    // second, a rate of 30 gives 160 ticks per frame, and a rate of 7 gives 685.
    hostState().ticksPerFrame = TIME_TICKSPERSEC / rate;
}

int GetTicksPerFrame() {
    return hostState().ticksPerFrame;
}

void SetTicksPerFrame(int ticks) {
    // This is the inverse of SetFrameRate, with the same guard against zero and the same
    // whole-number division. For example, 160 ticks at 4800 ticks a second gives 30.
    if (ticks <= 0) return;
    hostState().ticksPerFrame = ticks;
    hostState().frameRate = TIME_TICKSPERSEC / ticks;
}

TimeValue Interface::GetTime() {
    return hostState().time;
}

void Interface::SetTime(TimeValue t, BOOL redraw) {
    hostState().time = t;
    kfx::max::TimeSliderMoves& moves = hostState().timeMoves;
    // The first move since the record was emptied (moves == 0) sets both bounds to t. Later moves
    // only widen them: moves to 50, 10 and 30 leave earliest 10, latest 50 and moves 3.
    moves.earliest = moves.moves == 0 ? t : std::min(moves.earliest, t);
    moves.latest = moves.moves == 0 ? t : std::max(moves.latest, t);
    ++moves.moves;
    if (redraw) RedrawViews(t);
}

Interval Interface::GetAnimRange() {
    return hostState().animRange;
}
void Interface::SetAnimRange(Interval range) {
    hostState().animRange = range;
}
BOOL Interface::IsAnimPlaying() {
    return hostState().playing ? TRUE : FALSE;
}
void Interface::EndAnimPlayback() {
    hostState().playing = false;
}

INode* Interface::GetRootNode() {
    return hostState().rootNode();
}

INode* Interface::GetINodeByHandle(ULONG handle) {
    // Handle 0 is answered with the root node without looking in nodesByHandle.
    if (handle == 0) return hostState().rootNode();
    const auto& nodes = hostState().nodesByHandle;
    const auto it = nodes.find(handle);
    return it == nodes.end() ? nullptr : it->second;
}

INode* Interface::GetINodeByName(const MCHAR* name) {
    // A null name is looked up as the empty string.
    const std::u16string wanted = name ? name : u"";
    const auto named = hostState().nodesByName.find(wanted);
    if (named == hostState().nodesByName.end()) return nullptr;
    const auto& byHandle = hostState().nodesByHandle;
    INode* found = nullptr;
    int inScene = 0;
    for (INode* node : named->second) {
        const auto held = byHandle.find(node->GetHandle());
        // An entry is counted only while nodesByHandle still maps its handle to this very node. A
        // node that was deleted, or whose handle now belongs to another node, is skipped.
        if (held == byHandle.end() || held->second != node) continue; // not (or no longer) in the scene
        found = node;
        ++inScene;
    }
    // No live match gives null, and exactly one gives that node. With several, the scene's order
    // decides, and the answer is null if the walk finds none of them.
    if (inScene <= 1) return found;
    // Several nodes share the name: the first in the scene's order, as the host finds it.
    for (INode* node : kfx::max::sceneNodes())
        if (wanted == node->GetName()) return node;
    return nullptr;
}

INode* Interface::CreateObjectNode(Object* obj) {
    INode* node = NodeRecord::create(0);
    // The node is adopted with no parent before it gets its object. It therefore counts as part of
    // the scene when the name search below runs.
    hostState().adopt(node, nullptr);
    if (obj) {
        node->SetObjectRef(obj);
        MSTR base;
        obj->InitNodeName(base);
        // Numbered like the host: the first free "<name>001", "<name>002", ...
        for (int n = 1;; ++n) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "%03d", n);
            const MSTR candidate = base + MSTR(kfx::os::utf8ToUtf16(suffix));
            if (!GetINodeByName(candidate.data())) {
                node->SetName(candidate.data());
                break;
            }
        }
    }
    return node;
}

void Interface::DeleteNode(INode* node, BOOL redraw, BOOL) {
    // Null, the root, and nodes no longer held by handle are ignored, so a second delete of the
    // same node does nothing.
    if (!node || node->IsRootNode() || hostState().nodesByHandle.count(node->GetHandle()) == 0) return;
    // The node is unlinked from the host state before it is freed, and the notification goes out
    // only after both steps.
    hostState().unlink(node);
    node->DeleteThis();
    BroadcastNotification(NOTIFY_SCENE_POST_DELETED_NODE);
    if (redraw) RedrawViews(GetTime());
}

int Interface::GetSelNodeCount() {
    return int(hostState().selection.size());
}

INode* Interface::GetSelNode(int i) {
    const auto& selection = hostState().selection;
    // An index outside 0..count-1 gives null rather than failing.
    return i >= 0 && i < int(selection.size()) ? selection[std::size_t(i)] : nullptr;
}

void Interface::SelectNode(INode* node, int clearSel) {
    auto& selection = hostState().selection;
    // The selection is cleared even when node is null, so SelectNode(nullptr, TRUE) empties it.
    if (clearSel) selection.clear();
    // The root is never added, and a node already selected is not added twice, so the selection
    // stays free of duplicates.
    if (node && !node->IsRootNode() && std::find(selection.begin(), selection.end(), node) == selection.end())
        selection.push_back(node);
}

void Interface::DeSelectNode(INode* node) {
    auto& selection = hostState().selection;
    // Every entry equal to node is removed; a node that is not selected leaves the list unchanged.
    selection.erase(std::remove(selection.begin(), selection.end(), node), selection.end());
}

void Interface::ClearNodeSelection(BOOL) {
    hostState().selection.clear();
}

void Interface::RedrawViews(TimeValue t, DWORD, ReferenceTarget*) {
    HostState& state = hostState();
    // A redraw asked for while the views are being redrawn, or while redraws are off, is dropped, as the
    // host's viewports do.
    if (state.redrawing || state.redrawDisabled > 0) return;
    state.redrawing = true;
    for (INode* node : kfx::max::sceneNodes())
        if (!node->IsHidden()) node->EvalWorldState(t);
    // The loop walks a copy, so a callback may register or unregister callbacks while it runs.
    // Each entry is checked against the live list first, so a callback removed by an earlier one
    // is not called. One added during the pass waits for the next redraw.
    const std::vector<RedrawViewsCallback*> callbacks = state.redrawCallbacks;
    for (RedrawViewsCallback* callback : callbacks) {
        const auto& live = state.redrawCallbacks;
        if (std::find(live.begin(), live.end(), callback) != live.end()) callback->proc(this);
    }
    state.redrawing = false;
}

void Interface::ForceCompleteRedraw(BOOL) {
    // Hidden nodes are invalidated too. The redraw that follows is still dropped if redraws are
    // off or one is already running.
    for (INode* node : kfx::max::sceneNodes())
        node->InvalidateWS();
    RedrawViews(GetTime());
}

void Interface::DisableSceneRedraw() {
    // This is a counter, so two disables need two enables. Extra enables stop at zero, as
    // EnableSceneRedraw shows.
    ++hostState().redrawDisabled;
}

void Interface::EnableSceneRedraw() {
    HostState& state = hostState();
    if (state.redrawDisabled > 0) --state.redrawDisabled;
}

int Interface::IsSceneRedrawDisabled() {
    return hostState().redrawDisabled > 0 ? 1 : 0;
}

void Interface::RegisterRedrawViewsCallback(RedrawViewsCallback* cb) {
    auto& callbacks = hostState().redrawCallbacks;
    if (cb && std::find(callbacks.begin(), callbacks.end(), cb) == callbacks.end()) callbacks.push_back(cb);
}

void Interface::UnRegisterRedrawViewsCallback(RedrawViewsCallback* cb) {
    auto& callbacks = hostState().redrawCallbacks;
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), cb), callbacks.end());
}

HWND Interface::GetMAXHWnd() {
    return nullptr;
}

BOOL Interface::GetQuietMode(BOOL) {
    return hostState().quiet ? TRUE : FALSE;
}
void Interface::SetQuietMode(BOOL onOff) {
    hostState().quiet = onOff != FALSE;
}

BOOL Interface::ProgressStart(const MCHAR* title, BOOL, LPTHREAD_START_ROUTINE fn, LPVOID arg) {
    // A worker function, when given, runs to completion inside this call, right after the Start
    // event is recorded.
    reportProgress({ProgressEvent::Start, 0, kfx::os::utf16ToUtf8(title)});
    if (fn) fn(arg);
    return TRUE;
}

void Interface::ProgressUpdate(int pct, BOOL, const MCHAR* title) {
    reportProgress({ProgressEvent::Update, pct, kfx::os::utf16ToUtf8(title)});
    HostState& state = hostState();
    // escAtUpdate counts updates down, and the one that reaches zero sets cancel. After
    // pressEscAtProgressUpdate(3), the third update cancels. At 0 the countdown is off.
    if (state.escAtUpdate > 0 && --state.escAtUpdate == 0) state.cancel = true;
}

void Interface::ProgressEnd() {
    reportProgress({ProgressEvent::End, 100, std::string()});
}

BOOL Interface::GetCancel() {
    const HostState& state = hostState();
    // Either the cancel flag or the stop-request callback, when one is set, makes this TRUE.
    return state.cancel || (state.stopRequested && state.stopRequested()) ? TRUE : FALSE;
}
void Interface::SetCancel(BOOL sw) {
    hostState().cancel = sw != FALSE;
}

int Interface::GetRendWidth() {
    return hostState().renderWidth;
}
int Interface::GetRendHeight() {
    return hostState().renderHeight;
}

const MSTR& Interface::GetCurFileName() {
    return hostState().fileName;
}
const MSTR& Interface::GetCurFilePath() {
    return hostState().filePath;
}

const MCHAR* Interface::GetDir(int which) {
    // Unknown folder ids get this static empty string, so the returned pointer stays valid for the
    // whole program.
    static const MSTR none;
    const auto& folders = hostState().folders;
    const auto it = folders.find(which);
    return it == folders.end() ? none.data() : it->second.data();
}

namespace kfx::max {

const std::vector<ProgressEvent>& progressRecord() {
    return hostState().progress;
}
void clearProgressRecord() {
    hostState().progress.clear();
}
void setProgressListener(std::function<void(const ProgressEvent&)> listener) {
    hostState().progressListener = std::move(listener);
}
void pressEscAtProgressUpdate(int n) {
    // Values below 1 turn the simulated Esc off.
    hostState().escAtUpdate = n > 0 ? n : 0;
}
void setStopRequest(bool (*stopRequested)()) {
    hostState().stopRequested = stopRequested;
}

} // namespace kfx::max
