// The export and cache buttons on a small live domain: every save dialog offers its own file name and
// asks before replacing a file, a cancelled or declined dialog writes nothing, and the labels tell what was
// written; loading a sequence keeps its stem, and the whitewater bake reads out why it wrote nothing.
#include "editor/file_commands/cache_commands.h"
#include "editor/controls/panel_view.h"
#include "editor/file_commands/export_commands.h"
#include "object/bakes/bake_loops.h"
#include "tests/file_text.h"
#include "tests/object/event_capture.h"
#include "tests/object/live_test_support.h"

#include "settings/settings_record.h"
#include "platform/os/text.h"

#include <commdlg.h>
#include <unistd.h>

#include <fstream>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

class ExportCommandsTest : public LiveFrameTest {
protected:
    void SetUp() override {
        LiveFrameTest::SetUp();
        // Queued dialog answers and recorded prompts are cleared here, so
        // `fileDialogCalls().at(0)` and `messageBoxCalls()` in each test see only that test's own
        // presses.
        kfx::win32::clearPromptRecords();
        clearControlTextCache();
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = DefWindowProcW;
        wndClass.lpszClassName = TEXT("ExportTestPanel");
        // The result is not checked, so a later test in the same process that finds the class
        // already registered still goes on to create its panel from it.
        RegisterClassExW(&wndClass);
        panel = CreateWindowExW(0, TEXT("ExportTestPanel"), TEXT("panel"), WS_POPUP | WS_VISIBLE, 0, 0, 800,
                                600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(panel, nullptr);
        // These starting texts are part of the expectations: a case that writes nothing must leave
        // "export: ready" on 2127, and the cache label 2254 must still read "cache: none" after a
        // cancelled load.
        for (const auto& [id, text] :
             {std::pair{2127, TEXT("export: ready")}, std::pair{2224, TEXT("resim: off")},
              std::pair{2254, TEXT("cache: none")}})
            CreateWindowExW(0, TEXT("STATIC"), text, WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, panel,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // Checkbox 2253 is the one the cache load is expected to tick when a sequence loads.
        CreateWindowExW(0, TEXT("BUTTON"), TEXT("PLAY FROM CACHE"), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX,
                        0, 0, 200, 20, panel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(2253)), nullptr,
                        nullptr);
        // The process id and test name keep runs and tests from sharing files. Removing the folder
        // first clears anything left by an earlier run that stopped before TearDown.
        folder =
            fs::temp_directory_path() / ("kfx_export_panel_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        DestroyWindow(panel);
        kfx::win32::clearPromptRecords();
        clearControlTextCache();
        fs::remove_all(folder);
        LiveFrameTest::TearDown();
    }

    // Reads at most 255 characters of the control's text and converts them to UTF-8, so labels can
    // be compared with plain string literals.
    std::string text(int id) const {
        WCHAR buffer[256] = {};
        GetDlgItemTextW(panel, id, buffer, 256);
        return kfx::os::utf16ToUtf8(buffer);
    }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    // Presses the button with the dialog answered (nothing: cancelled), and the replace question after it.
    void press(int id, const std::optional<std::string>& answer, int replaceAnswer = 0) {
        // Exactly one dialog answer is queued per press: a full path, or a cancel when `answer` is
        // empty.
        answer ? kfx::win32::queueFileDialogPath(*answer) : kfx::win32::queueFileDialogCancel();
        // Zero queues no answer for the replace question. The "question closed" case shows that an
        // unanswered question leaves the old file in place.
        if (replaceAnswer) kfx::win32::queueMessageBoxAnswer(replaceAnswer);
        // Ids 2252 and 2225 are cache buttons and every other id is an export button. Each runner
        // must report that it handled the id.
        EXPECT_TRUE(id == 2252 || id == 2225 ? runCacheButton(panel, id) : runExportButton(panel, id));
    }

    HWND panel = nullptr;
    fs::path folder;
};

TEST_F(ExportCommandsTest, SingleFileExportsWriteOnlyWhatTheDialogsAgreedTo) {
    evaluate(0);
    // The ok label is built from this count, so the frame must hold exactly kLayerParticles
    // particles before any case runs.
    ASSERT_EQ(simSettings().simulatedParticles, kLayerParticles);
    const std::string ok = "export: OK - " + std::to_string(kLayerParticles) + " particles";
    const std::string noClass = "export: FAILED (no particles of that class?)";
    const struct {
        const char* name;
        int id;
        const char* defaultName;
        std::optional<std::string> answer; // typed into the dialog; nothing: Cancel
        const char* file;                  // where it lands
        bool exists;                       // a file of an earlier export is there
        int replaceAnswer;
        bool written;
        std::string label;
    } cases[] = {
        {"liquid, extension added", 2125, "KestrineFluid.prt", "liquid", "liquid.prt", false, 0, true, ok},
        {"liquid, replaced", 2125, "KestrineFluid.prt", "liquid.prt", "liquid.prt", true, IDYES, true, ok},
        {"liquid, kept", 2125, "KestrineFluid.prt", "liquid.prt", "liquid.prt", true, IDNO, false,
         "export: ready"},
        {"liquid, question closed", 2125, "KestrineFluid.prt", "liquid.prt", "liquid.prt", true, 0, false,
         "export: ready"},
        {"cancelled", 2125, "KestrineFluid.prt", std::nullopt, "liquid.prt", false, 0, false,
         "export: ready"},
        {"cache frame", 2126, "KestrineFluid.kes", "frame", "frame.kes", false, 0, true, ok},
        {"splash", 2318, "KF_Splash.prt", "splash.prt", "splash.prt", false, 0, false, noClass},
        {"foam", 2319, "KF_Foam.prt", "foam.prt", "foam.prt", false, 0, false, noClass},
        {"domain", 2320, "KF_Domain.prt", "domain.prt", "domain.prt", true, IDYES, true, "export: OK"},
        {"foam and splash", 2321, "KF_FoamSplash.prt", "both.prt", "both.prt", false, 0, false, noClass},
        {"sand bed, its own name", 2322, "KF_SandBed.prt", "sand.prt", "sand.prt", false, 0, false, noClass},
    };
    // Each case clears the prompt records, the label and its target file first, so one case's
    // dialog, message box or written file cannot pass for the next one's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kfx::win32::clearPromptRecords();
        clearControlTextCache();
        // Restored because an earlier case may have set "export: OK", while declined and cancelled
        // cases expect "ready".
        SetDlgItemTextW(panel, 2127, TEXT("export: ready"));
        fs::remove(folder / c.file);
        // The single "x" marks an earlier file, so a file holding anything else must have been
        // written by this press.
        if (c.exists) std::ofstream(folder / c.file) << "x";
        // Answers are made absolute inside the temp folder. In the first case the bare "liquid"
        // must land as liquid.prt, so the export adds the extension.
        press(c.id, c.answer ? std::optional(path(*c.answer)) : std::nullopt, c.replaceAnswer);

        const kfx::win32::FileDialogCall& dialog = kfx::win32::fileDialogCalls().at(0);
        EXPECT_TRUE(dialog.save);
        EXPECT_EQ(dialog.initialFile, c.defaultName);
        // The dialog carries the overwrite flag, yet the export still asks its own question.
        EXPECT_TRUE(dialog.flags & OFN_OVERWRITEPROMPT);
        // One message box is expected only when a file was already there and the dialog was not
        // cancelled. For "liquid, kept", the file exists and IDNO is answered: one box, the file
        // still holds "x", and the label stays "export: ready".
        EXPECT_EQ(kfx::win32::messageBoxCalls().size(), c.exists && c.answer ? 1u : 0u);
        const bool there = fs::exists(folder / c.file);
        EXPECT_EQ(there && fileText(folder / c.file) != "x", c.written);
        if (c.exists) {
            EXPECT_TRUE(there) << "a declined export leaves the earlier file";
        }
        EXPECT_EQ(text(2127), c.label);
    }
}

TEST_F(ExportCommandsTest, LayerExportAsksAboutTheClassFilesItWrites) {
    evaluate(0);
    // A leftover foam file gives the layer export one existing file to report.
    std::ofstream(folder / "layers_foam.prt") << "x";
    // No replace answer is queued, so the question is left unanswered and nothing is written.
    press(2128, path("layers"));
    // The dialog asks only for a stem, so it cannot know the class file names. The export checks
    // them itself.
    EXPECT_FALSE(kfx::win32::fileDialogCalls().at(0).flags & OFN_OVERWRITEPROMPT)
        << "the chosen name is only the stem: the question names the files written";
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].text,
              "1 of the files this export writes already exist, among them\n\n" + path("layers_foam.prt") +
                  "\n\nReplace them? This cannot be undone.");
    EXPECT_EQ(text(2127), "export: ready") << "declined";

    // Once replacement is confirmed, every class of the small domain is empty, so no layer file is
    // written.
    press(2128, path("layers"), IDYES);
    EXPECT_EQ(text(2127), "export: 0 layer file(s) written (foam/spray/bubbles/embers/smoke/mist - a class "
                          "with nothing in it writes nothing)");
    EXPECT_EQ(fileText(folder / "layers_foam.prt"), "x") << "no foam, no file: the old one stays";
}

