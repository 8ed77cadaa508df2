// The diagnostic log: a snapshot of the settings, the solver's counters and the DOCTOR's verdicts, written
// as UTF-8 text (with a byte-order mark) for the user to read or send. Read-only towards the simulation.
#pragma once

#include <string>

// Where the log goes: `path` when it is given and not empty; otherwise "KestrineFluid_diag.txt" in the
// host's scene folder, or in the temporary folder when the scene folder is not known.
std::string diagnosticLogPath(const char* path);

// The whole log as it would be written now, lines ending CR LF, without the byte-order mark.
std::string diagnosticLogText();

// Writes the log to diagnosticLogPath(path), to a temporary name first, renamed over an earlier log only
// once complete; the folder of a given path, when not made yet, is made first, as a bake makes its own (the
// scene's folder is not: a scene's folder that is gone fails the write). The user's home folder is written
// as "~" wherever it appears in a path. A path of more than 259 UTF-16 units is refused, never cut: a cut
// path could name another file. True when the log was written; `written` receives the path (even on
// failure), `problem` the reason for a false.
bool writeDiagnosticLog(const char* path, std::string* written = nullptr, std::string* problem = nullptr);
