// ExecuteMAXScriptScript without an interpreter: the text is recorded for the tests and reported as run.
#include "host_state.h"
#include "maxscript/maxscript.h"
#include "platform/os/text.h"

BOOL ExecuteMAXScriptScript(const MCHAR* s, MAXScript::ScriptSource, BOOL, FPValue*, BOOL) {
    kfx::max::hostState().maxscripts.push_back(kfx::os::utf16ToUtf8(s));
    return TRUE;
}

namespace kfx::max {

const std::vector<std::string>& maxscriptRecord() {
    return hostState().maxscripts;
}
void clearMaxscriptRecord() {
    hostState().maxscripts.clear();
}

} // namespace kfx::max