TEST_F(ExportCommandsTest, SequencesNeedStableIdsForPrtAndBakeTheRange) {
    SimSettings& s = simSettings();
    s.sequenceFrom = 0;
    s.sequenceTo = 1;
    // With stable ids off, the PRT sequence button 2146 must refuse with a message box before
    // opening any dialog.
    s.stableParticleId = 0;
    EXPECT_TRUE(runExportButton(panel, 2146));
    EXPECT_TRUE(kfx::win32::fileDialogCalls().empty()) << "refused before any file is asked for";
    ASSERT_EQ(kfx::win32::messageBoxCalls().size(), 1u);
    EXPECT_EQ(kfx::win32::messageBoxCalls()[0].caption, "KestrineFX - export sequence");
    EXPECT_NE(kfx::win32::messageBoxCalls()[0].text.find("STABLE PARTICLE ID"), std::string::npos);

    // The KES sequence 2147 runs without stable ids. The range 0..1 gives two frames, named from
    // the stem with four-digit frame numbers: seq_0000 and seq_0001.
    press(2147, path("seq"));
    EXPECT_EQ(kfx::win32::fileDialogCalls().at(0).initialFile, "FluidSeq.kes");
    EXPECT_EQ(text(2127), "export: 2 frames written");
    EXPECT_TRUE(fs::exists(folder / "seq_0000.kes"));
    EXPECT_TRUE(fs::exists(folder / "seq_0001.kes"));

    s.stableParticleId = 1;
    // With stable ids on, the PRT dialog opens. The cancel leaves the label from the KES run
    // unchanged.
    press(2146, std::nullopt);
    EXPECT_EQ(kfx::win32::fileDialogCalls().back().initialFile, "FluidSeq.prt");
    EXPECT_EQ(text(2127), "export: 2 frames written") << "cancelled: nothing ran";
}

