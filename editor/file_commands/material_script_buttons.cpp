// Generated scripts are run with `fileIn @"<path>"`: a verbatim string keeps the backslashes of a Windows
// path as they are. A path that no verbatim string can carry is refused before anything is written.
#include "editor/file_commands/material_script_buttons.h"

#include "editor/presets/material_library.h"
#include "editor/file_commands/substance_script.h"
#include "io/material_scripts.h"
#include "io/maxscript_text.h"
#include "settings/settings_record.h"
#include "platform/os/folders.h"
#include "platform/os/format_text.h"
#include "platform/os/text.h"

#include <maxscript/maxscript.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kFirstShaderButton = 2140;
constexpr int kSubstanceButton = 2451;
constexpr int kLibraryMaterialButton = 2466;

void tell(HWND panel, const std::string& text, UINT icon) {
    MessageBoxW(panel, kfx::os::utf8ToWide(text).c_str(), TEXT("KestrineFX"), MB_OK | icon);
}

// Writes the script with `write` to `fileName` in the temporary folder and runs it; false, with the user
// told why, when the path cannot be run or the file cannot be written.
template <typename Write> bool writeAndRun(HWND panel, const char* fileName, Write write) {
    const std::string path = (std::filesystem::path(kfx::os::temporaryFolder()) / fileName).string();
    std::string script;
    if (!fileInScript(path, script)) {
        tell(panel,
             kfx::os::formatText(
                 "The temporary folder's path cannot be handed to MAXScript (it holds a double "
                 "quote or a control character):\n\n%s\n\nNothing was written. Point TEMP at "
                 "another folder and press the button again.",
                 path.c_str()),
             MB_ICONWARNING);
        return false;
    }
    if (!write(path)) {
        tell(panel, "Could not write the material script to the temp folder.", MB_ICONWARNING);
        return false;
    }
    ExecuteMAXScriptScript(kfx::os::utf8ToWide(script).c_str(), MAXScript::ScriptSource::Dynamic, TRUE);
    return true;
}

} // namespace

bool runMaterialScriptButton(HWND panel, int controlId) {
    const ShaderEngine engine = simSettings().shaderEngine == 1 ? ShaderEngine::Corona : ShaderEngine::VRay;
    if (controlId == kLibraryMaterialButton) {
        const LibraryMaterial material = libraryMaterial(libraryEntry(simSettings().libraryIndex));
        writeAndRun(panel, "kfluid_matlib.ms", [&](const std::string& path) {
            return writeMaterialLibraryScript(path, material, engine);
        });
        return true;
    }
    if (controlId >= kFirstShaderButton && controlId <= kFirstShaderButton + 3) {
        const int look = controlId - kFirstShaderButton;
        writeAndRun(panel, "kfluid_shader.ms",
                    [&](const std::string& path) { return writeShaderPresetScript(path, look, engine); });
        return true;
    }
    if (controlId != kSubstanceButton) return false;
    if (writeAndRun(panel, "kfluid_substances.ms", writeSubstanceMaterialScript))
        tell(
            panel,
            "A 17-slot Multi/Sub-Object material was built and assigned.\n\nSlot 1 is the domain. Slot n+1 "
            "is "
            "material row n - so the first substance you pour lands in slot 2. Slot 17 is the foam shell.\n\n"
            "Change the colours however you like; only the SLOT NUMBERS matter.",
            MB_ICONINFORMATION);
    return true;
}
