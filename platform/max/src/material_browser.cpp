// The material/map browser of the headless host: answered from a queue the host or a test fills, every
// call recorded.
#include "host_state.h"
#include "imtl.h"
#include "maxapi.h"

using kfx::max::hostState;

MtlBase* Interface::DoMaterialBrowseDlg(HWND, DWORD flags, BOOL& newMat, BOOL& cancel) {
    auto& answers = hostState().browseAnswers;
    newMat = FALSE;
    cancel = TRUE;
    MtlBase* picked = nullptr;
    if (!answers.empty()) {
        cancel = answers.front().cancel ? TRUE : FALSE;
        picked = answers.front().cancel ? nullptr : answers.front().picked;
        answers.pop_front();
    }
    hostState().browseCalls.push_back({flags, cancel != FALSE, picked});
    return picked;
}

namespace kfx::max {

void queueMaterialBrowsePick(MtlBase* picked) {
    hostState().browseAnswers.push_back({false, picked});
}

void queueMaterialBrowseCancel() {
    hostState().browseAnswers.push_back({true, nullptr});
}

const std::vector<MaterialBrowseCall>& materialBrowseCalls() {
    return hostState().browseCalls;
}

void clearMaterialBrowseRecord() {
    dropMaterialBrowseAnswers();
    hostState().browseCalls.clear();
}

void dropMaterialBrowseAnswers() {
    // A queued pick belongs to the queue until a browser hands it out; one no browser asked for goes here.
    for (const HostState::BrowseAnswer& answer : hostState().browseAnswers)
        if (answer.picked) answer.picked->DeleteThis();
    hostState().browseAnswers.clear();
}

} // namespace kfx::max
