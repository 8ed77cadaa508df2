// Message boxes, file dialogs and the shell answer from the driver's script and record every call.
#include "kfx_win32_driver.h"

#include <commdlg.h>
#include <shellapi.h>

#include <gtest/gtest.h>

using namespace kfx::win32;

namespace {

struct Prompts : ::testing::Test {
    void SetUp() override { clearPromptRecords(); }
    void TearDown() override { clearPromptRecords(); }
};

OPENFILENAMEW dialogFor(WCHAR* buffer, DWORD capacity, const WCHAR* defExt) {
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.lpstrFilter = TEXT("Cache files (*.kes)\0*.kes\0All files\0*.*\0");
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = capacity;
    dialog.lpstrDefExt = defExt;
    dialog.Flags = OFN_OVERWRITEPROMPT;
    return dialog;
}

} // namespace

TEST_F(Prompts, ScriptedAnswersComeBackInOrderAndAreRecorded) {
    queueMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, TEXT("Continue?"), TEXT("KestrineFX Dazuzi"), MB_YESNO | MB_ICONQUESTION),
              IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, TEXT("Again?"), nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
    ASSERT_EQ(messageBoxCalls().size(), 2u);
    EXPECT_EQ(messageBoxCalls()[0].text, "Continue?");
    EXPECT_EQ(messageBoxCalls()[0].caption, "KestrineFX Dazuzi");
    EXPECT_EQ(messageBoxCalls()[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(messageBoxCalls()[1].caption, "Error"); // Windows' caption when none is given
    EXPECT_EQ(messageBoxCalls()[1].answer, IDNO);
}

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
    for (const auto& c : cases)
        EXPECT_EQ(MessageBoxW(nullptr, TEXT("?"), TEXT("t"), c.type), c.answer) << c.type;
}

TEST_F(Prompts, SaveDialogAddsDefaultExtensionAndSetsOffsets) {
    WCHAR buffer[MAX_PATH] = TEXT("KestrineFluid.kes");
    OPENFILENAMEW dialog = dialogFor(buffer, MAX_PATH, TEXT("kes"));
    queueFileDialogPath("/tmp/sim.d/wave");
    ASSERT_TRUE(GetSaveFileNameW(&dialog));
    EXPECT_EQ(std::u16string(buffer), u"/tmp/sim.d/wave.kes");
    EXPECT_EQ(dialog.nFileOffset, 11);
    EXPECT_EQ(dialog.nFileExtension, 16);
    const FileDialogCall& call = fileDialogCalls().at(0);
    EXPECT_TRUE(call.save);
    EXPECT_EQ(call.initialFile, "KestrineFluid.kes");
    EXPECT_EQ(call.filter, (std::vector<std::string>{"Cache files (*.kes)", "*.kes", "All files", "*.*"}));
    EXPECT_EQ(call.flags, DWORD(OFN_OVERWRITEPROMPT));
    EXPECT_EQ(call.result, "/tmp/sim.d/wave.kes");
}

TEST_F(Prompts, CancelAndTooSmallBufferFailAsWindowsDoes) {
    WCHAR buffer[8] = TEXT("a.kes");
    OPENFILENAMEW dialog = dialogFor(buffer, 8, nullptr);
    EXPECT_FALSE(GetOpenFileNameW(&dialog)); // unscripted: cancelled
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(buffer), u"a.kes");

    queueFileDialogPath("/a/much/longer/path.kes");
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    EXPECT_EQ(buffer[0], WCHAR(24)); // the size needed, with the terminator

    dialog.lStructSize = 76; // an old structure size
    queueFileDialogPath("/x.kes");
    EXPECT_FALSE(GetOpenFileNameW(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
}

TEST_F(Prompts, ShellExecuteRecordsAndStartsNothing) {
    HINSTANCE result =
        ShellExecuteW(nullptr, TEXT("open"), TEXT("explorer.exe"), TEXT("/select,\"C:\\a.txt\""), nullptr, 1);
    EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
    ASSERT_EQ(shellExecuteCalls().size(), 1u);
    EXPECT_EQ(shellExecuteCalls()[0].verb, "open");
    EXPECT_EQ(shellExecuteCalls()[0].parameters, "/select,\"C:\\a.txt\"");
}
