// Message boxes, file dialogs and the shell answer from the driver's script and record every call.
#include "kfx_win32_driver.h"

#include <commdlg.h>
#include <shellapi.h>

#include "platform/os/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace kfx::win32;

namespace {

// Each test starts and ends with clearPromptRecords, so index 0 in the message-box and file-dialog
// records always means this test's own first call.
struct Prompts : ::testing::Test {
    void SetUp() override { clearPromptRecords(); }
    void TearDown() override { clearPromptRecords(); }
};

// Builds a dialog structure with the full structure size, the caller's buffer and capacity in
// WCHARs, and an optional default extension; tests then change Flags, title or size to pick the
// case they check.
OPENFILENAMEW dialogFor(WCHAR* buffer, DWORD capacity, const WCHAR* defExt) {
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    // Double-NUL-terminated pairs of display name and pattern; the driver records them split into
    // the four strings checked in the save-dialog test.
    dialog.lpstrFilter = TEXT("Cache files (*.kes)\0*.kes\0All files\0*.*\0");
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = capacity;
    dialog.lpstrDefExt = defExt;
    // The replace prompt is on by default; tests whose answers name existing files clear Flags to
    // keep a prompt out of the result.
    dialog.Flags = OFN_OVERWRITEPROMPT;
    return dialog;
}

} // namespace

// Only one answer is queued, so the second box shows what an unscripted box returns and that both
// calls are recorded in call order.
TEST_F(Prompts, ScriptedAnswersComeBackInOrderAndAreRecorded) {
    queueMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, TEXT("Continue?"), TEXT("KestrineFX Dazuzi"), MB_YESNO | MB_ICONQUESTION),
              IDYES);
    // A null caption is recorded as the caption Windows would show, and with nothing queued
    // MB_YESNO closes as IDNO.
    EXPECT_EQ(MessageBoxW(nullptr, TEXT("Again?"), nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
    ASSERT_EQ(messageBoxCalls().size(), 2u);
    EXPECT_EQ(messageBoxCalls()[0].text, "Continue?");
    EXPECT_EQ(messageBoxCalls()[0].caption, "KestrineFX Dazuzi");
    EXPECT_EQ(messageBoxCalls()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(messageBoxCalls()[1].caption, "Error"); // Windows' caption when none is given
    EXPECT_EQ(messageBoxCalls()[1].answer, IDNO);
}

// An unscripted box returns the button that closes it without a choice: IDCANCEL where the set has
// Cancel, IDOK for a lone OK, IDNO for Yes/No and IDABORT for Abort/Retry/Ignore.
TEST_F(Prompts, UnscriptedBoxIsClosedWithoutChoosing) {
    const struct {
        UINT type;
        int answer;
    } cases[] = {{MB_OK, IDOK},
                 {MB_YESNO, IDNO},
                 {MB_OKCANCEL, IDCANCEL},
                 {MB_YESNOCANCEL, IDCANCEL},
                 {MB_RETRYCANCEL, IDCANCEL},
                 {MB_ABORTRETRYIGNORE, IDABORT}};
    // Streaming c.type names the failing button set in the output.
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, TEXT("?"), TEXT("t"), c.type), c.answer) << c.type;
}

