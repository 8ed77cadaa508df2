// The QUICK START button's settings and host script.
#include "editor/commands/quick_start.h"

#include "settings/settings_record.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <maxscript/maxscript.h>

void showVertexColoursScript() {
    SimSettings& s = simSettings();
    s.dotCloud = 1;
    s.meshInViewport = 1;
    s.flatMode = 0;
    // A frame count of 1 or less falls back to 10000. For example, quickFrames 240 gives the
    // timeline interval 0f to 240f.
    const int frames = s.quickFrames > 1 ? s.quickFrames : 10000;
    // Each object and the whole script are wrapped in try/catch. An object without these
    // properties, or any script failure, is passed over inside the host.
    const std::string script =
        kfx::os::formatText("try ( local tgt = (if selection.count > 0 then (selection as array) else "
                            "objects); for o in tgt do (   "
                            "try(o.showVertexColors = true) catch();   try(o.vertexColorsShaded = true) "
                            "catch() ); animationRange = "
                            "interval 0f %df ) catch()",
                            frames);
    // The UTF-8 script is widened for the host's script engine.
    ExecuteMAXScriptScript(kfx::os::utf8ToWide(script).c_str(), MAXScript::ScriptSource::Dynamic, TRUE);
}