TEST_F(ExportCommandsTest, MeshExportsHandTheFileToTheNextEvaluation) {
    SimSettings& s = simSettings();
    const struct {
        const char* name;
        int id;
        bool surface, foamShell;
        bool asked;   // the dialog opened
        bool written; // the evaluation wrote faces (the small tank has no foam)
        const char* label;
    } cases[] = {
        {"no surface", 2316, false, true, false, false, "export: turn BUILD SURFACE MESH on first"},
        {"no foam shell", 2317, true, false, false, false, "export: turn FOAM SHELL on first"},
        {"foam shell without surface", 2317, false, true, false, false,
         "export: turn BUILD SURFACE MESH on first"},
        {"surface", 2316, true, false, true, true, "export: writing..."},
        {"foam shell", 2317, true, true, true, false, "export: writing..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kfx::win32::clearPromptRecords();
        fs::remove(folder / "mesh.obj");
        // Setting both switches per case covers each refusal order: with the surface off, the foam
        // shell button names BUILD SURFACE MESH first.
        s.surfaceMesh = c.surface;
        s.meshFoamLayer = c.foamShell;
        // An answer is queued even for cases that refuse, so the refusal shows as zero dialog
        // calls, not as a missing answer.
        kfx::win32::queueFileDialogPath(path("mesh"));
        EXPECT_TRUE(runExportButton(panel, c.id));
        // A button that was answered only records a request, so the label says "writing..." until
        // an evaluation runs.
        EXPECT_EQ(text(2127), c.label);
        EXPECT_EQ(kfx::win32::fileDialogCalls().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(kfx::win32::fileDialogCalls()[0].initialFile,
                      c.id == 2316 ? "KF_DomainMesh.obj" : "KF_FoamMesh.obj");
        }
        // The file appears only here. The evaluation takes the request and resets objExportRequest
        // to 0.
        evaluate(0);
        EXPECT_EQ(s.objExportRequest, 0) << "taken by the evaluation";
        EXPECT_EQ(fs::exists(folder / "mesh.obj"), c.written);
    }
}

// Exports that cannot write what the user chose say why, as errors: a folder, a read-only file whose
// replacement was confirmed, a path in a folder nothing can make; and a path longer than the dialog's buffer
// (a deep folder and a short answer) fails the dialog rather than pass for Cancel, making no folder.
TEST_F(ExportCommandsTest, ExportsThatCannotWriteTheFileChosenSayWhy) {
    evaluate(0);
    SimSettings& s = simSettings();
    // The surface mesh is turned on so the mesh cases reach the dialog and the write, not the
    // "turn BUILD SURFACE MESH on" refusal.
    s.surfaceMesh = 1;
    // A folder with a child inside is a directory the export cannot replace with a file.
    fs::create_directories(folder / "a folder.prt" / "inside");
    fs::create_directories(folder / "a folder.obj" / "inside");
    for (const char* name : {"locked.prt", "locked.obj"}) {
        std::ofstream(folder / name) << "x";
        // Leaving only owner_read makes the file read-only, so the confirmed replacement must
        // fail.
        fs::permissions(folder / name, fs::perms::owner_read);
    }
    // The 230-character folder name plus the temp folder and "/x.prt" goes past the 259-character
    // limit the error names.
    const std::string deep = path(std::string(230, 'd')) + "/x.prt";
    const struct {
        const char* name;
        int id;
        std::string answer;
        int replaceAnswer;
        const char* said; // part of the error logged
    } cases[] = {
        {"PRT onto a folder", 2125, path("a folder.prt"), IDYES, "not an ordinary file"},
        {"PRT onto a read-only file", 2125, path("locked.prt"), IDYES, "read-only"},
        {"PRT where nothing can be made", 2125, "/proc/kfx-nowhere/liquid.prt", 0, "cannot create"},
        {"PRT through a path too long", 2125, deep, 0, "more than the 259 a path may have here"},
        {"mesh onto a folder", 2316, path("a folder.obj"), IDYES, "not an ordinary file"},
        {"mesh onto a read-only file", 2316, path("locked.obj"), IDYES, "read-only"},
        {"mesh where nothing can be made", 2316, "/proc/kfx-nowhere/mesh.obj", 0, "cannot create"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kfx::win32::clearPromptRecords();
        // The capture collects only the events logged while this case runs, because a new one is
        // made each iteration.
        const EventCapture capture;
        press(c.id, c.answer, c.replaceAnswer);
        evaluate(0); // the mesh export is written by the next evaluation
        std::string errors;
        // Only error-level entries count, so a failure reported at a lower level does not satisfy
        // the case.
        for (const EventEntry& e : capture.logged())
            if (e.level == kEventError) errors += std::string(e.message) + "\n";
        EXPECT_NE(errors.find(c.said), std::string::npos) << errors;
    }
    // The dialog failed on the long path, so the folder named in its answer must never have been
    // created.
    EXPECT_FALSE(fs::exists(path(std::string(230, 'd')))) << "a dialog that failed made its answer's folder";
    // The read-only file keeps its "x" even though replacing it was confirmed.
    EXPECT_EQ(fileText(folder / "locked.prt"), "x");
}

TEST_F(ExportCommandsTest, LoadingAFrameKeepsItsSequenceStem) {
    // A cancelled open dialog leaves the cache untouched: no stem, playback off, and the label
    // still "none".
    press(2252, std::nullopt);
    EXPECT_EQ(text(2254), "cache: none");
    EXPECT_EQ(simSettings().playFromCache, 0);

    // The file is created first because the open dialog only returns files that exist.
    std::ofstream(path("wave_0012.kes")) << "a frame"; // the open dialog picks a file that is there
    press(2252, path("wave_0012.kes"));
    EXPECT_FALSE(kfx::win32::fileDialogCalls().back().save);
    // The stem drops the "_0012.kes" frame suffix, so any frame of the sequence loads the same
    // stem.
    EXPECT_EQ(kfx::os::fieldToUtf8(simSettings().cacheStem), path("wave"));
    EXPECT_EQ(simSettings().playFromCache, 1);
    EXPECT_EQ(IsDlgButtonChecked(panel, 2253), UINT(BST_CHECKED));
    // Loading turns PLAY FROM CACHE on and shows the frame numbers as ####.
    EXPECT_EQ(text(2254), "cache: wave_####.kes");

    // A name without the underscore and frame digits is refused. The label quotes the name, and
    // the stem loaded earlier stays.
    press(2252, path("say \"hi\".kes"));
    EXPECT_EQ(text(2254), "cache: say \"hi\".kes cannot name a frame sequence");
    EXPECT_EQ(kfx::os::fieldToUtf8(simSettings().cacheStem), path("wave")) << "the loaded stem stays";
}

TEST_F(ExportCommandsTest, WhitewaterBakeReadsOutWhyNothingWasWritten) {
    SimSettings& s = simSettings();
    // The stem is still empty, so the bake stops before checking whitewater.
    EXPECT_TRUE(runCacheButton(panel, 2225));
    EXPECT_EQ(text(2224), "bake: no cache picked - press LOAD .KES SEQUENCE");
    // A stem is set under which no frame files exist. This lets the next checks reach the
    // whitewater switch and then the frame search.
    kfx::os::copyCut(s.cacheStem, path("none"));
    s.wwEnable = 0;
    EXPECT_TRUE(runCacheButton(panel, 2225));
    EXPECT_EQ(text(2224), "bake: ENABLE WHITEWATER is off - nothing to make");

    s.wwEnable = 1;
    s.sequenceFrom = 0;
    s.sequenceTo = 3;
    // An old status line is put in place so the check shows the label comes from the bake's own
    // reason, not from statusText.
    kfx::os::copyCut(s.statusText, "an older status line");
    EXPECT_TRUE(runCacheButton(panel, 2225));
    // The reason quotes the frame range from sequenceFrom and sequenceTo, here 0 and 3.
    EXPECT_EQ(text(2224), "bake: no readable .kes frame between 0 and 3 at that path");
}

} // namespace
