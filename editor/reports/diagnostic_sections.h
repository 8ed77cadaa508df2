// The parts of the diagnostic log, in the order the log writes them; each appends its lines.
#pragma once

#include "editor/reports/report_text.h"

struct SimSettings;

// The head and the state of the solver: particles, device, ledger, fill, censuses, display settings.
void writeDiagnosticStateLines(ReportText& out, const SimSettings& s);
// Render mesh, materials, the surface mesher and the colliders' solid field.
void writeDiagnosticMeshLines(ReportText& out, const SimSettings& s);
// The active systems, where the frame went, whitewater, the vent autopsy and the build stamp.
void writeDiagnosticSystemLines(ReportText& out, const SimSettings& s);