// The buffer's starting text is recorded as initialFile, and the queued answer replaces it on
// success.
TEST_F(Prompts, SaveDialogAddsDefaultExtensionAndSetsOffsets) {
    WCHAR buffer[MAX_PATH] = TEXT("KestrineFluid.kes");
    OPENFILENAMEW dialog = dialogFor(buffer, MAX_PATH, TEXT("kes"));
    queueFileDialogPath("/proc/sim.d/wave"); // a folder no user can make: the answer stands all the same
    // The answer has no extension, so lpstrDefExt "kes" is appended before the path is written
    // back.
    ASSERT_TRUE(GetSaveFileNameW(&dialog));
    EXPECT_EQ(std::u16string(buffer), u"/proc/sim.d/wave.kes");
    // nFileOffset 12 is the index of "wave" after the 12 characters of "/proc/sim.d/";
    // nFileExtension 17 is 12 plus the 5 of "wave.", the index of "kes".
    EXPECT_EQ(dialog.nFileOffset, 12);
    EXPECT_EQ(dialog.nFileExtension, 17);
    // at(0) fails the test with an exception rather than reading past an empty record list.
    const FileDialogCall& call = fileDialogCalls().at(0);
    EXPECT_TRUE(call.save);
    EXPECT_EQ(call.initialFile, "KestrineFluid.kes");
    EXPECT_EQ(call.filter, (std::vector<std::string>{"Cache files (*.kes)", "*.kes", "All files", "*.*"}));
    EXPECT_EQ(call.flags, DWORD(OFN_OVERWRITEPROMPT));
    EXPECT_EQ(call.result, "/proc/sim.d/wave.kes");
}

// What the dialogs do with the folders and names of their answers: a save dialog that takes an answer makes
// its folder, as its user would with the dialog's New Folder; an open dialog, or one whose buffer the path
// does not fit, makes nothing; a file picked that is there is taken as it is, a device among it, where a
// name typed new gets the default extension.
TEST_F(Prompts, ASaveDialogMakesTheFolderOfTheFileItTakesAndKeepsAPickedName) {
    // The process id in the folder name keeps runs of this binary in parallel from sharing one
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kfx_prompt_folders_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // An existing "plain" lets one case pick a file that is there, so its name is kept without the
    // default extension.
    std::ofstream(folder / "plain") << "x";
    const struct {
        const char* name;
        bool save;
        DWORD capacity;
        std::string answer;
        bool accepted;
        std::string result;
        std::filesystem::path made; // the folder the dialog leaves, or not
        bool folderMade;
    } cases[] = {
        {"save into a new folder", true, MAX_PATH, (folder / "new" / "a.kes").string(), true,
         (folder / "new" / "a.kes").string(), folder / "new", true},
        {"open from a folder not there", false, MAX_PATH, (folder / "gone" / "a.kes").string(), true,
         (folder / "gone" / "a.kes").string(), folder / "gone", false},
        {"a path the buffer does not fit", true, 24, (folder / "long" / "a.kes").string(), false, "",
         folder / "long", false},
        {"a file picked without an extension", true, MAX_PATH, (folder / "plain").string(), true,
         (folder / "plain").string(), folder, true},
        {"a device", true, MAX_PATH, "/dev/full", true, "/dev/full", "/dev", true},
        {"a name typed new", true, MAX_PATH, (folder / "typed").string(), true,
         (folder / "typed.kes").string(), folder, true},
    };
    // Each case builds its own buffer and dialog, so a rejected case cannot leave text behind for
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so fileDialogCalls().at(0) is this case's call.
        clearPromptRecords();
        WCHAR buffer[MAX_PATH] = {};
        OPENFILENAMEW dialog = dialogFor(buffer, c.capacity, TEXT("kes"));
        // Flags cleared: "plain" and "/dev/full" exist, and with OFN_OVERWRITEPROMPT an unscripted
        // replace prompt would close unanswered and reject them.
        dialog.Flags = 0;
        queueFileDialogPath(c.answer);
        EXPECT_EQ(c.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog), c.accepted ? TRUE : FALSE);
        EXPECT_EQ(fileDialogCalls().at(0).result, c.result);
        // A folder only appears for save dialogs that took their answer; the open case and the one
        // too long for 24 WCHARs leave none.
        EXPECT_EQ(std::filesystem::is_directory(c.made), c.folderMade);
    }
    std::filesystem::remove_all(folder);
}

