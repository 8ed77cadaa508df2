// Plug-in library loading and unloading through the Win32 stand-in's LoadLibraryW / GetProcAddress, with
// DllMain called explicitly because Linux has no loader callback.
#include "plugin_loader.h"

#include "kfx_max_host.h"
#include "panel_drive.h"
#include "platform/os/text.h"

#include <plugapi.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace kfx::host {

namespace fs = std::filesystem;

namespace {

// Exports are looked up untyped; void (*)() is the neutral function type to convert through.
template <typename Proc> Proc entry(HMODULE module, const char* name) {
    // A missing export comes back null through both casts, so callers test the result before they
    // call it.
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The value is zero-padded to eight hex digits, so 0x1F prints as "0x0000001F"; the 16-byte buffer
// holds those ten characters and the terminator.
std::string hex32(ULONG value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(value));
    return text;
}

// The match ignores case, so "Fluid.DLO" is taken. A file named just ".dlo" has an empty extension
// and is passed over.
bool isPluginFile(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".dlo" || ext == ".dlt";
}

} // namespace

std::string executableFolder() {
    std::error_code ec;
    // If the link to the running executable cannot be read, the working directory is used instead.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : self.parent_path().string();
}

bool PluginLoader::loadFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::vector<fs::path> files;
    // An iterator error ends the loop and is reported below. Entries that are not regular files,
    // such as folders, are passed over.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && isPluginFile(it->path())) files.push_back(it->path());
    if (ec) {
        error = folder + ": cannot read the plug-in folder: " + ec.message();
        return false;
    }
    // Sorting fixes the load order. That order decides which library keeps a repeated class id,
    // and unloadAll reverses it.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        loadLibrary(fs::absolute(file).string());
    return true;
}

void PluginLoader::loadLibrary(const std::string& path) {
    const std::string fileName = fs::path(path).filename().string();
    const auto skip = [&](const std::string& reason) { skipped_.push_back({fileName, reason}); };
    // Clearing dlerror first means the text read after a failed LoadLibraryW belongs to this load.
    dlerror();
    HMODULE module = LoadLibraryW(os::utf8ToUtf16(path).c_str());
    if (!module) {
        const char* why = dlerror();
        skip(std::string("cannot be loaded: ") + (why ? why : "unknown reason"));
        return;
    }
    // Windows runs DllMain inside LoadLibrary, before the host looks at any entry point.
    const auto dllMain = entry<DllMainProc>(module, "DllMain");
    // A library without DllMain is accepted. One whose DllMain refuses is freed without a detach
    // call, since it never attached.
    if (dllMain && !dllMain(module, DLL_PROCESS_ATTACH, nullptr)) {
        FreeLibrary(module);
        skip("DllMain refused to attach");
        return;
    }
    // Every rejection after a successful attach goes through this, so DllMain always sees a detach
    // before the library is freed.
    const auto unload = [&]() {
        if (dllMain) dllMain(module, DLL_PROCESS_DETACH, nullptr);
        FreeLibrary(module);
    };
    const auto describe = entry<LibDescriptionProc>(module, "LibDescription");
    const auto count = entry<LibNumberClassesProc>(module, "LibNumberClasses");
    const auto classDesc = entry<LibClassDescProc>(module, "LibClassDesc");
    const auto version = entry<LibVersionProc>(module, "LibVersion");
    std::vector<std::string> missing;
    if (!describe) missing.push_back("LibDescription");
    if (!count) missing.push_back("LibNumberClasses");
    if (!classDesc) missing.push_back("LibClassDesc");
    if (!version) missing.push_back("LibVersion");
    // All four exports are checked before rejecting, so the reason names every missing one, e.g.
    // "missing entry points LibClassDesc, LibVersion".
    if (!missing.empty()) {
        unload();
        std::string list;
        for (const std::string& name : missing)
            list += (list.empty() ? "" : ", ") + name;
        skip(std::string(missing.size() > 1 ? "missing entry points " : "missing entry point ") + list);
        return;
    }
    if (version() != VERSION_3DSMAX) {
        const ULONG theirs = version();
        unload();
        skip("built for SDK version " + hex32(theirs) + ", this host is " + hex32(VERSION_3DSMAX) + " (" +
             std::to_string(KFX_MAX_VERSION) + ")");
        return;
    }
    LoadedLibrary library{fileName, path, os::utf16ToUtf8(describe()), {}, {}, module};
    // A static descriptor lives in its library's image, which tells whose interface it is even when an
    // earlier load of the same library left it registered.
    Dl_info self{}, other{};
    // The address of LibDescription gives this library's load base. A registered interface
    // descriptor is counted as this library's only when its own address resolves to the same base.
    dladdr(reinterpret_cast<void*>(describe), &self);
    for (FPInterfaceDesc* desc : max::coreInterfaces()) {
        if (!dladdr(desc, &other) || other.dli_fbase != self.dli_fbase) continue;
        library.interfaces.push_back(desc);
        if (!desc->ParseError().empty()) warnings_.push_back(fileName + ": " + desc->ParseError());
    }
    const int classCount = count();
    for (int i = 0; i < classCount; ++i) {
        ClassDesc* desc = classDesc(i);
        if (!desc) {
            warnings_.push_back(fileName + ": class " + std::to_string(i) + " of " +
                                std::to_string(classCount) + " is missing (LibClassDesc returned null)");
            continue;
        }
        // The first library to register a class id keeps it. A later class with that id only adds
        // a warning, and its library's other classes still load.
        if (!max::registerClass(desc, fileName)) {
            warnings_.push_back(fileName + ": class \"" + os::utf16ToUtf8(desc->ClassName()) +
                                "\" repeats the class id of a class already loaded; it is left out");
            continue;
        }
        library.classes.push_back(desc);
        for (int b = 0; b < desc->NumParamBlockDescs(); ++b) {
            ParamBlockDesc2* block = desc->GetParamBlockDesc(b);
            if (!block->ParseError().empty()) warnings_.push_back(fileName + ": " + block->ParseError());
        }
    }
    const auto initialize = entry<LibInitializeProc>(module, "LibInitialize");
    // LibInitialize is optional. When it fails, the classes just registered under this file name
    // are withdrawn before the library is freed.
    if (initialize && !initialize()) {
        max::unregisterLibraryClasses(fileName);
        unload();
        skip("LibInitialize failed");
        return;
    }
    // Panel hooks are registered only once every check has passed, so a skipped library never
    // needs forgetPanelDrive.
    registerPanelDrive(module);
    libraries_.push_back(library);
}

// Libraries are taken from the back, last loaded first. Each one is undone in the reverse order of
// loading: panel hooks, LibShutdown, its classes, DllMain detach, then FreeLibrary.
void PluginLoader::unloadAll() {
    while (!libraries_.empty()) {
        LoadedLibrary& library = libraries_.back();
        forgetPanelDrive(library.module);
        if (const auto shutdown = entry<LibShutdownProc>(library.module, "LibShutdown")) shutdown();
        max::unregisterLibraryClasses(library.fileName);
        if (const auto dllMain = entry<DllMainProc>(library.module, "DllMain"))
            dllMain(library.module, DLL_PROCESS_DETACH, nullptr);
        FreeLibrary(library.module);
        libraries_.pop_back();
    }
}

} // namespace kfx::host
