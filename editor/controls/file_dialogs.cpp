// Both dialogs fill a Windows path buffer; the name the user accepted comes back converted to UTF-8.
#include "editor/controls/file_dialogs.h"

#include "io/file_stem.h"
#include "platform/os/text.h"
#include "solver/core/event_log.h"

#include <commdlg.h>

namespace {

std::string runDialog(OPENFILENAMEW& dialog, WCHAR (&file)[kPathUnits], bool save) {
    dialog.lStructSize = sizeof(dialog);
    dialog.lpstrFile = file;
    // The size counts WCHAR units, the terminator included.
    dialog.nMaxFile = DWORD(kPathUnits);
    if (save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog)) return kfx::os::utf16ToUtf8(file);
    // A dialog that failed is no Cancel: the user chose a file, and nothing is done with it.
    const DWORD failure = CommDlgExtendedError();
    // On this failure, the first unit of the buffer holds the size the path needs, terminator
    // included. So a path needing 300 units is logged as 299 characters.
    if (failure == FNERR_BUFFERTOOSMALL)
        logEvent(
            kEventError, "dialog",
            "the file chosen has a path of %d characters, more than the %d a path may have here - nothing "
            "was %s",
            int(file[0]) - 1, int(kPathUnits) - 1, save ? "written" : "read");
    else if (failure != 0)
        logEvent(kEventError, "dialog", "the file dialog failed (error 0x%lX) - nothing was %s",
                 static_cast<unsigned long>(failure), save ? "written" : "read");
    // Cancel, where CommDlgExtendedError returns 0, and failure both come back empty, so callers
    // treat an empty result as "do nothing".
    return std::string();
}

} // namespace

std::string askForFileToOpen(HWND owner, const WCHAR* filter) {
    WCHAR file[kPathUnits] = {};
    OPENFILENAMEW dialog{};
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.Flags = OFN_FILEMUSTEXIST;
    return runDialog(dialog, file, false);
}

std::string askForFileToSave(HWND owner, const WCHAR* filter, const char* defaultName,
                             const WCHAR* defaultExtension, bool askBeforeReplacing) {
    WCHAR file[kPathUnits] = {};
    const kfx::os::WideString name = kfx::os::utf8ToWide(defaultName);
    // copy writes at most kPathUnits - 1 units and adds no terminator. The zero-filled buffer
    // supplies it, and a longer default name is cut off.
    name.copy(file, kPathUnits - 1);
    OPENFILENAMEW dialog{};
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrDefExt = defaultExtension;
    // OFN_PATHMUSTEXIST accepts a new file name only inside a folder that exists.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (askBeforeReplacing ? OFN_OVERWRITEPROMPT : 0);
    return runDialog(dialog, file, true);
}
