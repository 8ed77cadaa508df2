// The support report: one file on the desktop with the session's event counts, the machine, every panel
// control with its value, the event ring and, after a crash, the tail of the previous session's log; a
// diagnostic log is written beside it. The user's home folder is written as "~" in both.
#pragma once

#include "editor/reports/report_text.h"

#include <string>

// "KestrineFX_support_<session stamp>.txt" on the desktop, else in the host's scene folder, else in the
// current folder.
std::string supportReportPath();

// Writes the report (to a temporary name first) and then "<report>.diag.txt"; logs "report written".
// `written` receives the report's path before anything is written. False, with the reason in `problem`,
// when the report cannot be written or its path would exceed 259 UTF-16 units: such a path is refused,
// never cut. A companion log whose path does not fit is not written, and the report still counts.
bool writeSupportReport(std::string* written = nullptr, std::string* problem = nullptr);

// The MACHINE section: OS, processors, memory, GPU, CUDA versions, the SDK and the plug-in build.
void writeMachineSection(ReportText& out);
// Every row of the control table with its value: sliders from the settings, combos, checkboxes and labels
// from the open panel.
void writeEveryControl(ReportText& out);
