// Running MAXScript text. The headless host has no interpreter: it records every script it is asked to
// run (kfx::max::maxscriptRecord) and reports success, so tests check the exact text a plug-in generated.
#pragma once

#include "../ifnpub.h"

namespace MAXScript {
enum class ScriptSource : int { NotSpecified, Embedded, NonEmbedded, Dynamic, DynamicAlways };
}

CoreExport BOOL ExecuteMAXScriptScript(const MCHAR* s, MAXScript::ScriptSource scriptSource,
                                       BOOL quietErrors = FALSE, FPValue* fpv = nullptr,
                                       BOOL logQuietErrors = TRUE);
