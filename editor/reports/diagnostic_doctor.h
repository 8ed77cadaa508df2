// The DOCTOR of the diagnostic log: verdicts that name the setting in the way and its cure in words, tested
// in a fixed order against the settings and what the solver measured. A pure function of its inputs, so
// every verdict can be checked against a table of solver states.
#pragma once

#include "editor/reports/report_text.h"

struct SimSettings;

// What the verdicts read from the solver and the scene.
struct DoctorReadings {
    long long alive = 0;   // live liquid particles
    long long filled = 0;  // particles the last fill made
    long long ballast = 0; // particle-equivalents the narrow band holds in the grid
    int poolCapacity = 0;  // whitewater census: slots reserved, alive, births of the last pass
    int poolAlive = 0;
    int poolBirths = 0;
    int colliders = 0; // nodes in the collider list
};

// The readings of the solver as it stands (zeros without one) and of the scene's node lists.
DoctorReadings readDoctorReadings();

// Appends the DOCTOR heading and verdicts; returns whether any verdict named a problem (notes do not).
bool writeDoctorVerdicts(ReportText& out, const SimSettings& s, const DoctorReadings& r);
