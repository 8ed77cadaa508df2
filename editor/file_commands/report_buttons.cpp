// The two report buttons. Their messages name the file actually written: an unsaved scene has no folder,
// and its log goes to the temporary folder instead.
#include "editor/file_commands/report_buttons.h"

#include "editor/reports/diagnostic_log.h"
#include "editor/reports/report_folders.h"
#include "editor/reports/support_report.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <strbasic.h>
#include <shellapi.h>

#include <string>

namespace {

void showMessage(HWND panel, const std::string& text, const MCHAR* title, UINT icon) {
    const kfx::os::WideString wide = kfx::os::utf8ToWide(text);
    MessageBoxW(panel, wide.c_str(), title, MB_OK | icon);
}

bool inSceneFolder(const std::string& path) {
    const std::string scene = hostSceneFolder();
    return !scene.empty() && path.compare(0, scene.size(), scene) == 0;
}

void writeDiagnosticLogNow(HWND panel) {
    std::string path, problem;
    if (!writeDiagnosticLog(nullptr, &path, &problem)) {
        showMessage(
            panel,
            kfx::os::formatText("Could not write the log file.\n\n%s\n%s", path.c_str(), problem.c_str()),
            TEXT("KestrineFluid"), MB_ICONWARNING);
        return;
    }
    const char* where = inSceneFolder(path)
                            ? "Diagnostic log written next to the scene."
                            : "Diagnostic log written to the temporary folder (the scene has no folder yet).";
    showMessage(panel, kfx::os::formatText("%s\n\n%s", where, path.c_str()), TEXT("KestrineFluid"),
                MB_ICONINFORMATION);
}

// Explorer opened on the report's folder with the report selected. Its parameters are a command line, so a
// path with a quote in it (which could end the quoted name early) is not handed over.
void showInExplorer(HWND panel, const std::string& path) {
    if (path.find('"') != std::string::npos) return;
    const kfx::os::WideString parameters = kfx::os::utf8ToWide("/select,\"" + path + "\"");
    ShellExecuteW(panel, TEXT("open"), TEXT("explorer.exe"), parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void saveSupportReportNow(HWND panel) {
    std::string path, problem;
    if (!writeSupportReport(&path, &problem)) {
        showMessage(panel,
                    kfx::os::formatText("Could not write the support report.\n\n%s\n%s", path.c_str(),
                                        problem.c_str()),
                    TEXT("KestrineFX"), MB_ICONWARNING);
        return;
    }
    showMessage(
        panel,
        kfx::os::formatText("Support report saved:\n\n%s\n\nSend this file and the .diag.txt beside it.",
                            path.c_str()),
        TEXT("KestrineFX"), MB_ICONINFORMATION);
    showInExplorer(panel, path);
}

} // namespace

bool runReportButton(HWND panel, int controlId) {
    switch (controlId) {
    case 2274:
        writeDiagnosticLogNow(panel);
        return true;
    case 2457:
        saveSupportReportNow(panel);
        return true;
    default:
        return false;
    }
}
