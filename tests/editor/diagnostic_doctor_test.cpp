// The DOCTOR of the diagnostic log against a table of solver states: which verdict speaks, whether it
// counts as a problem, and whether the closing line calls the settings sane.
#include "editor/reports/diagnostic_doctor.h"

#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Searched for anywhere in the output. Whether it appears must equal the case's sane flag, which
// every problem row sets false and the granular row also sets false although it is no problem.
constexpr const char* kSane =
    "settings look sane - if the look is still off, send this log with a screenshot.";

// One row of the table. The state lambda edits the healthy baseline, and the other fields say what
// writeDoctorVerdicts must return and what its text must and must not hold.
struct DoctorCase {
    // Becomes the generated test's name through the name generator at the end of the table, so it
    // must be unique and hold only letters, digits and underscores, as GoogleTest requires of
    // parameter names.
    const char* name;
    // Runs after healthy(), so a row sets only what differs from the baseline; an empty lambda
    // tests the baseline itself.
    std::function<void(SimSettings&, DoctorReadings&)> state;
    const char* expect; // a text the verdicts hold; null for none beyond the heading and closing line
    const char* absent; // a text they must not hold; null for none
    // Compared with the value writeDoctorVerdicts returns. A note, such as the collider sweep
    // count or the conserved narrow band, leaves it false.
    bool problem;
    bool sane; // whether the closing "settings look sane" line is written
};

// A domain with nothing wrong: settings at their defaults with nothing that trips a verdict, a 64 x 32 x 32
// grid filled to half with 8 particles per cell.
void healthy(SimSettings& s, DoctorReadings& r) {
    // Runs before the field writes below, so those writes, not the defaults, decide the baseline
    // every row starts from.
    resetSettingsToDefaults();
    s.gridX = 64;
    s.gridY = 32;
    s.gridZ = 32;
    s.fillHeight = 0.5f;
    // 8 is the substep count the stale-collider verdict quotes, and it is above the 2 that brings
    // the SOLVER verdict.
    s.maxSubsteps = 8;
    // Non-zero, so the AIR verdict stays silent until a row sets it to 0.
    s.sprayAirTurb = 1.0f;
    // Whitewater, granular, narrow band, clusters, avalanche and cache play are all off here, so
    // each row that tests one of them turns it on itself.
    s.wwEnable = 0;
    s.granularOn = 0;
    s.narrowBand = 0;
    s.collisionOn = 1;
    s.clusterCells = 0;
    s.avalancheOn = 0;
    s.playFromCache = 0;
    // Readings restart from DoctorReadings{} for each row, so nothing a previous row set carries
    // over.
    r = DoctorReadings{};
    // 64 x 32 cells across, 16 of the 32 layers filled for fillHeight 0.5, 8 particles each: 32768
    // filled cells and 262144 particles, at the rest density of 8 the GRID verdict compares
    // against.
    r.alive = 64 * 32 * 16 * 8;
    // A fill equal to the live count means nothing was lost, so the narrow band's mass check finds
    // no difference.
    r.filled = r.alive;
}

// Needs no state of its own: every input comes from the DoctorCase parameter.
class DoctorTest : public ::testing::TestWithParam<DoctorCase> {};

TEST_P(DoctorTest, VerdictsForTheState) {
    // c is the current row of the table for the whole test.
    const DoctorCase& c = GetParam();
    SimSettings& s = simSettings();
    DoctorReadings r;
    // The baseline goes onto the shared settings object first and the row's changes on top.
    // Calling them the other way round would let healthy() undo every row.
    healthy(s, r);
    c.state(s, r);
    ReportText out;
    // The return value is the problem flag; the verdict text goes into out.
    EXPECT_EQ(writeDoctorVerdicts(out, s, r), c.problem);
    const std::string& text = out.text();
    // rfind with position 0 can only match at the start. This checks that the output opens with a
    // blank line and the DOCTOR heading even when no verdict speaks.
    EXPECT_EQ(text.rfind("\r\n--- DOCTOR (what is wrong, in words) ---\r\n", 0), 0u) << text;
    // A null expect checks nothing beyond the heading and closing line.
    if (c.expect) {
        EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    }
    if (c.absent) {
        EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
    }
    // Checked both ways: the sane line must be missing whenever the row says so, not only present
    // when it is expected.
    EXPECT_EQ(text.find(kSane) != std::string::npos, c.sane) << text;
    // The size guard keeps substr from starting before the text. An output shorter than two
    // characters compares as empty and fails.
    EXPECT_EQ(text.size() >= 2 ? text.substr(text.size() - 2) : "", "\r\n");
}