// Cases cover a new name, both replace answers, an unanswered prompt, the prompt flag cleared and
// an open dialog, which never asks.
TEST_F(Prompts, SaveDialogAsksBeforeReplacingAFileThatExists) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kfx_prompts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "taken.kes") << "x";
    const std::string taken = (folder / "taken.kes").string();
    const struct {
        const char* name;
        std::string answer;
        DWORD flags;
        bool save;
        int replace; // queued message-box answer, 0: none
        bool accepted;
        bool asked;
    } cases[] = {
        {"new file", (folder / "new.kes").string(), OFN_OVERWRITEPROMPT, true, 0, true, false},
        {"replace: yes", taken, OFN_OVERWRITEPROMPT, true, IDYES, true, true},
        {"replace: no", taken, OFN_OVERWRITEPROMPT, true, IDNO, false, true},
        {"closed unanswered", taken, OFN_OVERWRITEPROMPT, true, 0, false, true},
        {"no prompt asked for", taken, 0, true, 0, true, false},
        {"open dialog", taken, OFN_OVERWRITEPROMPT, false, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearPromptRecords();
        // Pre-filled so a rejected answer can be checked to leave the buffer as it was.
        WCHAR buffer[MAX_PATH] = TEXT("KestrineFluid.kes");
        OPENFILENAMEW dialog = dialogFor(buffer, MAX_PATH, TEXT("kes"));
        dialog.Flags = c.flags;
        // The title becomes the caption of the replace prompt, checked below.
        dialog.lpstrTitle = TEXT("Export cache frame");
        queueFileDialogPath(c.answer);
        // A zero entry queues nothing, so the prompt closes unanswered as IDNO and the dialog
        // rejects the answer.
        if (c.replace) queueMessageBoxAnswer(c.replace);
        EXPECT_EQ(c.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog), c.accepted ? TRUE : FALSE);
        EXPECT_EQ(fileDialogCalls().at(0).accepted, c.accepted);
        // On rejection the buffer still holds the starting name; on acceptance it holds the answer
        // unchanged, which already ends in .kes.
        EXPECT_EQ(kfx::os::utf16ToUtf8(buffer), c.accepted ? c.answer : std::string("KestrineFluid.kes"));
        ASSERT_EQ(messageBoxCalls().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // The prompt names only the file part of the answer, not its folder.
            EXPECT_EQ(messageBoxCalls()[0].text, "taken.kes already exists.\nDo you want to replace it?");
            EXPECT_EQ(messageBoxCalls()[0].caption, "Export cache frame");
            // MB_TYPEMASK keeps only the button set, so icon or default-button bits can vary.
            EXPECT_EQ(messageBoxCalls()[0].type & MB_TYPEMASK, UINT(MB_YESNO));
        }
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Prompts, CancelAndTooSmallBufferFailAsWindowsDoes) {
    WCHAR buffer[8] = TEXT("a.kes");
    OPENFILENAMEW dialog = dialogFor(buffer, 8, nullptr);
    // Cancel and error both return FALSE; CommDlgExtendedError of 0 is what marks this as a
    // cancel, and the buffer is untouched.
    EXPECT_FALSE(GetOpenFileNameW(&dialog)); // unscripted: cancelled
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(buffer), u"a.kes");

    // The answer is 23 characters, so with its terminator it needs 24 WCHARs against a buffer of
    // 8.
    queueFileDialogPath("/a/much/longer/path.kes");
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    EXPECT_EQ(buffer[0], WCHAR(24)); // the size needed, with the terminator

    // The same dialog is reused; only the structure size now differs, so CDERR_STRUCTSIZE comes
    // from that check alone.
    dialog.lStructSize = 76; // an old structure size
    queueFileDialogPath("/x.kes");
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

TEST_F(Prompts, ShellExecuteRecordsAndStartsNothing) {
    // The last argument is the show command; the call is recorded with its verb and parameters as
    // given.
    HINSTANCE result =
        ShellExecuteW(nullptr, TEXT("open"), TEXT("explorer.exe"), TEXT("/select,\"C:\\a.txt\""), nullptr, 1);
    // ShellExecute signals success with a value above 32, so the driver reports success without
    // starting anything.
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    ASSERT_EQ(shellExecuteCalls().size(), 1u);
    EXPECT_EQ(shellExecuteCalls()[0].verb, "open");
    EXPECT_EQ(shellExecuteCalls()[0].parameters, "/select,\"C:\\a.txt\"");
}
