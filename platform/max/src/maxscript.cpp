// ExecuteMAXScriptScript without an interpreter: the text is recorded for the tests and reported as run.
#include "host_state.h"
#include "maxscript/maxscript.h"
#include "platform/os/text.h"

BOOL ExecuteMAXScriptScript(const MCHAR* s, MAXScript::ScriptSource, BOOL, FPValue* fpv, BOOL) {
    auto& host = kfx::max::hostState();
    host.maxscripts.push_back(kfx::os::utf16ToUtf8(s));
    if (!host.maxscriptResults.empty()) {
        if (fpv) fpv->Load(TYPE_BOOL, int(host.maxscriptResults.front()));
        host.maxscriptResults.pop_front();
    }
    return TRUE;
}

namespace kfx::max {

const std::vector<std::string>& maxscriptRecord() {
    return hostState().maxscripts;
}
void clearMaxscriptRecord() {
    hostState().maxscripts.clear();
    hostState().maxscriptResults.clear();
}
void queueMaxscriptResult(bool value) {
    hostState().maxscriptResults.push_back(value);
}

} // namespace kfx::max