// Expected texts are matched as substrings, so each row names only the part of a verdict its own
// numbers decide. The NothingWrong row's absent "[" means no bracketed verdict tag appears at all.
INSTANTIATE_TEST_SUITE_P(SolverStates, DoctorTest,
                         ::testing::
                             Values(DoctorCase{"NothingWrong", [](SimSettings&, DoctorReadings&) {}, nullptr,
                                               "[", false, true},
                                    DoctorCase{"NoParticlesSkipsTheGridVerdict",
                                               [](SimSettings&, DoctorReadings& r) { r.alive = 0; }, nullptr,
                                               "[GRID]", false, true},
                                    DoctorCase{
                                        "ThinFillWithoutNarrowBand",
                                        [](SimSettings&, DoctorReadings& r) { r.alive = 64 * 32 * 16 * 2; },
                                        "[GRID] Only 2.00 particles per filled cell (rest is 8) - the grid "
                                        "is 25% filled. At resolution "
                                        "96 this fill needs about 0.3M particles",
                                        nullptr, true, false},
                                    DoctorCase{"ThinFillIsTheNarrowBandWorking",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   // With the narrow band on, the same thin fill is
                                                   // expected as a note rather than a GRID problem.
                                                   s.narrowBand = 1;
                                                   s.bandWidth = 9;
                                                   // 64 x 32 x 16 x 2 = 65536 particles over the 32768
                                                   // filled cells. That gives 2.00 per cell, 25% of the
                                                   // rest density of 8: the figures the row above
                                                   // expects in its GRID verdict.
                                                   r.alive = 64 * 32 * 16 * 2;
                                                   // 262144 filled minus 65536 alive leaves 196608 as
                                                   // ballast, so the fill balances and the row expects
                                                   // no problem.
                                                   r.ballast = r.filled - r.alive;
                                               },
                                               "Band width 6 means about 6 of the 16 filled cell layers hold "
                                               "particles at all.",
                                               nullptr, false, true},
                                    DoctorCase{"TwoMaxSubstepsPinTheAdapter",
                                               [](SimSettings& s, DoctorReadings&) { s.maxSubsteps = 2; },
                                               "[SOLVER] Max substeps 2 (CFL", nullptr, true, false},
                                    DoctorCase{"ThreeMaxSubstepsAreEnough",
                                               [](SimSettings& s, DoctorReadings&) { s.maxSubsteps = 3; },
                                               nullptr, "[SOLVER]", false, true},
                                    DoctorCase{"StaleCollidersBetweenSubsteps",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   // Off while colliders are present. The expected text
                                                   // counts all 8 substeps, the maxSubsteps that
                                                   // healthy() set.
                                                   s.moveCollidersPerSubstep = 0;
                                                   // The count 2 reappears in the expected verdict
                                                   // text.
                                                   r.colliders = 2;
                                               },
                                               "[COLLISION] 2 collider(s) and MOVE COLLIDERS BETWEEN "
                                               "SUBSTEPS is OFF. The solid field is "
                                               "voxelised once per frame, so all 8 substeps",
                                               nullptr, true, false},
                                    DoctorCase{"SweepBeyondTheCap",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   s.moveCollidersPerSubstep = 1;
                                                   // 96 positions allowed against 120 needed: the
                                                   // shortfall makes this row a problem.
                                                   s.sweptPositions = 96;
                                                   s.sweptLimit = 120;
                                                   r.colliders = 1;
                                               },
                                               "need 120 swept positions and the cap allowed 96", nullptr,
                                               true, false},
                                    DoctorCase{"SweepWithinTheCapIsANote",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   s.moveCollidersPerSubstep = 1;
                                                   s.sweptPositions = 40;
                                                   // A limit of 0 with 40 positions plotted is expected
                                                   // as a note, not a problem.
                                                   s.sweptLimit = 0;
                                                   r.colliders = 1;
                                               },
                                               "Collider sweep: 40 intermediate positions plotted this frame",
                                               nullptr, false, true},
                                    DoctorCase{"NarrowBandConservesMass",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   s.narrowBand = 1;
                                                   r.filled = 1000000;
                                                   r.alive = 400000;
                                                   // 400000 + 560000 = 960000, which is 40000 short of
                                                   // the 1000000 fill. The tolerance max(1000, 1000000
                                                   // / 20) is 50000, so mass counts as conserved.
                                                   r.ballast = 560000;
                                               },
                                               "[NARROW BAND] mass conserved, measured: fill 1000000 = "
                                               "400000 alive + 560000 standing",
                                               nullptr, false, true},
                                    // The tolerance is max(1000, fill / 20) = 1000, not 500: a difference of
                                    // 1,100 is water lost.
                                    DoctorCase{"NarrowBandLosesWater",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   s.narrowBand = 1;
                                                   r.filled = 10000;
                                                   r.alive = 4000;
                                                   // 4000 + 4900 = 8900, which is 1100 short of 10000:
                                                   // the 11% the verdict names.
                                                   r.ballast = 4900;
                                               },
                                               "WATER IS REALLY BEING LOST. The fill made 10000. The domain "
                                               "now holds 4000 as particles + 4900 "
                                               "as grid ballast = 8900. 1100 of it (11%) is gone",
                                               nullptr, true, false},
                                    DoctorCase{"NarrowBandInventsWater",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   s.narrowBand = 1;
                                                   r.filled = 100000;
                                                   r.alive = 60000;
                                                   // 60000 + 50000 = 110000, which is 10000 over the
                                                   // fill of 100000. By the rule stated above the
                                                   // water-loss row, the tolerance is max(1000, 5000) =
                                                   // 5000, so the extra counts as invented water.
                                                   r.ballast = 50000;
                                               },
                                               "water is being INVENTED: fill 100000, now holding 110000 "
                                               "(60000 alive + 50000 ballast)",
                                               nullptr, true, false},
                                    DoctorCase{"NarrowBandWithAnOpenWall",
                                               [](SimSettings& s, DoctorReadings&) {
                                                   s.narrowBand = 1;
                                                   // Only the positive-X side is opened, with the
                                                   // narrow band on; that pairing alone is expected to
                                                   // be flagged.
                                                   s.openPosX = 1;
                                               },
                                               "[NARROW BAND + DOMAIN EXIT]", nullptr, true, false},
                                    DoctorCase{"WhitewaterPoolRecycles",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   s.wwEnable = 1;
                                                   // Foam spawn 20 against splash spawn 5, unlike the
                                                   // SprayBornBeforeFoam row, where the two are equal.
                                                   s.foamSpawn = 20;
                                                   s.splashSpawn = 5;
                                                   s.foamBind = 0.6f;
                                                   s.wwThresh = 40.0f;
                                                   s.foamOn = 1;
                                                   s.foamLife = 4.0f;
                                                   s.splashOn = s.bubbleOn = s.mistOn = 0;
                                                   s.wwMax = 1000000;
                                                   r.poolCapacity = 1000000;
                                                   // 20000 births with a 4.0 s life: the expected
                                                   // verdict puts the slots needed at 2.4M against the
                                                   // pool of 1.0M.
                                                   r.poolBirths = 20000;
                                               },
                                               "[FOAM] MEASURED: 20000 births last frame x 4.0s life needs "
                                               "about 2.4M slots, but the pool holds "
                                               "1.0M.",
                                               nullptr, true, false},
                                    DoctorCase{"WhitewaterPoolSaturated",
                                               [](SimSettings& s, DoctorReadings& r) {
                                                   s.wwEnable = 1;
                                                   s.foamSpawn = 20;
                                                   s.splashSpawn = 5;
                                                   s.foamBind = 0.6f;
                                                   s.wwThresh = 40.0f;
                                                   s.foamOn = 1;
                                                   // A 1.0 s life and 1000 births, against 4.0 s and
                                                   // 20000 in the row above. The expected verdict here
                                                   // is the pool's fill: 950000 of 1000000 is 95%.
                                                   s.foamLife = 1.0f;
                                                   s.splashOn = s.bubbleOn = s.mistOn = 0;
                                                   s.wwMax = 1000000;
                                                   r.poolCapacity = 1000000;
                                                   r.poolAlive = 950000;
                                                   r.poolBirths = 1000;
                                               },
                                               "[FOAM] MEASURED: the pool is 95% full (950000 of 1000000).",
                                               nullptr, true, false},
                                    DoctorCase{"SprayBornBeforeFoam",
                                               [](SimSettings& s, DoctorReadings&) {
                                                   s.wwEnable = 1;
                                                   s.foamSpawn = 5;
                                                   // Splash spawn equal to foam spawn, 5 and 5, is
                                                   // enough to bring the verdict.
                                                   s.splashSpawn = 5;
                                               },
                                               "[FOAM] Foam spawn 5 vs Splash spawn 5", nullptr, true, false},
                                    DoctorCase{"ClustersWithoutStiffness",
                                               [](SimSettings& s, DoctorReadings&) {
                                                   s.clusterCells = 12;
                                                   // Cluster cells 12 with stiffness exactly 0.
                                                   s.clusterStiffness = 0.0f;
                                               },
                                               "[CLUSTERS] Cluster cells is 12 but Cluster stiffness is 0",
                                               nullptr, true, false},
                                    DoctorCase{"MissingCacheFrame",
                                               [](SimSettings& s, DoctorReadings&) {
                                                   s.playFromCache = 1;
                                                   // The NOT FOUND status text in the settings' own
                                                   // field, together with playFromCache on, brings the
                                                   // CACHE verdict.
                                                   kfx::os::copyCut(
                                                       s.cacheStatusText,
                                                       std::string_view("cache: NOT FOUND shot_0012.kes"));
                                               },
                                               "[CACHE] PLAY FROM CACHE is on", nullptr, true, false},
                                    DoctorCase{"SprayWithoutAirTurbulence",
                                               [](SimSettings& s, DoctorReadings&) { s.sprayAirTurb = 0.0f; },
                                               "[AIR] Spray air turbulence off", nullptr, true, false},
                                    // The closing line on granular material is no problem, and replaces the
                                    // sane line.
                                    DoctorCase{"StiffGranularEndsTheDoctor",
                                               [](SimSettings& s, DoctorReadings&) {
                                                   s.granularOn = 1;
                                                   // The expected MATERIAL text prints the yield of 25
                                                   // with one decimal.
                                                   s.yieldStress = 25.0f;
                                               },
                                               "[MATERIAL] GRANULAR with yield 25.0 locks like packed sand",
                                               nullptr, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
