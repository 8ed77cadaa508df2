// Message boxes, file dialogs and the shell: each call is recorded and answered from the queue that the
// host or a test fills, since no user is there to answer.
#include "kfx_win32_driver.h"

#include "platform/os/text.h"

#include <commdlg.h>
#include <shellapi.h>

#include <deque>
#include <filesystem>
#include <optional>

namespace kfx::win32 {
namespace {

std::deque<int> messageBoxAnswers;
std::vector<MessageBoxCall> messageBoxLog;
std::deque<std::optional<std::string>> fileDialogAnswers; // empty optional: cancel
std::vector<FileDialogCall> fileDialogLog;
std::vector<ShellExecuteCall> shellLog;
DWORD lastDialogError = 0;

std::string text(LPCWSTR value) {
    return kfx::os::utf16ToUtf8(value);
}

// The answer of a box the user closes without choosing.
int closedAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

std::vector<std::string> filterList(LPCWSTR filter) {
    std::vector<std::string> pieces;
    if (!filter) return pieces;
    while (*filter) {
        const std::size_t length = kfx::os::utf16Length(filter);
        pieces.push_back(text(filter));
        filter += length + 1;
    }
    return pieces;
}

// A save dialog with OFN_OVERWRITEPROMPT asks, through a message box, before it accepts a file that exists.
// No takes the user back to the dialog, where the stand-in's user then cancels.
bool replaceConfirmed(LPOPENFILENAMEW dialog, const std::u16string& path, std::size_t nameStart) {
    const std::string chosen = kfx::os::utf16ToUtf8(path);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(chosen), ec)) return true;
    const std::string question =
        kfx::os::utf16ToUtf8(path.substr(nameStart)) + " already exists.\nDo you want to replace it?";
    const LPCWSTR caption = dialog->lpstrTitle ? dialog->lpstrTitle : TEXT("Save As");
    return MessageBoxW(dialog->hwndOwner, kfx::os::utf8ToWide(question).c_str(), caption,
                       MB_YESNO | MB_ICONWARNING) == IDYES;
}

BOOL runFileDialog(LPOPENFILENAMEW dialog, bool save) {
    if (!dialog || dialog->lStructSize != sizeof(OPENFILENAMEW)) {
        lastDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    lastDialogError = 0;
    FileDialogCall call{save,
                        dialog->hwndOwner,
                        text(dialog->lpstrTitle),
                        filterList(dialog->lpstrFilter),
                        dialog->lpstrFile ? text(dialog->lpstrFile) : std::string(),
                        text(dialog->lpstrInitialDir),
                        text(dialog->lpstrDefExt),
                        dialog->Flags,
                        false,
                        {}};
    std::optional<std::string> answer;
    if (!fileDialogAnswers.empty()) {
        answer = fileDialogAnswers.front();
        fileDialogAnswers.pop_front();
    }
    if (answer) {
        std::u16string path = kfx::os::utf8ToUtf16(*answer);
        const std::size_t nameStart =
            path.find_last_of(u"/\\") == std::u16string::npos ? 0 : path.find_last_of(u"/\\") + 1;
        std::size_t dot = path.find_last_of(u'.');
        // A name the user picked from what is there is taken as it is (a device such as /dev/full among it);
        // only a name typed new gets the default extension.
        std::error_code ec;
        const bool picked = std::filesystem::exists(std::filesystem::path(*answer), ec);
        if (!picked && (dot == std::u16string::npos || dot < nameStart) && dialog->lpstrDefExt &&
            *dialog->lpstrDefExt) {
            dot = path.size();
            path += u'.';
            path += dialog->lpstrDefExt;
        }
        if (save && (dialog->Flags & OFN_OVERWRITEPROMPT) && !replaceConfirmed(dialog, path, nameStart)) {
            // Declined: the dialog stays cancelled and lpstrFile keeps what it held.
        } else if (!dialog->lpstrFile || dialog->nMaxFile < path.size() + 1) {
            // Windows reports the size needed in the first two bytes of the buffer.
            if (dialog->lpstrFile && dialog->nMaxFile >= 1) dialog->lpstrFile[0] = WCHAR(path.size() + 1);
            lastDialogError = FNERR_BUFFERTOOSMALL;
        } else {
            // A save dialog's user may make the folder the file goes in (its New Folder button); one that
            // cannot be made fails the write that follows, which says why. An open dialog makes nothing.
            if (save) std::filesystem::create_directories(std::filesystem::path(*answer).parent_path(), ec);
            kfx::os::copyCut(dialog->lpstrFile, dialog->nMaxFile, path);
            dialog->nFileOffset = static_cast<WORD>(nameStart);
            dialog->nFileExtension =
                static_cast<WORD>(dot != std::u16string::npos && dot >= nameStart ? dot + 1 : 0);
            if (dialog->lpstrFileTitle && dialog->nMaxFileTitle > 0)
                kfx::os::copyCut(dialog->lpstrFileTitle, dialog->nMaxFileTitle, path.substr(nameStart));
            call.accepted = true;
            call.result = kfx::os::utf16ToUtf8(path);
        }
    }
    fileDialogLog.push_back(std::move(call));
    return fileDialogLog.back().accepted ? TRUE : FALSE;
}

} // namespace

void queueMessageBoxAnswer(int answer) {
    messageBoxAnswers.push_back(answer);
}
const std::vector<MessageBoxCall>& messageBoxCalls() {
    return messageBoxLog;
}
void queueFileDialogPath(const std::string& path) {
    fileDialogAnswers.emplace_back(path);
}
void queueFileDialogCancel() {
    fileDialogAnswers.emplace_back(std::nullopt);
}
const std::vector<FileDialogCall>& fileDialogCalls() {
    return fileDialogLog;
}
const std::vector<ShellExecuteCall>& shellExecuteCalls() {
    return shellLog;
}

void clearPromptRecords() {
    messageBoxAnswers.clear();
    messageBoxLog.clear();
    fileDialogAnswers.clear();
    fileDialogLog.clear();
    shellLog.clear();
    lastDialogError = 0;
}

} // namespace kfx::win32

using namespace kfx::win32;

extern "C" {

int WINAPI MessageBoxW(HWND owner, LPCWSTR body, LPCWSTR caption, UINT type) {
    int answer = closedAnswer(type);
    if (!messageBoxAnswers.empty()) {
        answer = messageBoxAnswers.front();
        messageBoxAnswers.pop_front();
    }
    messageBoxLog.push_back(
        {owner, text(body), caption ? text(caption) : std::string("Error"), type, answer});
    return answer;
}

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW dialog) {
    return runFileDialog(dialog, false);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW dialog) {
    return runFileDialog(dialog, true);
}

DWORD WINAPI CommDlgExtendedError() {
    return lastDialogError;
}

HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand) {
    shellLog.push_back({owner, text(verb), text(file), text(parameters), text(directory), showCommand});
    constexpr INT_PTR kSuccess = 42; // any value above 32 means success
    return reinterpret_cast<HINSTANCE>(kSuccess);
}

} // extern "C"
